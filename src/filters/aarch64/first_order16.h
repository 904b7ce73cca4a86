// SPDX-License-Identifier: Apache-2.0
// The 16-bit first-order filter on AArch64, for any coefficients in the record.
//
// The defining sum with its rounding constant, T = 16384 + b0*x + b1*xp + a1*y modulo 2^32, is
// the record's accumulator plus 16384 with the same wrap-around, so sat16(T >> 15) is the output
// the portable filter gives, wrap and saturation included, whatever the coefficients. The block's
// frames but the last few run in the assembly loops of first_order16.S; the rest, and the
// accumulator to store, come from the same arithmetic here.
#ifndef DCR_FILTERS_AARCH64_FIRST_ORDER16_H
#define DCR_FILTERS_AARCH64_FIRST_ORDER16_H

#include <stddef.h>
#include <stdint.h>

#include "filters/first_order16.h"
#include "fixed_point.h"
#include "instance/state.h"

extern "C" {
void dcr_a64_fo16_mono(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx);
void dcr_a64_fo16_stereo(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx);
}

namespace dcr {
namespace aarch64 {

struct FirstOrder16 {
  using Sample = int16_t;

  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const int16_t *in, int16_t *out, uint32_t frames) {
    if (frames == 0) return;
    // Frames per turn of the assembly loops, and how far ahead of the frame being filtered they read.
    constexpr uint32_t kGroup = Channels == 1 ? 8 : 4;
    constexpr uint32_t kLookahead = 3;
    // ctx: b0, b1, a1, then the previous output and input of each channel.
    int32_t ctx[3 + 2 * Channels] = {low16(st.b0), low16(st.b1), low16(st.a1)};
    for (int c = 0; c < Channels; ++c) {
      ctx[3 + 2 * c] = Pcm16Arith::output_of(st.acc16[c]);
      ctx[4 + 2 * c] = low16(st.x1[c]);
    }
    // The loops leave at least one frame here, whose sum is the accumulator to store.
    if (frames > kGroup + kLookahead) {
      const uint32_t groups = (frames - 1 - kLookahead) / kGroup;
      if (Channels == 1) {
        dcr_a64_fo16_mono(in, out, groups, ctx);
      } else {
        dcr_a64_fo16_stereo(in, out, groups, ctx);
      }
      in += size_t(groups) * kGroup * Channels;
      out += size_t(groups) * kGroup * Channels;
      frames -= groups * kGroup;
    }
    const uint32_t b0 = uint32_t(ctx[0]), b1 = uint32_t(ctx[1]), a1 = uint32_t(ctx[2]);
    uint32_t t[Channels] = {};
    for (uint32_t f = 0; f < frames; ++f) {
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = in[c];
        t[c] = 16384u + b0 * uint32_t(x) + b1 * uint32_t(ctx[4 + 2 * c]) + a1 * uint32_t(ctx[3 + 2 * c]);
        const int32_t y = clamp16(int32_t(t[c]) >> 15);
        out[c] = int16_t(y);
        ctx[3 + 2 * c] = y;
        ctx[4 + 2 * c] = x;
      }
      in += Channels;
      out += Channels;
    }
    for (int c = 0; c < Channels; ++c) {
      st.acc16[c] = int32_t(t[c] - 16384u);
      st.x1[c] = ctx[4 + 2 * c];
    }
  }
};

}  // namespace aarch64

template <>
struct TargetOf<FirstOrder16> {
  using type = aarch64::FirstOrder16;
};

}  // namespace dcr

#endif  // DCR_FILTERS_AARCH64_FIRST_ORDER16_H
