// SPDX-License-Identifier: Apache-2.0
// The second-order filter's ARMv7-A kernel: SecondOrder32's sums with the reset's coefficients,
// eight samples at a time through second_order32.S (the two stereo chains interleaved). The
// samples after the last whole group and other coefficients take the portable step.
#ifndef DCR_FILTERS_ARM_SECOND_ORDER32_H
#define DCR_FILTERS_ARM_SECOND_ORDER32_H

#include <stddef.h>
#include <stdint.h>

#include "filters/second_order.h"
#include "instance/state.h"

extern "C" {
struct DcrHp32Channel {
  int32_t x1, x2;  // the previous two inputs
  int64_t y1, y2;  // Y[n-1], Y[n-2]
};
void dcr_hp32_groups(DcrHp32Channel *h, const int32_t *in, int32_t *out, uint32_t groups);
void dcr_hp32_groups_stereo(DcrHp32Channel h[2], const int32_t *in, int32_t *out, uint32_t groups);
}

namespace dcr {

struct ArmSecondOrder32 {
  using Sample = int32_t;
  static constexpr uint32_t kGroup = 8;    // samples per NEON group

  template <int Channels>
  static void run(DCR_State &st, const int32_t *in, int32_t *out, uint32_t frames) {
    static_assert(Channels == 1 || Channels == 2, "mono or stereo");
    if (frames == 0) return;
    if (st.hpGain != kHpGain || st.hpA1 != kHpA1 || st.hpA2 != kHpA2) {
      SecondOrder32::run<Channels>(st, in, out, frames);
      return;
    }
    DcrHp32Channel h[Channels];
    for (int c = 0; c < Channels; ++c) h[c] = {st.x1[c], st.x2[c], st.acc[c], st.y2[c]};
    const uint32_t groups = frames * Channels / kGroup;
    if (groups != 0) {
      if (Channels == 1) {
        dcr_hp32_groups(h, in, out, groups);
      } else {
        dcr_hp32_groups_stereo(h, in, out, groups);
      }
    }
    const size_t done = size_t(groups) * kGroup;  // a whole number of frames: kGroup is even
    SecondOrder32::step_frames<Channels>(h, in + done, out + done, frames - groups * (kGroup / Channels),
                                         SecondOrder32::ResetCoefficients());
    SecondOrder32::store<Channels>(st, h);
  }
};

template <>
struct TargetOf<SecondOrder32> {
  using type = ArmSecondOrder32;
};

}  // namespace dcr

#endif  // DCR_FILTERS_ARM_SECOND_ORDER32_H
