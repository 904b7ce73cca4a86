// SPDX-License-Identifier: Apache-2.0
// The second-order filter on AArch64, exact for any record: the feedback products
// floor(Y * a / 2^32) are one smulh each (Y times a << 32, high half), so the assembly loops of
// second_order.S form the defining sums for any coefficients and history. They run over all
// frames but the last few (stereo with the two channels side by side), which take the portable
// step here.
#ifndef DCR_FILTERS_AARCH64_SECOND_ORDER_H
#define DCR_FILTERS_AARCH64_SECOND_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include "filters/second_order.h"
#include "instance/state.h"

namespace dcr {
namespace aarch64 {

// What the loops read and update; the layout is the assembly's.
struct SecondOrderContext {
  int64_t a1, a2;  // the feedback coefficients shifted up by 32
  int64_t y1, y2;  // Y[n-1], Y[n-2]
  int32_t gain, x1, x2, unused;
};
static_assert(offsetof(SecondOrderContext, y1) == 16 && offsetof(SecondOrderContext, gain) == 32 &&
                  offsetof(SecondOrderContext, x2) == 40 && sizeof(SecondOrderContext) == 48,
              "layout read by second_order.S");

}  // namespace aarch64
}  // namespace dcr

extern "C" {
void dcr_a64_hp_mono(const int32_t *in, int32_t *out, uint64_t groups, dcr::aarch64::SecondOrderContext *ctx);
void dcr_a64_hp_stereo(const int32_t *in, int32_t *out, uint64_t groups, dcr::aarch64::SecondOrderContext *ctx);
}

namespace dcr {
namespace aarch64 {

struct SecondOrder {
  using Sample = int32_t;

  // Samples per turn of the assembly loops, and how far beyond the last one they read.
  static constexpr uint32_t kGroup = 8;
  static constexpr uint32_t kLookahead = 2;

  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const int32_t *in, int32_t *out, uint32_t frames) {
    if (frames == 0) return;
    const SecondOrder32::Coefficients k{st.hpGain, st.hpA1, st.hpA2};
    SecondOrderContext ctx[Channels];
    for (int c = 0; c < Channels; ++c) {
      ctx[c] = {int64_t(uint64_t(uint32_t(k.a1)) << 32), int64_t(uint64_t(uint32_t(k.a2)) << 32),
                st.acc[c], st.y2[c], k.gain, st.x1[c], st.x2[c], 0};
    }
    if (frames >= kGroup + kLookahead) {
      const uint32_t groups = (frames - kLookahead) / kGroup;
      const size_t n = size_t(groups) * kGroup * Channels;
      // The inputs the next frames need, read before an in-place loop overwrites them.
      int32_t x1[Channels], x2[Channels];
      for (int c = 0; c < Channels; ++c) {
        x1[c] = in[n - Channels + c];
        x2[c] = in[n - 2 * Channels + c];
      }
      (Channels == 1 ? dcr_a64_hp_mono : dcr_a64_hp_stereo)(in, out, groups, ctx);
      for (int c = 0; c < Channels; ++c) {
        ctx[c].x1 = x1[c];
        ctx[c].x2 = x2[c];
      }
      in += n;
      out += n;
      frames -= groups * kGroup;
    }
    SecondOrder32::step_frames<Channels>(ctx, in, out, frames, k);
    SecondOrder32::store<Channels>(st, ctx);
  }
};

}  // namespace aarch64

template <>
struct TargetOf<SecondOrder32> {
  using type = aarch64::SecondOrder;
};

}  // namespace dcr

#endif  // DCR_FILTERS_AARCH64_SECOND_ORDER_H
