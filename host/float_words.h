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

#include <stdint.h>

/* What the conversion did to a sample, for the callers' statistics. */
enum dcr_word_fate { DCR_WORD_IN_RANGE = 0, DCR_WORD_CLIPPED = 1, DCR_WORD_NAN = 2 };

/* round() would be a library call per sample. The same result comes from clamping first, then a
 * truncating conversion (one instruction, vectorisable) and the fraction it dropped, which is
 * exact in double. Clamping before rounding gives what rounding before clamping gives: between
 * 2^31 - 1 and 2^31 - 1/2 both give INT32_MAX, and likewise at the bottom. Whether a sample
 * clipped is read from the unclamped value: round(s) passes 2^31 - 1 exactly when
 * s >= 2^31 - 1/2, and -2^31 when s <= -2^31 - 1/2 (both exact doubles). No branch on the sample,
 * so that loud, clipping audio costs what quiet audio does. */
static inline int32_t dcr_word_from_float(double x, enum dcr_word_fate *fate) {
  const int nan = x != x;
  const double scaled = nan ? 0.0 : x * 2147483648.0;
  const double top = 2147483647.0, bottom = -2147483648.0;
  const double held = scaled > top ? top : scaled < bottom ? bottom : scaled;
  const int32_t whole = (int32_t)held; /* toward zero; held is within int32_t's range */
  const double dropped = held - (double)whole;
  const int clipped = (scaled >= 2147483647.5) | (scaled <= -2147483648.5);
  *fate = nan ? DCR_WORD_NAN : clipped ? DCR_WORD_CLIPPED : DCR_WORD_IN_RANGE;
  /* whole + 1 only below 2^31 - 1 and whole - 1 only above -2^31: no overflow. */
  return (int32_t)((int64_t)whole + (dropped >= 0.5) - (dropped <= -0.5));
}

static inline double dcr_float_from_word(int32_t word) { return (double)word / 2147483648.0; }

#endif
