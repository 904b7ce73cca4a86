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

  // One output sample. The three 16 x 16 products are summed in 32 bits with wrap-around (only
  // full-scale steps against a full-scale output can leave the range), then rounded half up and
  // saturated.
  static inline int16_t step(int16_t x, int16_t xp, int16_t y1, int16_t b0, int16_t b1, int16_t a1,
                             int32_t &acc) {
    acc = wrap_add32(wrap_add32(mul16x16(a1, y1), mul16x16(b1, xp)), mul16x16(b0, x));
    return clamp16(round_shift32(acc, 15));
  }

  // Filters `frames` interleaved frames of `Channels` channels; each channel keeps its own
  // history. Coefficients and the stored input are read through their low 16 bits, so a record
  // written by another path cannot push the products out of range. y[n-1] is not stored: it is
  // recomputed from the accumulator.
  template <int Channels>
  static void run(DCR_State &st, const int16_t *in, int16_t *out, uint32_t frames) {
    if (frames == 0) return;
    const int16_t b0 = low16(st.b0), b1 = low16(st.b1), a1 = low16(st.a1);
    int16_t y1[Channels], xp[Channels];
    int32_t acc[Channels];
    for (int c = 0; c < Channels; ++c) {
      acc[c] = st.acc16[c];
      y1[c] = clamp16(round_shift32(acc[c], 15));
      xp[c] = low16(st.x1[c]);
    }
    for (uint32_t f = 0; f < frames; ++f) {
      for (int c = 0; c < Channels; ++c) {
        const int16_t x = in[c];
        const int16_t y = step(x, xp[c], y1[c], b0, b1, a1, acc[c]);
        out[c] = y;
        y1[c] = y;
        xp[c] = x;
      }
      in += Channels;
      out += Channels;
    }
    for (int c = 0; c < Channels; ++c) {
      st.acc16[c] = acc[c];
      st.x1[c] = xp[c];
    }
  }
};

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER16_H
