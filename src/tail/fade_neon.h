// SPDX-License-Identifier: Apache-2.0
// The silence tail's fade a NEON register at a time (ARMv7-A and AArch64). The frames it takes,
// from the first, come out exactly as the per-sample forms in tail.cpp give them; the caller
// fades the rest. Without NEON nothing is taken.
//
// While every gain g = gain + i * step of the block lies within -32767..32767 (a fade from the
// record's gain falling by the table's step does; an arbitrary record may not, and then the
// per-sample forms take the whole block), the doubling high-half multiply is the fade itself:
//   16-bit: low16((s * g) >> 15) = (2 * s * g) >> 16                      = vqdmulh.s16(s, g)
//   32-bit: ((s * g) >> 16) * 2  = ((2 * s * (g << 16)) >> 32) with bit 0 cleared
//                                                                     = vqdmulh.s32(s, g << 16) & ~1
// (floor(2y) is 2 floor(y) or one more), and its saturation, which needs g = -32768, never happens.
#ifndef DCR_TAIL_FADE_NEON_H
#define DCR_TAIL_FADE_NEON_H

#include <stdint.h>

#include "target.h"
#if defined(DCR_TARGET_ARMV7) || defined(DCR_TARGET_AARCH64)
#include <arm_neon.h>
#endif

namespace dcr {

// True when gain + i * step stays within -32767..32767 for i in 0..frames-1.
inline bool fade_gains_in_range(int32_t frames, int32_t gain, int32_t step) {
  const int64_t last = int64_t(gain) + int64_t(frames - 1) * step;
  return gain <= 32767 && gain >= -32767 && last <= 32767 && last >= -32767;
}

#if defined(DCR_TARGET_ARMV7) || defined(DCR_TARGET_AARCH64)

template <int Channels>
inline int32_t fade_vector(int16_t *p, int32_t frames, int32_t gain, int32_t step) {
  if (frames <= 0 || !fade_gains_in_range(frames, gain, step)) return 0;
  constexpr int32_t kFrames = 16 / Channels;  // per turn, two registers
  const int16x8_t frame = Channels == 1 ? int16x8_t{0, 1, 2, 3, 4, 5, 6, 7} : int16x8_t{0, 0, 1, 1, 2, 2, 3, 3};
  const uint16_t s = uint16_t(uint32_t(step));
  int16x8_t g0 = vreinterpretq_s16_u16(
      vmlaq_n_u16(vdupq_n_u16(uint16_t(uint32_t(gain))), vreinterpretq_u16_s16(frame), s));
  int16x8_t g1 = vaddq_s16(g0, vreinterpretq_s16_u16(vdupq_n_u16(uint16_t(s * (8u / Channels)))));
  const int16x8_t advance = vreinterpretq_s16_u16(vdupq_n_u16(uint16_t(s * (16u / Channels))));
  int32_t i = 0;
  for (; frames - i >= kFrames; i += kFrames) {
    int16_t *q = p + i * Channels;
    const int16x8_t a = vld1q_s16(q), b = vld1q_s16(q + 8);  // both loaded, then both faded
    vst1q_s16(q, vqdmulhq_s16(a, g0));
    vst1q_s16(q + 8, vqdmulhq_s16(b, g1));
    g0 = vaddq_s16(g0, advance);
    g1 = vaddq_s16(g1, advance);
  }
  return i;
}

template <int Channels>
inline int32_t fade_vector(int32_t *p, int32_t frames, int32_t gain, int32_t step) {
  if (frames <= 0 || !fade_gains_in_range(frames, gain, step)) return 0;
  constexpr int32_t kFrames = 8 / Channels;  // per turn, two registers
  const int32x4_t frame = Channels == 1 ? int32x4_t{0, 1, 2, 3} : int32x4_t{0, 0, 1, 1};
  const uint32_t s = uint32_t(step) << 16;
  int32x4_t g0 = vreinterpretq_s32_u32(
      vmlaq_n_u32(vdupq_n_u32(uint32_t(gain) << 16), vreinterpretq_u32_s32(frame), s));
  int32x4_t g1 = vreinterpretq_s32_u32(vaddq_u32(vreinterpretq_u32_s32(g0), vdupq_n_u32(s * (4u / Channels))));
  const uint32x4_t advance = vdupq_n_u32(s * (8u / Channels));
  const int32x4_t low = vdupq_n_s32(1);
  int32_t i = 0;
  for (; frames - i >= kFrames; i += kFrames) {
    int32_t *q = p + i * Channels;
    const int32x4_t a = vld1q_s32(q), b = vld1q_s32(q + 4);  // both loaded, then both faded
    const int32x4_t fa = vqdmulhq_s32(a, g0), fb = vqdmulhq_s32(b, g1);
    vst1q_s32(q, vbicq_s32(fa, low));
    vst1q_s32(q + 4, vbicq_s32(fb, low));
    g0 = vreinterpretq_s32_u32(vaddq_u32(vreinterpretq_u32_s32(g0), advance));
    g1 = vreinterpretq_s32_u32(vaddq_u32(vreinterpretq_u32_s32(g1), advance));
  }
  return i;
}

#else

template <int Channels, typename Sample>
inline int32_t fade_vector(Sample *, int32_t, int32_t, int32_t) {
  return 0;
}

#endif

}  // namespace dcr

#endif  // DCR_TAIL_FADE_NEON_H
