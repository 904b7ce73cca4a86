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
constexpr int64_t mul32x32(int32_t a, int32_t b) { return int64_t(a) * int64_t(b); }

// Signed 32 x unsigned 32 -> 64-bit signed product. |result| < 2^63, fits in 64 bits.
constexpr int64_t mul32xu32(int32_t a, uint32_t b) { return int64_t(a) * int64_t(b); }

// Two's-complement sums and doublings that wrap modulo 2^32 or 2^64 on purpose.
constexpr int32_t wrap_add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int64_t wrap_add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
constexpr int64_t wrap_shl64(int64_t a, unsigned s) { return int64_t(uint64_t(a) << s); }
constexpr int32_t wrap_shl32(int32_t a, unsigned s) { return int32_t(uint32_t(a) << s); }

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
constexpr int16_t clamp16(int64_t v) {
  return int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}
constexpr int32_t clamp32(int64_t v) {
  return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Keep the low 16 bits as a signed number (the Q15 gain and 16-bit coefficient reads).
constexpr int16_t low16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

// floor(y * a / 2^32) for a 64-bit y and a 32-bit a, the exact 96-bit product shifted down by 32.
// Portable form from 32 x 32 partial products: with y = yh * 2^32 + yl (yh signed, yl unsigned),
// floor(y * a / 2^32) = a * yh + floor(a * yl / 2^32). The magnitude is below 2^62, so the sum
// never really wraps; it is formed modulo 2^64 all the same.
constexpr int64_t mul64x32_shr32(int64_t y, int32_t a) {
  const int32_t yh = int32_t(y >> 32);
  const uint32_t yl = uint32_t(uint64_t(y));
  return wrap_add64(mul32x32(a, yh), mul32xu32(a, yl) >> 32);
}

}  // namespace dcr

#endif  // DCR_FIXED_POINT_H
