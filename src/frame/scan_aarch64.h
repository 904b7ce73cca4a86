// SPDX-License-Identifier: Apache-2.0
// The silence scan on AArch64: whole 128-byte chunks go through the Advanced SIMD loops of
// scan_aarch64.S (loads and folds only, the test of each chunk taken during the next); the
// portable scan in scan.h finishes the samples after the last whole chunk.
#ifndef DCR_FRAME_SCAN_AARCH64_H
#define DCR_FRAME_SCAN_AARCH64_H

#include <stddef.h>
#include <stdint.h>

extern "C" {
int dcr_a64_scan16(const int16_t *in, int16_t *out, uint64_t chunks);
int dcr_a64_scan16_copy(const int16_t *in, int16_t *out, uint64_t chunks);
int dcr_a64_scan32(const int32_t *in, int32_t *out, uint64_t chunks);
int dcr_a64_scan32_copy(const int32_t *in, int32_t *out, uint64_t chunks);
}

namespace dcr {
namespace aarch64 {

inline int scan_loop(bool copy, const int16_t *in, int16_t *out, uint64_t chunks) {
  return (copy ? dcr_a64_scan16_copy : dcr_a64_scan16)(in, out, chunks);
}
inline int scan_loop(bool copy, const int32_t *in, int32_t *out, uint64_t chunks) {
  return (copy ? dcr_a64_scan32_copy : dcr_a64_scan32)(in, out, chunks);
}

// Scans (and with kCopy copies) the whole chunks at the start of `count` samples, advancing the
// pointers and the count past them. False when a chunk holds sound.
template <bool kCopy, typename Sample>
inline bool scan_chunks(const Sample *__restrict &in, Sample *__restrict &out, uint32_t &count) {
  constexpr uint32_t kChunk = 128 / sizeof(Sample);
  const uint32_t chunks = count / kChunk;
  if (chunks == 0) return true;
  if (scan_loop(kCopy, in, out, chunks) == 0) return false;
  in += size_t(chunks) * kChunk;
  if constexpr (kCopy) out += size_t(chunks) * kChunk;
  count -= chunks * kChunk;
  return true;
}

}  // namespace aarch64
}  // namespace dcr

#endif  // DCR_FRAME_SCAN_AARCH64_H
