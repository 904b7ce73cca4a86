// SPDX-License-Identifier: Apache-2.0
// The summary's exact sums need more than 64 bits (a square of a 32-bit sample alone takes 62):
// the compiler's 128-bit integers where it has them (x86-64, AArch64), elsewhere (32-bit ARM) a
// pair of 64-bit words that adds the same way and converts to double with the same rounding.
#ifndef DCR_FILTER_WIDE_SUM_H
#define DCR_FILTER_WIDE_SUM_H

#include <math.h>
#include <stdint.h>

namespace dcr_filter {

// A 128-bit two's-complement integer, signed or not, that takes additions and conversions only.
template <bool Signed>
class Wide128 {
 public:
  Wide128() = default;
  Wide128(int v) : Wide128(int64_t(v)) {}                                              // NOLINT
  Wide128(int64_t v) : lo_(uint64_t(v)), hi_(Signed && v < 0 ? ~uint64_t(0) : 0) {}  // NOLINT
  Wide128(uint64_t v) : lo_(v) {}                                                  // NOLINT

  Wide128 &operator+=(const Wide128 &o) {
    lo_ += o.lo_;
    hi_ += o.hi_ + (lo_ < o.lo_ ? 1 : 0);
    return *this;
  }
  friend Wide128 operator+(Wide128 a, const Wide128 &b) { return a += b; }

  // The low 64 bits, as a conversion of the 128-bit integer to a 64-bit one keeps them.
  explicit operator int64_t() const { return int64_t(lo_); }
  explicit operator uint64_t() const { return lo_; }
  // Rounded to nearest, ties to even, as the conversion of a 128-bit integer is.
  explicit operator double() const {
    if (Signed && (hi_ >> 63) != 0) {  // -(magnitude); the magnitude of -2^127 is 2^127
      const uint64_t lo = ~lo_ + 1, hi = ~hi_ + (lo == 0 ? 1 : 0);
      return -magnitude(lo, hi);
    }
    return magnitude(lo_, hi_);
  }

 private:
  // The top 64 significant bits, with every bit below them folded into the lowest (which lies
  // below a double's rounding bit), converted once and scaled by a power of two (exact).
  static double magnitude(uint64_t lo, uint64_t hi) {
    if (hi == 0) return double(lo);
    const int n = 64 - __builtin_clzll(hi);  // bits of hi, 1..64: the value has 64 + n bits
    const uint64_t top = n == 64 ? hi : (hi << (64 - n)) | (lo >> n);
    const uint64_t rest = n == 64 ? lo : lo << (64 - n);
    return ldexp(double(top | (rest != 0 ? 1 : 0)), n);
  }

  uint64_t lo_ = 0, hi_ = 0;
};

#if defined(__SIZEOF_INT128__)
using WideSum = __int128;
using WideSumSq = unsigned __int128;
#else
using WideSum = Wide128<true>;
using WideSumSq = Wide128<false>;
#endif

}  // namespace dcr_filter

#endif
