// SPDX-License-Identifier: Apache-2.0
// The second-order filter's ARMv7-A kernel: SecondOrder32's sums with the reset's coefficients,
// eight samples of one channel at a time through second_order32.S. Stereo blocks are split into
// their channels in runs on the stack, filtered one channel after the other and put back together.
// The samples after the last whole group and other coefficients take the portable step.
#ifndef DCR_FILTERS_ARM_SECOND_ORDER32_H
#define DCR_FILTERS_ARM_SECOND_ORDER32_H

#include <stddef.h>
#include <arm_neon.h>
#include <stdint.h>

#include "filters/second_order.h"
#include "instance/state.h"

extern "C" {
struct DcrHp32Channel {
  int32_t x1, x2;  // the previous two inputs
  int64_t y1, y2;  // Y[n-1], Y[n-2]
};
void dcr_hp32_groups(DcrHp32Channel *h, const int32_t *in, int32_t *out, uint32_t groups);
}

namespace dcr {

struct ArmSecondOrder32 {
  using Sample = int32_t;
  static constexpr uint32_t kGroup = 8;    // samples per NEON group
  static constexpr uint32_t kRun = 256;    // stereo frames per split run (2 KiB on the stack)

  // One channel's `n` samples, contiguous, in place or not.
  static void run_channel(DcrHp32Channel &h, const int32_t *in, int32_t *out, uint32_t n) {
    const uint32_t groups = n / kGroup;
    if (groups != 0) dcr_hp32_groups(&h, in, out, groups);
    const SecondOrder32::ResetCoefficients k;
    for (uint32_t i = groups * kGroup; i < n; ++i) {
      const int32_t x = in[i];
      out[i] = SecondOrder32::step(x, h.x1, h.x2, h.y1, h.y2, k);
      h.x2 = h.x1;
      h.x1 = x;
    }
  }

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
    if (Channels == 1) {
      run_channel(h[0], in, out, frames);
    } else {
      int32_t left[kRun], right[kRun];
      for (uint32_t done = 0; done < frames;) {
        const uint32_t n = frames - done < kRun ? frames - done : kRun;
        const int32_t *src = in + size_t(done) * 2;
        int32_t *dst = out + size_t(done) * 2;
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4) {
          const int32x4x2_t v = vld2q_s32(src + 2 * i);
          vst1q_s32(left + i, v.val[0]);
          vst1q_s32(right + i, v.val[1]);
        }
        for (; i < n; ++i) {
          left[i] = src[2 * i];
          right[i] = src[2 * i + 1];
        }
        run_channel(h[0], left, left, n);
        run_channel(h[1], right, right, n);
        for (i = 0; i + 4 <= n; i += 4) {
          int32x4x2_t v;
          v.val[0] = vld1q_s32(left + i);
          v.val[1] = vld1q_s32(right + i);
          vst2q_s32(dst + 2 * i, v);
        }
        for (; i < n; ++i) {
          dst[2 * i] = left[i];
          dst[2 * i + 1] = right[i];
        }
        done += n;
      }
    }
    for (int c = 0; c < Channels; ++c) {
      st.x1[c] = h[c].x1;
      st.x2[c] = h[c].x2;
      st.acc[c] = h[c].y1;
      st.y2[c] = h[c].y2;
    }
  }
};

template <>
struct TargetOf<SecondOrder32> {
  using type = ArmSecondOrder32;
};

}  // namespace dcr

#endif  // DCR_FILTERS_ARM_SECOND_ORDER32_H
