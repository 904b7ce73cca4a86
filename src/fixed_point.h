// SPDX-License-Identifier: Apache-2.0
// Named fixed-point helpers: every kernel and the tail do their arithmetic through these.
//
// Arithmetic that must wrap is done in unsigned types here and nowhere else, so that no kernel
// relies on signed overflow. Right shifts of negative values are arithmetic (sign-preserving) on
// every compiler this library supports; C++20 makes that the rule.
#ifndef DCR_FIXED_POINT_H
#define DCR_FIXED_POINT_H

#include <stdint.h>

namespace dcr {

// 16 x 16 -> 32-bit signed product. Result fits in 32 bits.
constexpr int32_t mul16x16(int16_t a, int16_t b) { return int32_t(a) * int32_t(b); }

// 32 x 32 -> 64-bit signed product. Result fits in 64 bits.
constexpr int64_t mul32x32_portable(int32_t a, int32_t b) { return int64_t(a) * int64_t(b); }
#if defined(__arm__) && defined(__GNUC__)
// One smull. GCC loses sight of the 32-bit operands once a 64-bit value has been split into its
// halves and falls back to a full 64 x 64 multiply; the instruction keeps the product at one.
inline int64_t mul32x32(int32_t a, int32_t b) {
  uint32_t lo;
  int32_t hi;
  __asm__("smull %0, %1, %2, %3" : "=&r"(lo), "=&r"(hi) : "r"(a), "r"(b));
  return int64_t((uint64_t(uint32_t(hi)) << 32) | lo);
}
#else
constexpr int64_t mul32x32(int32_t a, int32_t b) { return mul32x32_portable(a, b); }
#endif

// Two's-complement sums and doublings that wrap modulo 2^32 or 2^64 on purpose.
constexpr int32_t wrap_add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int64_t wrap_add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
constexpr int64_t wrap_shl64(int64_t a, unsigned s) { return int64_t(uint64_t(a) << s); }
constexpr int32_t wrap_shl32(int32_t a, unsigned s) { return int32_t(uint32_t(a) << s); }

// acc + a * b, the 32 x 32 -> 64-bit product accumulated modulo 2^64.
#if defined(__arm__) && defined(__GNUC__)
inline int64_t mac32x32(int64_t acc, int32_t a, int32_t b) {  // one smlal
  uint32_t lo = uint32_t(uint64_t(acc));
  uint32_t hi = uint32_t(uint64_t(acc) >> 32);
  __asm__("smlal %0, %1, %2, %3" : "+r"(lo), "+r"(hi) : "r"(a), "r"(b));
  return int64_t((uint64_t(hi) << 32) | lo);
}
#else
inline int64_t mac32x32(int64_t acc, int32_t a, int32_t b) { return wrap_add64(acc, mul32x32(a, b)); }
#endif

// Round half up and drop `s` fraction bits: (v + 2^(s-1)) >> s, the add wrapping as above.
constexpr int32_t round_shift32(int32_t v, unsigned s) {
  return wrap_add32(v, int32_t(1) << (s - 1)) >> s;
}
constexpr int64_t round_shift64(int64_t v, unsigned s) {
  return wrap_add64(v, int64_t(1) << (s - 1)) >> s;
}

// Saturate to the signed 16-bit and 32-bit ranges.
constexpr int16_t clamp16(int32_t v) {
  return int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}
constexpr int32_t clamp32(int64_t v) {
  return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Saturation to 32 bits as a rarely taken branch, for the filters' hot loops: in-range values,
// the common case, pass on a predicted branch instead of a chain of conditional moves that every
// output would wait for. The out-of-range case is a call the compiler cannot turn into a select.
[[gnu::noinline, gnu::cold]] inline int32_t clamp32_cold(int64_t v) { return clamp32(v); }

inline int32_t clamp32_rare(int64_t v) {
  if (__builtin_expect(v != int32_t(v), 0)) return clamp32_cold(v);
  return int32_t(v);
}

// Keep the low 16 bits as a signed number (the Q15 gain and 16-bit coefficient reads).
constexpr int16_t low16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

// High 32 bits of the 64-bit product of a signed and an unsigned 32-bit value, i.e.
// floor(a * b / 2^32); it fits in 32 bits. Formed from the unsigned product: reading a as unsigned
// adds 2^32 * b when a < 0, which only changes the high word.
inline int32_t mulhi32xu32(int32_t a, uint32_t b) {
  const uint32_t hi = uint32_t((uint64_t(uint32_t(a)) * b) >> 32);
  return int32_t(hi - (a < 0 ? b : 0u));
}

#if defined(__SIZEOF_INT128__)
// floor(y * a / 2^32) for a 64-bit y and a 32-bit a: the exact 96-bit product shifted down by 32,
// one multiply where the target has a 128-bit product (x86-64, AArch64).
inline int64_t mul64x32_shr32(int64_t y, int32_t a) { return int64_t((__int128(y) * a) >> 32); }
#endif

}  // namespace dcr

#endif  // DCR_FIXED_POINT_H
