// SPDX-License-Identifier: Apache-2.0
// 32-bit second-order DC blocker, the high-precision path for rates above 48000 Hz:
//   y[n] = g*(x[n] - 2x[n-1] + x[n-2]) + a1*y[n-1] + a2*y[n-2],
// g = 0.99998380 (Q31), a1 = 1.99996760 and a2 = -0.99996760 (Q30): a double zero at DC and a
// complex pole pair of radius 0.99998380. The feedback runs on the unsaturated output scaled by
// 2^30 (Y = 4s below), held in 64 bits; only the output sample is saturated.
#ifndef DCR_FILTERS_SECOND_ORDER_H
#define DCR_FILTERS_SECOND_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {

struct SecondOrder32 {
  using Sample = int32_t;

  struct Coefficients {
    int32_t gain, a1, a2;
  };
  // The reset's coefficients as constants, so that the signs the products depend on are known
  // when the loop is compiled.
  struct ResetCoefficients {
    static constexpr int32_t gain = kHpGain, a1 = kHpA1, a2 = kHpA2;
  };

  // One output sample; y1 and y2 are Y[n-1] and Y[n-2] and are advanced here. With
  // Y = Yh * 2^32 + Yl (Yh signed, Yl unsigned) the feedback products floor(Y * a / 2^32) are
  // a * Yh + floor(a * Yl / 2^32), so s = g*d + a1*Y1h + a2*Y2h + floor(a1*Y1l / 2^32) + floor(a2*Y2l / 2^32), all modulo 2^64:
  // three multiply-accumulates and two high words.
  template <typename K>
  static inline int32_t step(int32_t x, int32_t x1, int32_t x2, int64_t &y1, int64_t &y2, K k) {
    // Second difference of the inputs, each pre-shifted by 3 so that four times full scale fits.
    const int32_t d = (x >> 3) - (x1 >> 3) - (x1 >> 3) + (x2 >> 3);
#if defined(__SIZEOF_INT128__)
    const int64_t s = wrap_add64(wrap_add64(mul32x32(k.gain, d), mul64x32_shr32(y1, k.a1)),
                                 mul64x32_shr32(y2, k.a2));
#else
    const int32_t y1h = int32_t(y1 >> 32), y2h = int32_t(y2 >> 32);
    const uint32_t y1l = uint32_t(uint64_t(y1)), y2l = uint32_t(uint64_t(y2));
    int64_t s = mac32x32(mac32x32(mul32x32(k.gain, d), k.a1, y1h), k.a2, y2h);
    s = wrap_add64(wrap_add64(s, mulhi32xu32(k.a1, y1l)), mulhi32xu32(k.a2, y2l));
#endif
    y2 = y1;
    y1 = wrap_shl64(s, 2);
    // s / 2^28 rounded half up: (2s + 2^28) >> 29.
    return clamp32_rare(round_shift64(wrap_shl64(s, 1), 29));
  }

  // The step over `frames` interleaved frames from the channels' histories `h`, and the store of
  // those histories into the record: how a target kernel finishes the frames its loops leave.
  // `History` is the target's own layout, with fields x1, x2 (the last two inputs) and y1, y2
  // (Y[n-1], Y[n-2]).
  template <int Channels, typename History, typename K>
  static void step_frames(History *h, const int32_t *in, int32_t *out, uint32_t frames, K k) {
    for (uint32_t f = 0; f < frames; ++f, in += Channels, out += Channels) {
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = in[c];
        out[c] = step(x, h[c].x1, h[c].x2, h[c].y1, h[c].y2, k);
        h[c].x2 = h[c].x1;
        h[c].x1 = x;
      }
    }
  }
  template <int Channels, typename History>
  static void store(DCR_State &st, const History *h) {
    for (int c = 0; c < Channels; ++c) {
      st.x1[c] = h[c].x1;
      st.x2[c] = h[c].x2;
      st.acc[c] = h[c].y1;
      st.y2[c] = h[c].y2;
    }
  }

  // Each channel runs through the block on its own, at a stride of `Channels`: a channel's
  // history (two inputs, two 64-bit outputs) fills the registers of a 32-bit target by itself.
  template <int Channels, typename K>
  static void run_channel(DCR_State &st, int c, const int32_t *src, int32_t *dst, uint32_t frames, K k) {
    int32_t x1 = st.x1[c], x2 = st.x2[c];
    int64_t y1 = st.acc[c], y2 = st.y2[c];
    const int32_t *const end = src + size_t(frames) * Channels;
    for (; src != end; src += Channels, dst += Channels) {
      const int32_t x = *src;
      *dst = step(x, x1, x2, y1, y2, k);
      x2 = x1;
      x1 = x;
    }
    st.x1[c] = x1;
    st.x2[c] = x2;
    st.acc[c] = y1;
    st.y2[c] = y2;
  }

  // Kept out of line: the block loop gets the whole register file to itself.
  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const int32_t *in, int32_t *out, uint32_t frames) {
    if (frames == 0) return;
    const Coefficients k{st.hpGain, st.hpA1, st.hpA2};
    const bool reset = k.gain == kHpGain && k.a1 == kHpA1 && k.a2 == kHpA2;
    for (int c = 0; c < Channels; ++c) {
      if (reset) {
        run_channel<Channels>(st, c, in + c, out + c, frames, ResetCoefficients());
      } else {
        run_channel<Channels>(st, c, in + c, out + c, frames, k);
      }
    }
  }
};

}  // namespace dcr

#endif  // DCR_FILTERS_SECOND_ORDER_H
