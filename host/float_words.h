/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The one conversion between floating-point audio and the library's 32-bit words, shared by
 * dcr-filter and the plugins so that every one of them gives the same bytes for the same input.
 *
 *   word  = clamp32(round(x * 2^31))   round half away from zero; NaN becomes 0, +-Inf the rail
 *   float = word / 2^31                exact in double; a float output rounds to nearest
 *
 * x * 2^31 is exact in double for every float and double sample (a power-of-two scale), so the
 * only rounding is the one named above. Valid C99 and C++.
 */
#ifndef DCR_FLOAT_WORDS_H
#define DCR_FLOAT_WORDS_H

#include <math.h>
#include <stdint.h>

/* What the conversion did to a sample, for the callers' statistics. */
enum dcr_word_fate { DCR_WORD_IN_RANGE = 0, DCR_WORD_CLIPPED = 1, DCR_WORD_NAN = 2 };

static inline int32_t dcr_word_from_float(double x, enum dcr_word_fate *fate) {
  if (x != x) {
    *fate = DCR_WORD_NAN;
    return 0;
  }
  const double scaled = round(x * 2147483648.0);
  if (scaled >= 2147483647.0) {
    *fate = scaled > 2147483647.0 ? DCR_WORD_CLIPPED : DCR_WORD_IN_RANGE;
    return INT32_MAX;
  }
  if (scaled <= -2147483648.0) {
    *fate = scaled < -2147483648.0 ? DCR_WORD_CLIPPED : DCR_WORD_IN_RANGE;
    return INT32_MIN;
  }
  *fate = DCR_WORD_IN_RANGE;
  return (int32_t)scaled;
}

static inline double dcr_float_from_word(int32_t word) { return (double)word / 2147483648.0; }

#endif
