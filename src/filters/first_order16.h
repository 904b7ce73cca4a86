// The 16-bit first-order filter: Q15 arithmetic in 32 bits, saturated to 16 bits.
#ifndef DCR_FILTERS_FIRST_ORDER16_H
#define DCR_FILTERS_FIRST_ORDER16_H

#include <stdint.h>

#include "filters/first_order.h"
#include "fixed_point.h"
#include "instance/state.h"

namespace dcr {

struct Pcm16Arith {
  using Sample = int16_t;
  using Acc = int32_t;  // the record's acc16
  struct Coefficients {
    int16_t b0, b1, a1;
  };

  // Coefficients and the stored input are read through their low 16 bits, so a record written by
  // another path cannot push the products out of range.
  static Coefficients coefficients(const DCR_State &st) { return {low16(st.b0), low16(st.b1), low16(st.a1)}; }
  static bool is_reset_set(Coefficients k) { return k.b0 == kB0 && k.b1 == kB1 && k.a1 == kA1; }
  static Acc stored_acc(const DCR_State &st, int c) { return st.acc16[c]; }
  static int32_t stored_input(const DCR_State &st, int c) { return low16(st.x1[c]); }
  static int32_t output_of(Acc acc) { return clamp16(round_shift32(acc, 15)); }
  static void store(DCR_State &st, int c, Acc acc, int32_t x) {
    st.acc16[c] = acc;
    st.x1[c] = x;
  }

  // One output sample as the filter defines it: the three 16 x 16 products summed in 32 bits with
  // wrap-around (only full-scale steps against a full-scale output leave the range), rounded half
  // up and saturated. `acc` receives the sum.
  static inline int32_t step(int32_t x, int32_t xp, int32_t y1, Coefficients k, Acc &acc) {
    acc = wrap_add32(wrap_add32(mul16x16(k.a1, int16_t(y1)), mul16x16(k.b1, int16_t(xp))),
                     mul16x16(k.b0, int16_t(x)));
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
    Acc acc;
    return step(x, xp, y1, {int16_t(kB0), int16_t(kB1), int16_t(kA1)}, acc);
  }
};

using FirstOrder16 = FirstOrder<Pcm16Arith>;

}  // namespace dcr

#endif  // DCR_FILTERS_FIRST_ORDER16_H
