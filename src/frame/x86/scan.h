// SPDX-License-Identifier: Apache-2.0
// The silence scan on x86-64 with SSE2 (the baseline of every x86-64 core): 16 bytes a load, the
// loads of a step ORed into two registers and tested once per step, 256-byte steps while they
// fit, then 128-byte ones; the portable scan in frame/scan.h takes blocks shorter than 128 bytes.
#ifndef DCR_FRAME_SCAN_X86_H
#define DCR_FRAME_SCAN_X86_H

#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>

namespace dcr {
namespace x86 {

// What a vector of samples contributes to the OR, and whether the OR holds sound (the same rule
// as silence_bits and sound_mask in scan.h, four or eight samples at a time).
inline __m128i vector_bits(__m128i v, int16_t) { return v; }
inline __m128i vector_bits(__m128i v, int32_t) { return _mm_add_epi32(v, _mm_set1_epi32(0x10000)); }
inline bool holds_sound(__m128i bits, int16_t) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF;
}
inline bool holds_sound(__m128i bits, int32_t) {
  return holds_sound(_mm_and_si128(bits, _mm_set1_epi32(~0x1FFFF)), int16_t());
}

// Scans (and with kCopy copies) the `Vectors` 16-byte vectors at `in`; true when all silent.
template <int Vectors, bool kCopy, typename Sample>
inline bool step_silent(const Sample *in, Sample *out) {
  const __m128i *p = reinterpret_cast<const __m128i *>(in);
  __m128i *q = reinterpret_cast<__m128i *>(out);
  __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int j = 0; j < Vectors; j += 2) {
    const __m128i v0 = _mm_loadu_si128(p + j), v1 = _mm_loadu_si128(p + j + 1);
    if constexpr (kCopy) {
      _mm_storeu_si128(q + j, v0);
      _mm_storeu_si128(q + j + 1, v1);
    }
    a = _mm_or_si128(a, vector_bits(v0, Sample()));
    b = _mm_or_si128(b, vector_bits(v1, Sample()));
  }
  return !holds_sound(_mm_or_si128(a, b), Sample());
}

// Scans (and with kCopy copies) `count` samples when they fill at least 128 bytes: the whole
// steps, then the last 128 bytes again, ending at the last sample, when a part is left over
// (scanning or copying a sample twice changes nothing). Leaves `count` at zero then, or alone for
// the portable scan when there is less. False as soon as a step holds sound.
template <bool kCopy, typename Sample>
inline bool scan_chunks(const Sample *__restrict in, Sample *__restrict out, uint32_t &count) {
  constexpr uint32_t kSmall = 128 / sizeof(Sample), kLarge = 2 * kSmall;
  const uint32_t n = count;
  if (n < kSmall) return true;
  count = 0;
  uint32_t i = 0;
  for (; n - i >= kLarge; i += kLarge) {
    if (!step_silent<16, kCopy>(in + i, kCopy ? out + i : out)) return false;
  }
  if (n - i >= kSmall) {
    if (!step_silent<8, kCopy>(in + i, kCopy ? out + i : out)) return false;
    i += kSmall;
  }
  if (i == n) return true;
  const uint32_t last = n - kSmall;
  return step_silent<8, kCopy>(in + last, kCopy ? out + last : out);
}

}  // namespace x86
}  // namespace dcr

#endif  // DCR_FRAME_SCAN_X86_H
