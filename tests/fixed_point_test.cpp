// SPDX-License-Identifier: Apache-2.0
// The fixed-point helpers where a fast form stands beside a portable one.
#include <gtest/gtest.h>

#include <random>

#include "fixed_point.h"

TEST(FixedPoint, MulHi32xU32IsTheFloorOfTheSignedProduct) {
  std::mt19937_64 rng(10);
  for (int i = 0; i < 200000; ++i) {
    const int32_t a = i < 4 ? (i & 1 ? INT32_MIN : INT32_MAX) : int32_t(uint32_t(rng()));
    const uint32_t b = i < 4 ? (i & 2 ? 0xFFFFFFFFu : 0u) : uint32_t(rng());
    ASSERT_EQ(dcr::mulhi32xu32(a, b), int32_t((int64_t(a) * int64_t(b)) >> 32)) << a << " " << b;
  }
}

// The product helper against plain 64-bit multiplication (on ARM it is one smull instruction).
TEST(FixedPoint, Mul32x32MatchesTheWidenedProduct) {
  std::mt19937_64 rng(11);
  const int32_t edge[] = {0, 1, -1, INT32_MAX, INT32_MIN};
  for (int32_t a : edge)
    for (int32_t b : edge) ASSERT_EQ(dcr::mul32x32(a, b), dcr::mul32x32_portable(a, b));
  for (int i = 0; i < 200000; ++i) {
    const int32_t a = int32_t(uint32_t(rng())), b = int32_t(uint32_t(rng()));
    ASSERT_EQ(dcr::mul32x32(a, b), int64_t(a) * int64_t(b)) << a << " " << b;
  }
}
