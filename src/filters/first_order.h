// SPDX-License-Identifier: Apache-2.0
// The first-order DC blocker's block loop, shared by the 16-bit and 32-bit filters:
//   y[n] = b0*x[n] + b1*x[n-1] + a1*y[n-1],  b0 = 32766, b1 = -32766, a1 = 32764 (Q15),
// a zero at DC and a pole at 0.99987793 (3 dB down near 0.93 Hz at 48000 Hz). `Arith` supplies
// the sample type, the per-sample arithmetic and where the accumulator lives in the record.
#ifndef DCR_FILTERS_FIRST_ORDER_H
#define DCR_FILTERS_FIRST_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include "instance/state.h"

namespace dcr {

template <typename Arith>
struct FirstOrder {
  using Sample = typename Arith::Sample;
  using Acc = typename Arith::Acc;

  // The short-chain loop over the frames up to `end`, advancing the pointers and the history.
  template <int Channels>
  static inline void fast_loop(const Sample *&in, Sample *&out, const Sample *end, int32_t *y1, int32_t *xp) {
    while (in != end) {
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = in[c];
        y1[c] = Arith::fast_step(x, xp[c], y1[c]);
        out[c] = Sample(y1[c]);
        xp[c] = x;
      }
      in += Channels;
      out += Channels;
    }
  }

  // Filters `frames` interleaved frames of `Channels` channels, each channel with its own
  // history, held in locals for the block and written back once. y[n-1] is not stored: it is
  // recomputed from the stored accumulator. With the reset's coefficients all frames but the last
  // take the short-chain form (without per-sample checks where the arithmetic offers a
  // saturating form and the block allows it); the last takes the defining form, which also yields
  // the accumulator to store. Kept out of line: the loop gets the whole register file to itself.
  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const Sample *in, Sample *out, uint32_t frames) {
    if (frames == 0) return;
    const typename Arith::Coefficients k = Arith::coefficients(st);
    int32_t y1[Channels], xp[Channels];  // sample values, held in full registers
    Acc acc[Channels];
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      acc[c] = Arith::stored_acc(st, c);
      y1[c] = Arith::output_of(acc[c]);
      xp[c] = Arith::stored_input(st, c);
    }
    if (Arith::is_reset_set(k)) {
      const Sample *const end = in + size_t(frames - 1) * Channels;
      bool saturating = false;
      if constexpr (Arith::kHasSaturatingStep) {
        saturating = Arith::template steps_cannot_wrap<Channels>(in, xp, frames - 1);
        if (saturating) Arith::template saturating_loop<Channels>(in, out, end, y1, xp);
      }
      if (!saturating) fast_loop<Channels>(in, out, end, y1, xp);
      frames = 1;
    }
    for (uint32_t f = 0; f < frames; ++f) {
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = in[c];
        y1[c] = Arith::step(x, xp[c], y1[c], k, acc[c]);
        out[c] = Sample(y1[c]);
        xp[c] = x;
      }
      in += Channels;
      out += Channels;
    }
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) Arith::store(st, c, acc[c], xp[c]);
  }
};

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER_H
