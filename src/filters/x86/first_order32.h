// SPDX-License-Identifier: Apache-2.0
// The 32-bit first-order filter on x86-64: the portable short-chain step with the reset's
// coefficients, rearranged so that a frame costs fewer instructions, every value in a full
// 64-bit register:
//   y[n] = y + ((q - m - 2y) >> 14),  m = -16383 x[n],  q = 8192 - 16383 x[n-1] = m[n-1] + 8192,
// the same sum as the portable fast step (q - m is its h; exact in 64 bits), with q carried over
// from the previous input's product instead of multiplying the previous input again, and the
// feedback chain four one-cycle operations long. All frames but the last run here; the last,
// and any record with other coefficients, go through the portable filter, which also stores the
// accumulator.
#ifndef DCR_FILTERS_X86_FIRST_ORDER32_H
#define DCR_FILTERS_X86_FIRST_ORDER32_H

#include <stddef.h>
#include <stdint.h>

#include "filters/first_order32.h"
#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {
namespace x86 {

struct FirstOrder32 {
  using Sample = int32_t;

  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const Sample *in, Sample *out, uint32_t frames) {
    if (frames > 1 && Word32Arith::is_reset_set(Word32Arith::coefficients(st))) {
      int64_t y[Channels], q[Channels];  // q = 8192 - 16383 x[n-1]
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        y[c] = Word32Arith::output_of(st.acc[c]);
        q[c] = 8192 - 16383 * int64_t(st.x1[c]);
      }
      // -16383 hidden from the optimiser (an empty asm), so that it stays one multiply instead of
      // a shift, a subtraction and a copy.
      int64_t k = -16383;
      asm("" : "+r"(k));
      const size_t n = size_t(frames - 1) * Channels;
#pragma GCC unroll 2
      for (size_t i = 0; i != n; i += Channels) {
#pragma GCC unroll 2
        for (int c = 0; c < Channels; ++c) {
          const int64_t m = k * int64_t(in[i + size_t(c)]);
          const int64_t v = y[c] + ((q[c] - m - 2 * y[c]) >> 14);
          // The next output taken from v itself, not from the check's sign-extended copy, which
          // would add a step to the feedback chain.
          int64_t w = v;
          asm("" : "+r"(w));
          if (__builtin_expect(v != int32_t(v), 0)) w = clamp32_cold(v);
          q[c] = m + 8192;
          y[c] = w;
          out[i + size_t(c)] = int32_t(w);
        }
      }
      in += n;
      out += n;
      // The history as the portable filter reads it: an accumulator whose rounded output is y,
      // and the input back from its product.
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        st.acc[c] = y[c] * 32768;
        st.x1[c] = int32_t((8192 - q[c]) / 16383);
      }
      frames = 1;
    }
    dcr::FirstOrder32::run<Channels>(st, in, out, frames);
  }
};

}  // namespace x86

template <>
struct TargetOf<FirstOrder32> {
  using type = x86::FirstOrder32;
};

}  // namespace dcr

#endif  // DCR_FILTERS_X86_FIRST_ORDER32_H
