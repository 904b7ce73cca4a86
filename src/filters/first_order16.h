// 16-bit first-order DC blocker in Q15:
//   y[n] = b0*x[n] + b1*x[n-1] + a1*y[n-1],  b0 = 32766, b1 = -32766, a1 = 32764 (Q15),
// a zero at DC and a pole at 0.99987793 (3 dB down near 0.93 Hz at 48000 Hz).
#ifndef DCR_FILTERS_FIRST_ORDER16_H
#define DCR_FILTERS_FIRST_ORDER16_H

#include <stdint.h>

#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {

struct FirstOrder16 {
  using Sample = int16_t;

  // One output sample as the filter defines it: the three 16 x 16 products summed in 32 bits with
  // wrap-around (only full-scale steps against a full-scale output leave the range), rounded half
  // up and saturated. `acc` receives the sum, which the record keeps for the next block.
  static inline int16_t step(int16_t x, int16_t xp, int16_t y1, int16_t b0, int16_t b1, int16_t a1,
                             int32_t &acc) {
    acc = wrap_add32(wrap_add32(mul16x16(a1, y1), mul16x16(b1, xp)), mul16x16(b0, x));
    return clamp16(round_shift32(acc, 15));
  }

  // The same sample with the reset's coefficients, on a shorter dependency chain. With
  // a1 = 2^15 - 4 and b0 = -b1 = 2^15 - 2, the sum is T = 32764 y + 32766 (x - xp) + 16384, and
  // since every term is even,
  //   T >> 15 == y + ((h - 2y) >> 14),  h = 16383 (x - xp) + 8192,
  // where h needs no feedback and nothing can overflow in 32 bits. That value leaves the 16-bit
  // range whenever the defining sum wraps or saturates, so those rare samples take the defining
  // form and come out exactly as it gives them.
  static inline int32_t fast_step(int32_t x, int32_t xp, int32_t y1) {
    const int32_t h = 16383 * (x - xp) + 8192;
    const int32_t v = y1 + ((h - 2 * y1) >> 14);
    if (__builtin_expect(uint32_t(v) + 0x8000u > 0xFFFFu, 0)) return slow_step(x, xp, y1);
    return v;
  }

  [[gnu::noinline, gnu::cold]] static int32_t slow_step(int32_t x, int32_t xp, int32_t y1) {
    int32_t acc;
    return step(int16_t(x), int16_t(xp), int16_t(y1), int16_t(kB0), int16_t(kB1), int16_t(kA1), acc);
  }

  // Filters `frames` interleaved frames of `Channels` channels; each channel keeps its own
  // history. Coefficients and the stored input are read through their low 16 bits, so a record
  // written by another path cannot push the products out of range. y[n-1] is not stored: it is
  // recomputed from the accumulator. The last frame goes through the defining form, which also
  // yields the accumulator to store.
  // Kept out of line: the block loop gets the whole register file to itself.
  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const int16_t *in, int16_t *out, uint32_t frames) {
    if (frames == 0) return;
    const int16_t b0 = low16(st.b0), b1 = low16(st.b1), a1 = low16(st.a1);
    int32_t y1[Channels], xp[Channels];  // 16-bit values, held in full registers
    int32_t acc[Channels];
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      acc[c] = st.acc16[c];
      y1[c] = clamp16(round_shift32(acc[c], 15));
      xp[c] = low16(st.x1[c]);
    }
    // The fast loop runs to the last frame by pointer, two frames a turn for mono so that the
    // previous input never has to be copied between registers.
    uint32_t f = 0;
    if (b0 == kB0 && b1 == kB1 && a1 == kA1) {
      const Sample *const end = in + size_t(frames - 1) * Channels;
      f = frames - 1;
#pragma GCC unroll 2
      while (in != end) {
#pragma GCC unroll 2
        for (int c = 0; c < Channels; ++c) {
          const int32_t x = in[c];
          y1[c] = fast_step(x, xp[c], y1[c]);
          out[c] = Sample(y1[c]);
          xp[c] = x;
        }
        in += Channels;
        out += Channels;
      }
    }
    for (; f < frames; ++f) {
#pragma GCC unroll 2
      for (int c = 0; c < Channels; ++c) {
        const int16_t x = in[c];
        y1[c] = step(x, int16_t(xp[c]), int16_t(y1[c]), b0, b1, a1, acc[c]);
        out[c] = int16_t(y1[c]);
        xp[c] = x;
      }
      in += Channels;
      out += Channels;
    }
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      st.acc16[c] = acc[c];
      st.x1[c] = xp[c];
    }
  }
};

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER16_H
