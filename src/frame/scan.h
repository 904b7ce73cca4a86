// The silence scan of the block shell, and the bypass copy fused with it.
//
// Both work in fixed-size chunks: the OR reduction inside a chunk has no early exit, so the
// compiler turns it into vector code, and the scan still stops at the first chunk with sound.
#ifndef DCR_FRAME_SCAN_H
#define DCR_FRAME_SCAN_H

#include <stddef.h>
#include <stdint.h>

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

// True when all `count` samples are silent.
template <typename Sample>
bool is_silent(const Sample *p, uint32_t count) {
  using Bits = decltype(silence_bits(Sample()));
  constexpr size_t kChunk = kScanChunkBytes / sizeof(Sample);
  constexpr uint32_t kMask = sound_mask(Sample());
  const Sample *const end = p + count;
  for (; size_t(end - p) >= kChunk; p += kChunk) {
    Bits bits = 0;
    for (size_t j = 0; j < kChunk; ++j) bits |= silence_bits(p[j]);
    if (bits & kMask) return false;
  }
  Bits bits = 0;
  for (; p != end; ++p) bits |= silence_bits(*p);
  return (bits & kMask) == 0;
}

// Copies `in` to `out` chunk by chunk while the input stays silent. Returns true when all `count`
// samples were silent (and so all were copied); on sound it stops, and the caller's filter then
// overwrites what was copied. `in` and `out` must not overlap.
template <typename Sample>
bool copy_if_silent(const Sample *__restrict in, Sample *__restrict out, uint32_t count) {
  using Bits = decltype(silence_bits(Sample()));
  constexpr size_t kChunk = kScanChunkBytes / sizeof(Sample);
  constexpr uint32_t kMask = sound_mask(Sample());
  const Sample *const end = in + count;
  for (; size_t(end - in) >= kChunk; in += kChunk, out += kChunk) {
    Bits bits = 0;
    for (size_t j = 0; j < kChunk; ++j) {
      bits |= silence_bits(in[j]);
      out[j] = in[j];
    }
    if (bits & kMask) return false;
  }
  Bits bits = 0;
  for (; in != end; ++in, ++out) {
    bits |= silence_bits(*in);
    *out = *in;
  }
  return (bits & kMask) == 0;
}

}  // namespace dcr

#endif  // DCR_FRAME_SCAN_H
