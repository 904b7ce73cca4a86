// SPDX-License-Identifier: Apache-2.0
// The host layer's rule (route.h) and its conversions (samples.h), on values worked out by hand:
// which call each kind of samples takes for each path and rate, the path names, and each
// conversion at its rails, its halves and its steps.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <random>
#include <vector>

#include "route.h"
#include "samples.h"

using dcr_host::Call;
using dcr_host::Path;
using dcr_host::Route;
using dcr_host::Samples;

namespace {

struct RuleCase {
  Samples samples;
  Path path;
  uint32_t rate;
  bool taken;  // false: the path is refused for these samples
  Call call;
  bool widened;
};

// Rates on both sides of 48000 Hz and at the ends of the range, for every path and both kinds of
// samples.
const RuleCase kRule[] = {
    {Samples::Pcm16, Path::Auto, 1, true, Call::Pcm16, false},
    {Samples::Pcm16, Path::Auto, 44100, true, Call::Pcm16, false},
    {Samples::Pcm16, Path::Auto, 48000, true, Call::Pcm16, false},
    {Samples::Pcm16, Path::Auto, 48001, true, Call::HighPrecision32, true},
    {Samples::Pcm16, Path::Auto, 96000, true, Call::HighPrecision32, true},
    {Samples::Pcm16, Path::Auto, 192000, true, Call::HighPrecision32, true},
    {Samples::Pcm16, Path::Pcm16, 8000, true, Call::Pcm16, false},
    {Samples::Pcm16, Path::Pcm16, 96000, true, Call::Pcm16, false},
    {Samples::Pcm16, Path::Pcm16, UINT32_MAX, true, Call::Pcm16, false},
    {Samples::Pcm16, Path::FirstOrder, 48000, true, Call::FirstOrder32, true},
    {Samples::Pcm16, Path::FirstOrder, 192000, true, Call::FirstOrder32, true},
    {Samples::Pcm16, Path::HighPrecision, 8000, true, Call::HighPrecision32, true},
    {Samples::Pcm16, Path::HighPrecision, 96000, true, Call::HighPrecision32, true},
    {Samples::Words, Path::Auto, 1, true, Call::FirstOrder32, false},
    {Samples::Words, Path::Auto, 48000, true, Call::FirstOrder32, false},
    {Samples::Words, Path::Auto, 48001, true, Call::HighPrecision32, false},
    {Samples::Words, Path::Auto, UINT32_MAX, true, Call::HighPrecision32, false},
    {Samples::Words, Path::FirstOrder, 96000, true, Call::FirstOrder32, false},
    {Samples::Words, Path::HighPrecision, 44100, true, Call::HighPrecision32, false},
    {Samples::Words, Path::Pcm16, 44100, false, Call::Pcm16, false},
    {Samples::Words, Path::Pcm16, 96000, false, Call::Pcm16, false},
};

}  // namespace

TEST(HostRule, EverySamplesPathAndRateTakesItsCall) {
  for (const RuleCase &c : kRule) {
    SCOPED_TRACE(testing::Message() << (c.samples == Samples::Pcm16 ? "16-bit" : "words") << ", path "
                                    << dcr_host::path_name(c.path) << ", " << c.rate << " Hz");
    const Route untouched{Call::FirstOrder32, true};
    Route r = untouched;
    ASSERT_EQ(dcr_host::choose_route(c.samples, c.path, c.rate, &r), c.taken);
    if (!c.taken) {
      EXPECT_EQ(r, untouched) << "a refusal leaves the route as it was";
      continue;
    }
    EXPECT_EQ(int(r.call), int(c.call));
    EXPECT_EQ(r.widened, c.widened);
  }
}

TEST(HostRule, PathNamesParseExactlyAndRoundTrip) {
  for (Path p : {Path::Auto, Path::Pcm16, Path::FirstOrder, Path::HighPrecision}) {
    Path back = p == Path::Auto ? Path::Pcm16 : Path::Auto;
    ASSERT_TRUE(dcr_host::parse_path(dcr_host::path_name(p), &back)) << dcr_host::path_name(p);
    EXPECT_EQ(int(back), int(p));
  }
  EXPECT_STREQ(dcr_host::path_name(Path::Auto), "auto");
  EXPECT_STREQ(dcr_host::path_name(Path::Pcm16), "16");
  EXPECT_STREQ(dcr_host::path_name(Path::FirstOrder), "first-order");
  EXPECT_STREQ(dcr_host::path_name(Path::HighPrecision), "high-precision");
  for (const char *bad : {"", "Auto", "16 ", " 16", "016", "first_order", "high", "24", "auto\n"}) {
    Path p = Path::FirstOrder;
    EXPECT_FALSE(dcr_host::parse_path(bad, &p)) << "'" << bad << "'";
    EXPECT_EQ(int(p), int(Path::FirstOrder)) << "'" << bad << "' leaves the path as it was";
  }
  Path p = Path::FirstOrder;
  EXPECT_FALSE(dcr_host::parse_path(nullptr, &p));
}

TEST(HostSamples, NarrowingRoundsHalfUpAndSaturatesAtTheTop) {
  struct Case {
    int32_t y;
    int bits;
    int32_t narrowed;
  };
  const Case cases[] = {
      {0, 16, 0},
      {32767, 16, 0},            // just under half a step
      {32768, 16, 1},            // half a step rounds up
      {-32768, 16, 0},           // -half rounds up too
      {-32769, 16, -1},
      {65536 * 5 + 32767, 16, 5},
      {0x7FFF7FFF, 16, 32767},
      {0x7FFF8000, 16, 32767},   // would round to 32768: saturated
      {INT32_MAX, 16, 32767},
      {INT32_MIN, 16, -32768},   // the bottom cannot be passed
      {127, 24, 0},
      {128, 24, 1},
      {-129, 24, -1},
      {0x7FFFFF7F, 24, 0x7FFFFF},
      {0x7FFFFF80, 24, 0x7FFFFF},  // one step past the positive rail: saturated, not wrapped
      {INT32_MAX, 24, 0x7FFFFF},
      {INT32_MIN, 24, -0x800000},
      {0x7FF, 20, 0},
      {0x800, 20, 1},
      {INT32_MAX, 20, 0x7FFFF},
      {0x7FFFF, 12, 0},
      {0x80000, 12, 1},
      {INT32_MAX, 12, 0x7FF},
      {INT32_MIN, 12, -0x800},
      {INT32_MAX, 32, INT32_MAX},
      {-5, 32, -5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " to " << c.bits << " bits");
    EXPECT_EQ(dcr_host::narrow_word(c.y, c.bits), c.narrowed);
    // Kept in place: the same value, shifted back to the top of the word.
    const int32_t kept = c.bits >= 32 ? c.narrowed : int32_t(uint32_t(c.narrowed) << (32 - c.bits));
    EXPECT_EQ(dcr_host::round_word_to_bits(c.y, c.bits), kept);
  }
  EXPECT_EQ(dcr_host::pcm16_of_word(0x7FFF8000), 32767);
  EXPECT_EQ(dcr_host::s24_in_32_of_word(0x7FFFFF80), 0x7FFFFF);
  EXPECT_EQ(dcr_host::q8_23_of_word(INT32_MIN), -0x800000);
  int32_t words[] = {0x800, 0x7FF, INT32_MAX, -0x801};
  dcr_host::round_words_to_bits(words, 4, 20);
  EXPECT_EQ(words[0], 0x1000);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 0x7FFFF000);
  EXPECT_EQ(words[3], -0x1000);
}

TEST(HostSamples, EveryNarrowSampleRoundTripsThroughItsWord) {
  for (int32_t s = -32768; s <= 32767; ++s) {
    const int32_t w = dcr_host::word_of_pcm16(int16_t(s));
    ASSERT_EQ(w, s * 65536) << s;
    ASSERT_EQ(dcr_host::pcm16_of_word(w), s) << s;
    ASSERT_EQ(dcr_host::float_of_pcm16(int16_t(s)), float(s) / 32768.0f) << s;
  }
  for (int32_t v = -(1 << 23); v < (1 << 23); ++v) {
    const int32_t w = dcr_host::word_of_s24_in_32(v);
    ASSERT_EQ(w, v * 256) << v;
    ASSERT_EQ(dcr_host::s24_in_32_of_word(w), v) << v;
    ASSERT_EQ(dcr_host::word_of_q8_23(v), w) << v;
    unsigned char le[3], be[3];
    dcr_host::packed24_le_of_word(w, le);
    dcr_host::packed24_be_of_word(w, be);
    ASSERT_EQ(dcr_host::word_of_packed24_le(le), w) << v;
    ASSERT_EQ(dcr_host::word_of_packed24_be(be), w) << v;
  }
}

TEST(HostSamples, ContainersAndHeadroomMapToTheWordsRails) {
  // 24 in 32: the container's top byte is not part of the sample.
  EXPECT_EQ(dcr_host::word_of_s24_in_32(0x00FFFFFF), -256);
  EXPECT_EQ(dcr_host::word_of_s24_in_32(int32_t(0xAB7FFFFFu)), 0x7FFFFF00);
  EXPECT_EQ(dcr_host::word_of_s24_in_32(0x00800000), INT32_MIN);
  // Packed 24, byte order by byte order.
  const unsigned char top[3] = {0xFF, 0xFF, 0x7F}, bottom[3] = {0x80, 0x00, 0x00}, one[3] = {0x01, 0x02, 0x03};
  EXPECT_EQ(dcr_host::word_of_packed24_le(top), 0x7FFFFF00);
  EXPECT_EQ(dcr_host::word_of_packed24_be(bottom), INT32_MIN);
  EXPECT_EQ(dcr_host::word_of_packed24_le(one), 0x03020100);
  EXPECT_EQ(dcr_host::word_of_packed24_be(one), 0x01020300);
  unsigned char out[3];
  dcr_host::packed24_le_of_word(INT32_MAX, out);  // rounds up past the rail: saturated
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x7F);
  dcr_host::packed24_be_of_word(0x01020380, out);  // half a step up
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x02);
  EXPECT_EQ(out[2], 0x04);
  // 8.24 above full scale saturates instead of wrapping to the other rail.
  EXPECT_EQ(dcr_host::word_of_q8_23(0x7FFFFF), 0x7FFFFF00);
  EXPECT_EQ(dcr_host::word_of_q8_23(0x800000), INT32_MAX);
  EXPECT_EQ(dcr_host::word_of_q8_23(0x1234567), INT32_MAX);
  EXPECT_EQ(dcr_host::word_of_q8_23(INT32_MAX), INT32_MAX);
  EXPECT_EQ(dcr_host::word_of_q8_23(-0x800000), INT32_MIN);
  EXPECT_EQ(dcr_host::word_of_q8_23(-0x800001), INT32_MIN);
  EXPECT_EQ(dcr_host::word_of_q8_23(INT32_MIN), INT32_MIN);
  EXPECT_EQ(dcr_host::word_of_q8_23(-1), -256);
}

TEST(HostSamples, FloatsRoundHalfAwayFromZeroAndClipToTheRails) {
  const double step = 1.0 / 2147483648.0;  // one word
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    int32_t word;
    dcr_word_fate fate;
  };
  const Case cases[] = {
      {0.0, 0, DCR_WORD_IN_RANGE},
      {-0.0, 0, DCR_WORD_IN_RANGE},
      {0.5, 1 << 30, DCR_WORD_IN_RANGE},
      {0.5 * step, 1, DCR_WORD_IN_RANGE},
      {-0.5 * step, -1, DCR_WORD_IN_RANGE},
      {1.5 * step, 2, DCR_WORD_IN_RANGE},
      {2.5 * step, 3, DCR_WORD_IN_RANGE},  // away from zero, not to even
      {-2.5 * step, -3, DCR_WORD_IN_RANGE},
      {0.49999 * step, 0, DCR_WORD_IN_RANGE},
      {1e-320, 0, DCR_WORD_IN_RANGE},  // subnormal
      {1.0 - step, INT32_MAX, DCR_WORD_IN_RANGE},
      {1.0 - 0.5 * step, INT32_MAX, DCR_WORD_CLIPPED},  // rounds to 2^31
      {1.0, INT32_MAX, DCR_WORD_CLIPPED},
      {-1.0, INT32_MIN, DCR_WORD_IN_RANGE},
      {-1.0 - 0.5 * step, INT32_MIN, DCR_WORD_CLIPPED},
      {-1.0 - step, INT32_MIN, DCR_WORD_CLIPPED},
      {1e300, INT32_MAX, DCR_WORD_CLIPPED},
      {inf, INT32_MAX, DCR_WORD_CLIPPED},
      {-inf, INT32_MIN, DCR_WORD_CLIPPED},
      {std::numeric_limits<double>::quiet_NaN(), 0, DCR_WORD_NAN},
      {-std::numeric_limits<double>::quiet_NaN(), 0, DCR_WORD_NAN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    dcr_word_fate fate = DCR_WORD_NAN;
    EXPECT_EQ(dcr_host::word_of_float(c.x, &fate), c.word);
    EXPECT_EQ(int(fate), int(c.fate));
  }
  EXPECT_EQ(dcr_host::double_of_word(INT32_MIN), -1.0);
  EXPECT_EQ(dcr_host::double_of_word(1), step);
  EXPECT_EQ(dcr_host::float_of_word(INT32_MAX), 1.0f);  // rounds to nearest float
  EXPECT_EQ(dcr_host::pcm16_of_float(1.0), 32767);
  EXPECT_EQ(dcr_host::pcm16_of_float(-1.0), -32768);
  EXPECT_EQ(dcr_host::pcm16_of_float(0.5 / 32768.0), 1);  // half a 16-bit step rounds up
  EXPECT_EQ(dcr_host::pcm16_of_float(-0.5 / 32768.0), 0);
}

namespace {

// The conversion as it was first written, on libm's round: what the faster form must give bit for
// bit, fate included.
int32_t word_by_round(double x, dcr_word_fate *fate) {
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
  return int32_t(scaled);
}

// How many of `xs` convert otherwise than by round, reporting the first few.
int disagreements(const std::vector<double> &xs) {
  int bad = 0;
  for (double x : xs) {
    dcr_word_fate want = DCR_WORD_IN_RANGE, got = DCR_WORD_NAN;
    const int32_t w = word_by_round(x, &want), g = dcr_host::word_of_float(x, &got);
    if (w != g || want != got) {
      if (++bad <= 5) ADD_FAILURE() << "x " << x << " (" << x * 2147483648.0 << " words): " << g << " fate " << got
                                    << ", round gives " << w << " fate " << want;
    }
  }
  return bad;
}

}  // namespace

TEST(HostSamples, FloatConversionEqualsRoundOnEdgesAndRandomValues) {
  std::vector<double> xs;
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 5e-324, 1e-310})
    for (double sign : {1.0, -1.0}) xs.push_back(sign * v);
  // Every binary exponent a double has, at the power of two and one step either side of it.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = ldexp(1.0, e);
    for (double v : {p, nextafter(p, 0.0), nextafter(p, inf)})
      for (double sign : {1.0, -1.0}) xs.push_back(sign * v);
  }
  // Halves of a word and their neighbours, across the whole range of words and at the rails.
  std::mt19937_64 rng(2027);
  std::vector<double> wholes = {0, 1, 2, 3, 1 << 20, 2147483646.0, 2147483647.0, 2147483648.0, -2147483647.0,
                                -2147483648.0, -2147483649.0};
  for (int i = 0; i < 20000; ++i) wholes.push_back(double(int64_t(rng() % 4294967297ull) - 2147483648ll));
  for (double n : wholes) {
    for (double s : {n, n + 0.5, n - 0.5}) {
      for (double v : {s, nextafter(s, -inf), nextafter(s, inf)}) xs.push_back(v / 2147483648.0);
    }
  }
  // Every float near full scale, as the plugins' float samples arrive.
  for (float f = 0.99f; f <= 1.01f; f = nextafterf(f, 2.0f)) {
    xs.push_back(double(f));
    xs.push_back(-double(f));
  }
  // Random doubles: any bit pattern (every exponent, NaNs with payloads), and audio-like values.
  std::uniform_real_distribution<double> audio(-1.5, 1.5);
  for (int i = 0; i < 2000000; ++i) {
    const uint64_t bits = rng();
    double v;
    memcpy(&v, &bits, sizeof v);
    xs.push_back(v);
    xs.push_back(audio(rng));
    xs.push_back(double(float(audio(rng))));
  }
  EXPECT_EQ(disagreements(xs), 0);
}
