// SPDX-License-Identifier: Apache-2.0
// The silence scan of the block shell, and the bypass copy fused with it.
//
// Both work in fixed-size chunks: the OR reduction inside a chunk has no early exit, so the
// compiler turns it into vector code, and the scan still stops at the first chunk with sound.
#ifndef DCR_FRAME_SCAN_H
#define DCR_FRAME_SCAN_H

#include <stddef.h>
#include <stdint.h>

#include "target.h"
#if defined(DCR_TARGET_AARCH64)
#include "frame/aarch64/scan.h"
#elif defined(DCR_TARGET_X86_64)
#include "frame/x86/scan.h"
#endif

namespace dcr {

// What a sample contributes to the OR reduction, and which bits of the result mean sound.
// 16-bit: any set bit. 32-bit: x + 0x10000 (unsigned) is at most 0x1FFFF exactly when x is in
// -65536..65535, the band in which the low bits of 24-bit audio carried in 32-bit words are
// still silence.
inline uint16_t silence_bits(int16_t x) { return uint16_t(x); }
inline uint32_t silence_bits(int32_t x) { return uint32_t(x) + 0x10000u; }
constexpr uint32_t sound_mask(int16_t) { return 0xFFFFu; }
constexpr uint32_t sound_mask(int32_t) { return ~uint32_t(0x1FFFF); }

constexpr uint32_t kScanChunkBytes = 128;

// Scans `count` samples for sound and, with kCopy, copies them to `out` as it goes (`in` and
// `out` must then not overlap). Returns true when all were silent; on sound it stops at the end
// of the chunk that holds it, and the caller's filter overwrites whatever was copied.
template <bool kCopy, typename Sample>
bool scan_silence(const Sample *__restrict in, Sample *__restrict out, uint32_t count) {
  using Bits = decltype(silence_bits(Sample()));
  constexpr size_t kChunk = kScanChunkBytes / sizeof(Sample);
  constexpr uint32_t kMask = sound_mask(Sample());
#if defined(DCR_TARGET_AARCH64)
  if (!aarch64::scan_chunks<kCopy>(in, out, count)) return false;
#elif defined(DCR_TARGET_X86_64)
  if (!x86::scan_chunks<kCopy>(in, out, count)) return false;
#endif
  const Sample *const end = in + count;
  for (; size_t(end - in) >= kChunk; in += kChunk) {
    Bits bits = 0;
    for (size_t j = 0; j < kChunk; ++j) {
      bits |= silence_bits(in[j]);
      if constexpr (kCopy) out[j] = in[j];
    }
    if (bits & kMask) return false;
    if constexpr (kCopy) out += kChunk;
  }
  Bits bits = 0;
  for (size_t j = 0; in + j != end; ++j) {
    bits |= silence_bits(in[j]);
    if constexpr (kCopy) out[j] = in[j];
  }
  return (bits & kMask) == 0;
}

// True when all `count` samples are silent.
template <typename Sample>
bool is_silent(const Sample *p, uint32_t count) {
  return scan_silence<false>(p, static_cast<Sample *>(nullptr), count);
}

// Copies `in` to `out` while the input stays silent; true when all `count` samples were silent.
template <typename Sample>
bool copy_if_silent(const Sample *in, Sample *out, uint32_t count) {
  return scan_silence<true>(in, out, count);
}

#if defined(DCR_TARGET_ARMV7)
// ARMv7-A with NEON: the same scans in assembly (src/frame/armv7/scan.S), a NEON register of
// samples per instruction.
extern "C" {
bool dcr_silent16(const int16_t *p, uint32_t count);
bool dcr_silent16_copy(const int16_t *in, int16_t *out, uint32_t count);
bool dcr_silent32(const int32_t *p, uint32_t count);
bool dcr_silent32_copy(const int32_t *in, int32_t *out, uint32_t count);
}
template <>
inline bool is_silent(const int16_t *p, uint32_t count) {
  return dcr_silent16(p, count);
}
template <>
inline bool is_silent(const int32_t *p, uint32_t count) {
  return dcr_silent32(p, count);
}
template <>
inline bool copy_if_silent(const int16_t *in, int16_t *out, uint32_t count) {
  return dcr_silent16_copy(in, out, count);
}
template <>
inline bool copy_if_silent(const int32_t *in, int32_t *out, uint32_t count) {
  return dcr_silent32_copy(in, out, count);
}
#endif

}  // namespace dcr

#endif  // DCR_FRAME_SCAN_H
