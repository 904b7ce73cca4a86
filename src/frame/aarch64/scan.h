// SPDX-License-Identifier: Apache-2.0
// The silence scan on AArch64: 128-byte chunks go through the Advanced SIMD loops of
// scan.S (loads and folds only, the test of each chunk taken turns later); the portable
// scan in frame/scan.h takes blocks shorter than a chunk.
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

// Whether the first four samples are silent (as in scan.h: 16-bit zero, 32-bit -65536..65535).
inline bool first_silent(const int16_t *p) { return (p[0] | p[1] | p[2] | p[3]) == 0; }
inline bool first_silent(const int32_t *p) {
  return ((uint32_t(p[0]) + 0x10000u) | (uint32_t(p[1]) + 0x10000u) | (uint32_t(p[2]) + 0x10000u) |
          (uint32_t(p[3]) + 0x10000u)) <= 0x1FFFFu;
}

// Scans (and with kCopy copies) `count` samples when they fill at least one chunk: the whole
// chunks, then the last chunk's worth again, ending at the last sample, when a part is left over
// (scanning or copying a sample twice changes nothing). Leaves `count` at zero then, or alone
// for the portable scan when there is less than a chunk. False when a chunk holds sound.
template <bool kCopy, typename Sample>
inline bool scan_chunks(const Sample *__restrict &in, Sample *__restrict &out, uint32_t &count) {
  constexpr uint32_t kChunk = 128 / sizeof(Sample);
  const uint32_t chunks = count / kChunk;
  if (chunks == 0) return true;
  // A block with sound almost always has it in its first samples: look at four before starting
  // the loops, which notice sound only a few chunks on.
  if (!first_silent(in)) return false;
  if (scan_loop(kCopy, in, out, chunks) == 0) return false;
  const size_t tail = count - kChunk;
  count = 0;
  if (tail % kChunk == 0) return true;
  Sample *q = out;  // null when not copying
  if constexpr (kCopy) q += tail;
  return scan_loop(kCopy, in + tail, q, 1) != 0;
}

}  // namespace aarch64
}  // namespace dcr

#endif  // DCR_FRAME_SCAN_AARCH64_H
