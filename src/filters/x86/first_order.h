// SPDX-License-Identifier: Apache-2.0
// The 16-bit and 32-bit first-order filters on x86-64: the portable short-chain step with the
// reset's coefficients, rearranged so that a frame costs fewer instructions:
//   y[n] = y + ((q - m - 2y) >> 14),  m = -16383 x[n],  q = 8192 - 16383 x[n-1] = m[n-1] + 8192,
// the same value as the portable fast step (q - m is its h; exact in 32 bits for 16-bit samples
// and in 64 bits for 32-bit ones), with q carried over from the previous input's product instead
// of multiplying the previous input again, and the feedback chain four one-cycle operations long.
// A value out of range takes the portable filter's answer for that sample. All frames but the
// last run here; the last, and any record with other coefficients, go through the portable
// filter, which also stores the accumulator.
#ifndef DCR_FILTERS_X86_FIRST_ORDER_H
#define DCR_FILTERS_X86_FIRST_ORDER_H

#include <stddef.h>
#include <stdint.h>

#include "filters/first_order16.h"
#include "filters/first_order32.h"
#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {
namespace x86 {

// 16-bit samples: values in 32 bits; out of the 16-bit range the sum may have wrapped or
// saturated, and the defining form gives the sample (x and xp come back from m and q).
struct Pcm16Chain {
  using Arith = Pcm16Arith;
  using Value = int32_t;
  static bool out_of_range(Value v) { return uint32_t(v) + 0x8000u > 0xFFFFu; }
  static Value redo(Value v, Value q, Value m, Value y) {
    (void)v;
    return Pcm16Arith::slow_step(m / -16383, (8192 - q) / 16383, y);
  }
};

// 32-bit samples: values in 64 bits, saturated to 32.
struct Word32Chain {
  using Arith = Word32Arith;
  using Value = int64_t;
  static bool out_of_range(Value v) { return v != int32_t(v); }
  static Value redo(Value v, Value, Value, Value) { return clamp32_cold(v); }
};

template <typename Chain>
struct FirstOrder {
  using Arith = typename Chain::Arith;
  using Sample = typename Arith::Sample;
  using Value = typename Chain::Value;
  using Portable = dcr::FirstOrder<Arith>;

  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const Sample *in, Sample *out, uint32_t frames) {
    if (frames > 1 && Arith::is_reset_set(Arith::coefficients(st))) {
      Value y[Channels], q[Channels];
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        y[c] = Value(Arith::output_of(Arith::stored_acc(st, c)));
        q[c] = 8192 - 16383 * Value(Arith::stored_input(st, c));
      }
      // -16383 hidden from the optimiser (an empty asm), so that it stays one multiply instead of
      // a shift, a subtraction and a copy.
      Value k = -16383;
      asm("" : "+r"(k));
      const size_t n = size_t(frames - 1) * Channels;
#pragma GCC unroll 2
      for (size_t i = 0; i != n; i += Channels) {
#pragma GCC unroll 2
        for (int c = 0; c < Channels; ++c) {
          const Value m = k * Value(in[i + size_t(c)]);
          const Value v = y[c] + ((q[c] - m - 2 * y[c]) >> 14);
          // The next output taken from v itself, not from a copy the check makes, which would
          // add a step to the feedback chain.
          Value w = v;
          asm("" : "+r"(w));
          if (__builtin_expect(Chain::out_of_range(v), 0)) w = Chain::redo(v, q[c], m, y[c]);
          q[c] = m + 8192;
          y[c] = w;
          out[i + size_t(c)] = Sample(w);
        }
      }
      in += n;
      out += n;
      // The history as the portable filter reads it: an accumulator whose rounded output is y,
      // and the input back from its product.
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        Arith::store(st, c, typename Arith::Acc(y[c] * 32768), int32_t((8192 - q[c]) / 16383));
      }
      frames = 1;
    }
    Portable::template run<Channels>(st, in, out, frames);
  }
};

}  // namespace x86

template <>
struct TargetOf<FirstOrder16> {
  using type = x86::FirstOrder<x86::Pcm16Chain>;
};
template <>
struct TargetOf<FirstOrder32> {
  using type = x86::FirstOrder<x86::Word32Chain>;
};

}  // namespace dcr

#endif  // DCR_FILTERS_X86_FIRST_ORDER_H
