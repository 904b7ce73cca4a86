// SPDX-License-Identifier: Apache-2.0
// The 16-bit and 32-bit first-order filters on AArch64, exact for any record.
//
// The defining sum with its rounding constant, T = 16384 + b0*x + b1*xp + a1*y (modulo 2^32 for
// 16-bit samples, 2^64 for 32-bit ones), is the record's accumulator plus 16384 with the same
// wrap-around, so saturating T >> 15 gives the portable output, wrap and saturation included,
// whatever the coefficients: no check of the coefficients, no wrap pre-check, no slow step. All
// frames but the last few run through the assembly loops of first_order.S (stereo with the two
// channels side by side); the rest, and the accumulator to store, come from the same arithmetic
// here.
#ifndef DCR_FILTERS_AARCH64_FIRST_ORDER_H
#define DCR_FILTERS_AARCH64_FIRST_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include "filters/first_order16.h"
#include "filters/first_order32.h"
#include "fixed_point.h"
#include "instance/state.h"

extern "C" {
void dcr_a64_fo16_mono(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo16_mono8(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo16_stereo(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo16_stereo_d(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo32_mono(const int32_t *in, int32_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo32_mono8(const int32_t *in, int32_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo32_stereo(const int32_t *in, int32_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo32_stereo_d(const int32_t *in, int32_t *out, uint64_t groups, int32_t *ctx);
}

namespace dcr {
namespace aarch64 {

// What differs between the two sample widths: the record's fields, the sum's width and the loops.
struct Pcm16 {
  using Sample = int16_t;
  using Sum = uint32_t;
  static int32_t coefficient(int32_t v) { return low16(v); }
  static int32_t output(const DCR_State &st, int c) { return Pcm16Arith::output_of(st.acc16[c]); }
  static int32_t input(const DCR_State &st, int c) { return low16(st.x1[c]); }
  static int32_t saturate(Sum t) { return clamp16(int32_t(t) >> 15); }
  static void store(DCR_State &st, int c, Sum t) { st.acc16[c] = int32_t(t - 16384u); }
  static constexpr auto mono = dcr_a64_fo16_mono;
  static constexpr auto mono8 = dcr_a64_fo16_mono8;
  static constexpr auto stereo = dcr_a64_fo16_stereo;
  static constexpr auto stereo_step = dcr_a64_fo16_stereo_d;
};

struct Word32 {
  using Sample = int32_t;
  using Sum = uint64_t;
  static int32_t coefficient(int32_t v) { return v; }
  static int32_t output(const DCR_State &st, int c) { return Word32Arith::output_of(st.acc[c]); }
  static int32_t input(const DCR_State &st, int c) { return st.x1[c]; }
  static int32_t saturate(Sum t) { return clamp32(int64_t(t) >> 15); }
  static void store(DCR_State &st, int c, Sum t) { st.acc[c] = int64_t(t - 16384u); }
  static constexpr auto mono = dcr_a64_fo32_mono;
  static constexpr auto mono8 = dcr_a64_fo32_mono8;
  static constexpr auto stereo = dcr_a64_fo32_stereo;
  static constexpr auto stereo_step = dcr_a64_fo32_stereo_d;
};

template <typename W>
struct FirstOrder {
  using Sample = typename W::Sample;
  using Sum = typename W::Sum;

  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const Sample *in, Sample *out, uint32_t frames) {
    if (frames == 0) return;
    // Frames per turn of the assembly loops, and how far beyond the last one they read at most.
    constexpr uint32_t kGroup = Channels == 1 ? 16 : 8;
    constexpr uint32_t kLookahead = 3;
    // b0, b1, a1, then the previous output and input of each channel.
    int32_t ctx[3 + 2 * Channels] = {W::coefficient(st.b0), W::coefficient(st.b1), W::coefficient(st.a1)};
    for (int c = 0; c < Channels; ++c) {
      ctx[3 + 2 * c] = W::output(st, c);
      ctx[4 + 2 * c] = W::input(st, c);
    }
    // The loops leave at least one frame here, whose sum is the accumulator to store.
    size_t n = 0;  // samples done by the loops
    if constexpr (Channels == 1) {
      if (frames > kGroup + kLookahead) {
        const uint32_t groups = (frames - 1 - kLookahead) / kGroup;
        W::mono(in, out, groups, ctx);
        n = size_t(groups) * kGroup;
      }
      // Then eight at a time, so that little is left for the loop below.
      if (frames - n > 8 + kLookahead) {
        W::mono8(in + n, out + n, 1, ctx);
        n += 8;
      }
    } else if (frames > kGroup + kLookahead) {
      const uint32_t groups = (frames - 1 - kLookahead) / kGroup;
      n = size_t(groups) * kGroup * Channels;
      // The last inputs, read before an in-place loop overwrites them.
      const int32_t x0 = in[n - 2], x1 = in[n - 1];
      (int64_t(ctx[1]) == -int64_t(ctx[0]) ? W::stereo_step : W::stereo)(in, out, groups, ctx);
      ctx[4] = x0;
      ctx[6] = x1;
    }
    in += n;
    out += n;
    frames -= uint32_t(n / Channels);
    Sum t[Channels] = {};
    for (uint32_t f = 0; f < frames; ++f) {
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = in[c];
        int32_t &y = ctx[3 + 2 * c], &xp = ctx[4 + 2 * c];
        t[c] = Sum(16384) + Sum(int64_t(ctx[0])) * Sum(int64_t(x)) + Sum(int64_t(ctx[1])) * Sum(int64_t(xp)) +
               Sum(int64_t(ctx[2])) * Sum(int64_t(y));
        y = W::saturate(t[c]);
        out[c] = Sample(y);
        xp = x;
      }
      in += Channels;
      out += Channels;
    }
    for (int c = 0; c < Channels; ++c) {
      W::store(st, c, t[c]);
      st.x1[c] = ctx[4 + 2 * c];
    }
  }
};

}  // namespace aarch64

template <>
struct TargetOf<FirstOrder16> {
  using type = aarch64::FirstOrder<aarch64::Pcm16>;
};

template <>
struct TargetOf<FirstOrder32> {
  using type = aarch64::FirstOrder<aarch64::Word32>;
};

}  // namespace dcr

#endif  // DCR_FILTERS_AARCH64_FIRST_ORDER_H
