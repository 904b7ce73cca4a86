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

  // One output sample as the filter defines it: three 32 x 32 -> 64-bit products summed from
  // zero, rounded half up and saturated to 32 bits. `acc` receives the sum for the record.
  static inline int32_t step(int32_t x, int32_t xp, int32_t y1, int32_t b0, int32_t b1, int32_t a1,
                             int64_t &acc) {
    acc = wrap_add64(wrap_add64(mul32x32(a1, y1), mul32x32(b1, xp)), mul32x32(b0, x));
    return clamp32(round_shift64(acc, 15));
  }

  // The same sample with the reset's coefficients, on a shorter chain: as in the 16-bit filter,
  //   (32764 y + 32766 d + 16384) >> 15 == y + ((h - 2y) >> 14),  h = 16383 d + 8192,
  // for the input step d = x - xp, exact in 64 bits (every term stays below 2^47).
  static inline int32_t fast_step(int32_t x, int32_t xp, int32_t y1) {
    const int64_t h = mul32x32(16383, x) - mul32x32(16383, xp) + 8192;
    const int64_t v = y1 + ((h - 2 * int64_t(y1)) >> 14);
    return clamp32_rare(v);
  }

  // As the 16-bit filter: per-channel history in locals, the last frame through the defining
  // form so that its accumulator can be stored.
  // Kept out of line: the block loop gets the whole register file to itself.
  template <int Channels>
  [[gnu::noinline]] static void run(DCR_State &st, const int32_t *in, int32_t *out, uint32_t frames) {
    if (frames == 0) return;
    const int32_t b0 = st.b0, b1 = st.b1, a1 = st.a1;
    int32_t y1[Channels], xp[Channels];
    int64_t acc[Channels];
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      acc[c] = st.acc[c];
      y1[c] = clamp32(round_shift64(acc[c], 15));
      xp[c] = st.x1[c];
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
        const int32_t x = in[c];
        y1[c] = step(x, xp[c], y1[c], b0, b1, a1, acc[c]);
        out[c] = y1[c];
        xp[c] = x;
      }
      in += Channels;
      out += Channels;
    }
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) {
      st.acc[c] = acc[c];
      st.x1[c] = xp[c];
    }
  }
};

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER32_H
