// SPDX-License-Identifier: Apache-2.0
// The 32-bit first-order filter's ARMv7-A kernel: FirstOrder32's block loop with the short-chain
// frames formed by first_order32.S, eight samples at a time, a run of groups per call. A run
// whose flags show that a value left 32 bits (a full-scale step, a clamped output, an output at
// the negative rail) is redone with the portable step from the same history and the run's input,
// which the assembly copies, so that in-place calls redo correctly. The last frame goes the same
// way; its sum, which the record keeps, is formed around the call. Other coefficients and
// one-frame blocks take the portable code.
#ifndef DCR_FILTERS_ARM_FIRST_ORDER32_H
#define DCR_FILTERS_ARM_FIRST_ORDER32_H

#include <stddef.h>
#include <stdint.h>

#include "filters/first_order32.h"
#include "instance/state.h"

extern "C" {
struct DcrFo32Groups {
  int32_t y[2];     // the previous output of each channel
  int32_t xp[2];    // the previous input of each channel
  int32_t *copy;    // receives the run's input
};
uint32_t dcr_fo32_groups_mono(DcrFo32Groups *h, const int32_t *in, int32_t *out, uint32_t groups);
uint32_t dcr_fo32_groups_stereo(DcrFo32Groups *h, const int32_t *in, int32_t *out, uint32_t groups);
}

namespace dcr {

struct ArmFirstOrder32 {
  using Sample = int32_t;
  static constexpr uint32_t kGroup = 8;   // samples per NEON group
  static constexpr uint32_t kRun = 64;    // groups per assembly call (a 2 KiB copy on the stack)

  // `groups` whole groups through the assembly, or, if it raised a flag, through the portable
  // step from the same history and the input it copied; `h` advances past them.
  template <int Channels>
  static void run_groups(DcrFo32Groups &h, const int32_t *in, int32_t *out, uint32_t groups) {
    const DcrFo32Groups before = h;
    const uint32_t flags = Channels == 1 ? dcr_fo32_groups_mono(&h, in, out, groups)
                                         : dcr_fo32_groups_stereo(&h, in, out, groups);
    if (flags != 0) {
      h = before;
      const int32_t *src = h.copy;
      FirstOrder32::fast_loop<Channels>(src, out, h.copy + size_t(groups) * kGroup, h.y, h.xp);
    }
  }

  template <int Channels>
  static void run(DCR_State &st, const int32_t *in, int32_t *out, uint32_t frames) {
    static_assert(Channels == 1 || Channels == 2, "mono or stereo");
    if (frames == 0) return;
    const Word32Arith::Coefficients k = Word32Arith::coefficients(st);
    if (!Word32Arith::is_reset_set(k) || frames == 1) {
      FirstOrder32::run<Channels>(st, in, out, frames);
      return;
    }
    // The record's last sum: its feed-forward part and last input now, while the input is
    // unwritten (the output may overwrite it); the feedback part once the output before it is.
    const size_t samples = size_t(frames) * Channels;
    int32_t copy[kRun * kGroup];
    DcrFo32Groups h;
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      h.y[c] = Word32Arith::output_of(Word32Arith::stored_acc(st, c));
      h.xp[c] = Word32Arith::stored_input(st, c);
      const int32_t x = in[samples - Channels + size_t(c)];
      st.acc[c] = mac32x32(mul32x32(k.b1, in[samples - 2 * Channels + size_t(c)]), k.b0, x);
      st.x1[c] = x;
    }
    h.copy = copy;
    int32_t *const start = out;
    for (uint32_t groups = uint32_t(samples / kGroup); groups != 0;) {
      const uint32_t n = groups < kRun ? groups : kRun;
      run_groups<Channels>(h, in, out, n);
      in += size_t(n) * kGroup;
      out += size_t(n) * kGroup;
      groups -= n;
    }
    // The samples after the last whole group: one more group, padded with the last frame (whose
    // steps have d = 0 and raise no flag of their own) and taken back from the stack.
    const size_t rest = samples % kGroup;
    if (rest != 0) {
      int32_t pin[kGroup], pout[kGroup];
      // Element by element, unrolled: a call to memcpy would cost more than the copy.
#pragma GCC unroll 8
      for (size_t i = 0; i < kGroup; ++i) pin[i] = in[i < rest ? i : rest - Channels + i % Channels];
      run_groups<Channels>(h, pin, pout, 1);
#pragma GCC unroll 8
      for (size_t i = 0; i < kGroup; ++i) {
        if (i < rest) out[i] = pout[i];
      }
    }
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      // The output of the last frame is the one the short chain gave.
      st.acc[c] = mac32x32(st.acc[c], k.a1, start[samples - 2 * Channels + size_t(c)]);
    }
  }
};

template <>
struct TargetOf<FirstOrder32> {
  using type = ArmFirstOrder32;
};

}  // namespace dcr

#endif  // DCR_FILTERS_ARM_FIRST_ORDER32_H
