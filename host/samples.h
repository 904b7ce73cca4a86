// SPDX-License-Identifier: Apache-2.0
// The conversions between the sample forms hosts meet and the library's forms, one copy of each,
// so that every host gives the same bytes for the same samples.
//
// Into the library's 32-bit words (left-justified, full scale 2^31):
//   16-bit       s * 2^16
//   24 in 32     the low three bytes of a 32-bit container (its top byte ignored) * 2^8
//   packed 24    three bytes, little- or big-endian, as the top 24 bits of the word
//   8.24         (Q8.23: full scale 2^23, 8 bits of headroom) * 2^8, saturated at the rails
//   float        float_words.h: round(x * 2^31) half away from zero, clamped; NaN -> 0
// Back from a word y to N bits (16, 24, the precision a file declares):
//   clamp_N(floor((y + 2^(31-N)) / 2^(32-N)))   rounded half up, saturated at the top (the bottom
//                                               cannot be passed)
// Words are built in unsigned arithmetic wherever a shift would leave the signed range.
// Header-only; no allocation, no library calls.
#ifndef DCR_HOST_SAMPLES_H
#define DCR_HOST_SAMPLES_H

#include <stddef.h>
#include <stdint.h>

#include "float_words.h"

namespace dcr_host {

// ---- N valid bits of a word -------------------------------------------------------------------

// y rounded to its top `bits` bits (1..32), as a right-justified value of that many bits:
// clamp(floor((y + 2^(31-bits)) / 2^(32-bits))). 32 bits give y itself.
constexpr int32_t narrow_word(int32_t y, int bits) {
  if (bits >= 32) return y;
  const int shift = 32 - bits;
  const int64_t top = (int64_t(1) << (bits - 1)) - 1;
  const int64_t v = (int64_t(y) + (int64_t(1) << (shift - 1))) >> shift;  // floor of a sum that cannot overflow
  return int32_t(v > top ? top : v);
}

// y rounded to its top `bits` bits and left in place: the word with its low 32 - bits bits clear
// (what a file that keeps `bits` valid bits of a wider container holds).
constexpr int32_t round_word_to_bits(int32_t y, int bits) {
  return bits >= 32 ? y : int32_t(uint32_t(narrow_word(y, bits)) << (32 - bits));
}

// Every word of `words` rounded to `bits` bits in place.
inline void round_words_to_bits(int32_t *words, size_t n, int bits) {
  if (bits >= 32) return;
  for (size_t i = 0; i < n; ++i) words[i] = round_word_to_bits(words[i], bits);
}

// ---- 16-bit ---------------------------------------------------------------------------------

constexpr int32_t word_of_pcm16(int16_t s) { return int32_t(uint32_t(int32_t(s)) << 16); }
constexpr int16_t pcm16_of_word(int32_t y) { return int16_t(narrow_word(y, 16)); }

// ---- 24 bits in a 32-bit container (right-justified, as ALSA's S24) ---------------------------

constexpr int32_t word_of_s24_in_32(int32_t container) { return int32_t(uint32_t(container) << 8); }
// The rounded 24-bit value, sign-extended through the container.
constexpr int32_t s24_in_32_of_word(int32_t y) { return narrow_word(y, 24); }

// ---- packed 24 (three bytes) ----------------------------------------------------------------

inline int32_t word_of_packed24_le(const unsigned char *b) {
  return int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24);
}
inline int32_t word_of_packed24_be(const unsigned char *b) {
  return int32_t(uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24);
}
inline void packed24_le_of_word(int32_t y, unsigned char *b) {
  const uint32_t v = uint32_t(narrow_word(y, 24));
  b[0] = (unsigned char)v;
  b[1] = (unsigned char)(v >> 8);
  b[2] = (unsigned char)(v >> 16);
}
inline void packed24_be_of_word(int32_t y, unsigned char *b) {
  const uint32_t v = uint32_t(narrow_word(y, 24));
  b[2] = (unsigned char)v;
  b[1] = (unsigned char)(v >> 8);
  b[0] = (unsigned char)(v >> 16);
}

// ---- 8.24 (Q8.23: 1.0 is 2^23, up to 8 bits of headroom above it) -----------------------------

// Values beyond full scale saturate to the word's rails rather than wrap.
constexpr int32_t word_of_q8_23(int32_t x) {
  return x >= (int32_t(1) << 23) ? INT32_MAX : x < -(int32_t(1) << 23) ? INT32_MIN : int32_t(uint32_t(x) << 8);
}
constexpr int32_t q8_23_of_word(int32_t y) { return narrow_word(y, 24); }

// ---- float ----------------------------------------------------------------------------------

inline int32_t word_of_float(double x, dcr_word_fate *fate) { return dcr_word_from_float(x, fate); }
inline int32_t word_of_float(double x) {
  dcr_word_fate fate;
  return dcr_word_from_float(x, &fate);
}
inline double double_of_word(int32_t y) { return dcr_float_from_word(y); }
inline float float_of_word(int32_t y) { return float(dcr_float_from_word(y)); }
// A 16-bit sample as float audio: s / 2^15.
constexpr float float_of_pcm16(int16_t s) { return float(s) / 32768.0f; }
// Float audio as a 16-bit sample: the word, then narrowed as above.
inline int16_t pcm16_of_float(double x) { return pcm16_of_word(word_of_float(x)); }

}  // namespace dcr_host

#endif
