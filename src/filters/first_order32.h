// 32-bit first-order DC blocker: the 16-bit filter's coefficients (Q15) with 64-bit accumulation
// and saturation to 32 bits.
#ifndef DCR_FILTERS_FIRST_ORDER32_H
#define DCR_FILTERS_FIRST_ORDER32_H

#include <stdint.h>

#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {

struct FirstOrder32 {
  using Sample = int32_t;

  // One output sample: three 32 x 32 -> 64-bit products, each below 2^46 in magnitude with the
  // record's coefficients, summed from zero, rounded half up and saturated to 32 bits.
  static inline int32_t step(int32_t x, int32_t xp, int32_t y1, int32_t b0, int32_t b1, int32_t a1,
                             int64_t &acc) {
    acc = wrap_add64(wrap_add64(mul32x32(a1, y1), mul32x32(b1, xp)), mul32x32(b0, x));
    return clamp32(round_shift64(acc, 15));
  }

  template <int Channels>
  static void run(DCR_State &st, const int32_t *in, int32_t *out, uint32_t frames) {
    if (frames == 0) return;
    const int32_t b0 = st.b0, b1 = st.b1, a1 = st.a1;
    int32_t y1[Channels], xp[Channels];
    int64_t acc[Channels];
    for (int c = 0; c < Channels; ++c) {
      acc[c] = st.acc[c];
      y1[c] = clamp32(round_shift64(acc[c], 15));
      xp[c] = st.x1[c];
    }
    for (uint32_t f = 0; f < frames; ++f) {
      for (int c = 0; c < Channels; ++c) {
        const int32_t x = in[c];
        const int32_t y = step(x, xp[c], y1[c], b0, b1, a1, acc[c]);
        out[c] = y;
        y1[c] = y;
        xp[c] = x;
      }
      in += Channels;
      out += Channels;
    }
    for (int c = 0; c < Channels; ++c) {
      st.acc[c] = acc[c];
      st.x1[c] = xp[c];
    }
  }
};

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER32_H
