// SPDX-License-Identifier: Apache-2.0
// The 32-bit first-order filter: the 16-bit filter's Q15 coefficients with 64-bit accumulation
// and saturation to 32 bits.
#ifndef DCR_FILTERS_FIRST_ORDER32_H
#define DCR_FILTERS_FIRST_ORDER32_H

#include <stdint.h>

#include "filters/first_order.h"
#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {

struct Word32Arith {
  using Sample = int32_t;
  using Acc = int64_t;  // the record's acc, shared with the second-order path
  struct Coefficients {
    int32_t b0, b1, a1;
  };

  static Coefficients coefficients(const DCR_State &st) { return {st.b0, st.b1, st.a1}; }
  static bool is_reset_set(Coefficients k) { return k.b0 == kB0 && k.b1 == kB1 && k.a1 == kA1; }
  static Acc stored_acc(const DCR_State &st, int c) { return st.acc[c]; }
  static int32_t stored_input(const DCR_State &st, int c) { return st.x1[c]; }
  static int32_t output_of(Acc acc) { return clamp32(round_shift64(acc, 15)); }
  static void store(DCR_State &st, int c, Acc acc, int32_t x) {
    st.acc[c] = acc;
    st.x1[c] = x;
  }

  // One output sample as the filter defines it: three 32 x 32 -> 64-bit products summed from
  // zero, rounded half up and saturated to 32 bits. `acc` receives the sum.
  static inline int32_t step(int32_t x, int32_t xp, int32_t y1, Coefficients k, Acc &acc) {
    acc = wrap_add64(wrap_add64(mul32x32(k.a1, y1), mul32x32(k.b1, xp)), mul32x32(k.b0, x));
    return clamp32(round_shift64(acc, 15));
  }

  static constexpr bool kHasSaturatingStep = false;  // the clamp to 32 bits stays a branch

  // The same sample with the reset's coefficients, on a shorter chain: as in the 16-bit filter,
  //   (32764 y + 32766 d + 16384) >> 15 == y + ((h - 2y) >> 14),  h = 16383 d + 8192,
  // for the input step d = x - xp, exact in 64 bits (every term stays below 2^47).
  static inline int32_t fast_step(int32_t x, int32_t xp, int32_t y1) {
#if defined(__arm__)
    // h - 2y as three multiply-accumulates onto 8192 (smlal), the one that needs the previous
    // output last so that the other two stay off the feedback chain.
    const int64_t t = mac32x32(mac32x32(mac32x32(8192, 16383, x), -16383, xp), -2, y1);
#else
    const int64_t t = mul32x32(16383, x) - mul32x32(16383, xp) + 8192 - 2 * int64_t(y1);
#endif
    return clamp32_rare(y1 + (t >> 14));
  }
};

using FirstOrder32 = FirstOrder<Word32Arith>;

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER32_H
