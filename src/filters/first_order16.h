// SPDX-License-Identifier: Apache-2.0
// The 16-bit first-order filter: Q15 arithmetic in 32 bits, saturated to 16 bits.
#ifndef DCR_FILTERS_FIRST_ORDER16_H
#define DCR_FILTERS_FIRST_ORDER16_H

#include <stddef.h>
#include <stdint.h>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "filters/first_order.h"
#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {

struct Pcm16Arith {
  using Sample = int16_t;
  using Acc = int32_t;  // the record's acc16
  struct Coefficients {
    int16_t b0, b1, a1;
  };

  // Coefficients and the stored input are read through their low 16 bits, so a record written by
  // another path cannot push the products out of range.
  static Coefficients coefficients(const DCR_State &st) { return {low16(st.b0), low16(st.b1), low16(st.a1)}; }
  static bool is_reset_set(Coefficients k) { return k.b0 == kB0 && k.b1 == kB1 && k.a1 == kA1; }
  static Acc stored_acc(const DCR_State &st, int c) { return st.acc16[c]; }
  static int32_t stored_input(const DCR_State &st, int c) { return low16(st.x1[c]); }
  static int32_t output_of(Acc acc) { return clamp16(round_shift32(acc, 15)); }
  static void store(DCR_State &st, int c, Acc acc, int32_t x) {
    st.acc16[c] = acc;
    st.x1[c] = x;
  }

  // One output sample as the filter defines it: the three 16 x 16 products summed in 32 bits with
  // wrap-around (only full-scale steps against a full-scale output leave the range), rounded half
  // up and saturated. `acc` receives the sum.
  static inline int32_t step(int32_t x, int32_t xp, int32_t y1, Coefficients k, Acc &acc) {
    acc = wrap_add32(wrap_add32(mul16x16(k.a1, int16_t(y1)), mul16x16(k.b1, int16_t(xp))),
                     mul16x16(k.b0, int16_t(x)));
    return clamp16(round_shift32(acc, 15));
  }

  // The same sample with the reset's coefficients, on a shorter dependency chain. With
  // a1 = 2^15 - 4 and b0 = -b1 = 2^15 - 2, the sum is T = 32764 y + 32766 (x - xp) + 16384, and
  // since every term is even,
  //   T >> 15 == y + ((h - 2y) >> 14),  h = 16383 (x - xp) + 8192,
  // where h needs no feedback and nothing can overflow in 32 bits. That value leaves the 16-bit
  // range whenever the defining sum wraps or saturates, so those rare samples take the defining
  // form and come out exactly as it gives them. (`k` and `half` are 16383 and 8192, passed in so
  // that a loop can keep them in registers.)
  static inline int32_t short_chain(int32_t x, int32_t xp, int32_t y1, int32_t k = 16383,
                                    int32_t half = 8192) {
    const int32_t h = (x - xp) * k + half;
    return y1 + ((h - 2 * y1) >> 14);
  }

  static inline int32_t fast_step(int32_t x, int32_t xp, int32_t y1) {
    const int32_t v = short_chain(x, xp, y1);
    if (__builtin_expect(uint32_t(v) + 0x8000u > 0xFFFFu, 0)) return slow_step(x, xp, y1);
    return v;
  }

  // Where the target saturates in one instruction (ssat on 32-bit ARM), a block whose input steps
  // all lie within -32768..32767 needs no per-sample check: the defining sum cannot wrap there
  // (|T| < 2^31), so y + ((h - 2y) >> 14) is T >> 15 exactly and saturating it is the defining
  // form's clamp.
#if defined(__ARM_FEATURE_SAT)
  static constexpr bool kHasSaturatingStep = true;

  // One sample: h as one multiply-accumulate, the chain as a subtract and an add with shifted
  // operands, then ssat.
  static inline int32_t saturating_step(int32_t x, int32_t xp, int32_t y1, int32_t k, int32_t half) {
    return __builtin_arm_ssat(short_chain(x, xp, y1, k, half), 16);
  }

  // The loop up to `end`, two frames a turn so that the previous inputs stay where they were
  // loaded instead of being copied between registers.
  template <int Channels>
  static void saturating_loop(const int16_t *&in, int16_t *&out, const int16_t *end, int32_t *y1, int32_t *xp) {
    int32_t k = 16383, half = 8192;
    __asm__("" : "+r"(k), "+r"(half));  // held in registers: one mla instead of rsb and add
    const int16_t *p = in;
    int16_t *q = out;
    int32_t y[Channels], prev[Channels];
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      y[c] = y1[c];
      prev[c] = xp[c];
    }
    if (((end - p) / Channels) & 1) {
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = p[c];
        q[c] = int16_t(y[c] = saturating_step(x, prev[c], y[c], k, half));
        prev[c] = x;
      }
      p += Channels;
      q += Channels;
    }
    for (; p != end; p += 2 * Channels, q += 2 * Channels) {
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        const int32_t x0 = p[c], x1 = p[Channels + c];
        q[c] = int16_t(y[c] = saturating_step(x0, prev[c], y[c], k, half));
        q[Channels + c] = int16_t(y[c] = saturating_step(x1, x0, y[c], k, half));
        prev[c] = x1;
      }
    }
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      y1[c] = y[c];
      xp[c] = prev[c];
    }
    in = p;
    out = q;
  }

  // True when every input step of the first `frames` frames (the first against the stored
  // input) lies within -32768..32767, that is when every x - xp + 32768 fits in 16 bits.
  template <int Channels>
  static bool steps_cannot_wrap(const int16_t *in, const int32_t *xp, uint32_t frames) {
    if (frames == 0) return true;
    uint32_t bits = 0;
    for (int c = 0; c < Channels; ++c) bits |= uint32_t(in[c] - xp[c] + 32768);
    const int16_t *p = in + Channels;
    const int16_t *const end = in + size_t(frames) * Channels;
#if defined(__ARM_NEON)
    // Eight steps at a time: the halving difference (x - xp) >> 1 never overflows, and is within
    // -16384..16383 (so + 16384 leaves the sign bit clear) for every step that is. One step, 32768,
    // is refused although it could not wrap either; that block just takes the checked loop.
    int16x8_t acc = vdupq_n_s16(0);
    const int16x8_t bias = vdupq_n_s16(16384);
    for (; end - p >= 8; p += 8) {
      const int16x8_t half = vhsubq_s16(vld1q_s16(p), vld1q_s16(p - Channels));
      acc = vorrq_s16(acc, vaddq_s16(half, bias));
    }
    const int16x4_t folded = vorr_s16(vget_low_s16(acc), vget_high_s16(acc));
    const uint64_t lanes = vget_lane_u64(vreinterpret_u64_s16(folded), 0);
    if (lanes & 0x8000800080008000ull) return false;
#endif
    for (; p != end; ++p) bits |= uint32_t(*p - p[-Channels] + 32768);
    return (bits >> 16) == 0;
  }
#else
  static constexpr bool kHasSaturatingStep = false;
#endif

  [[gnu::noinline, gnu::cold]] static int32_t slow_step(int32_t x, int32_t xp, int32_t y1) {
    Acc acc;
    return step(x, xp, y1, {int16_t(kB0), int16_t(kB1), int16_t(kA1)}, acc);
  }
};

using FirstOrder16 = FirstOrder<Pcm16Arith>;

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER16_H
