// SPDX-License-Identifier: Apache-2.0
// The three filters on worked sequences: rounding, settling, saturation and the pre-shift.
#include <gtest/gtest.h>

#include "support.h"

using namespace dcr_test;

namespace {

struct Sequence {
  const char *name;
  Path path;
  std::vector<int32_t> pattern;  // repeated over the input, mono
  size_t samples;
  std::vector<int32_t> first;               // expected first outputs
  std::vector<std::pair<size_t, int32_t>> at;  // expected outputs at these indices
};

const std::vector<Sequence> &sequences() {
  static const std::vector<Sequence> s = {
      // 16-bit: the feedback rounds a small constant back to itself from the first sample on.
      {"pcm16 constant 1000", Path::Pcm16, {1000}, 5000, {1000, 1000, 1000, 1000}, {{4999, 1000}}},
      {"pcm16 constant 3000", Path::Pcm16, {3000}, 5000, {3000, 3000}, {{4999, 3000}}},
      // A step to 20000 starts at 19999 and settles where the rounding holds it.
      {"pcm16 constant 20000", Path::Pcm16, {20000}, 20000, {19999}, {{12047, 4096}, {19999, 4096}}},
      {"pcm16 constant -20000", Path::Pcm16, {-20000}, 20000, {-19999}, {{19999, -4095}}},
      // Full-scale square: the output saturates on every sample.
      {"pcm16 full-scale square", Path::Pcm16, {32767, -32768}, 64, {}, {}},
      {"fo32 constant 2^20", Path::FirstOrder32, {1 << 20}, 80000,
       {1048512, 1048384, 1048256, 1048128, 1048000, 1047872}, {{79999, 4096}}},
      {"fo32 constant -2^20", Path::FirstOrder32, {-(1 << 20)}, 80000, {-1048512}, {{79999, -4095}}},
      {"fo32 full scale", Path::FirstOrder32, {INT32_MAX}, 2, {2147352575}, {}},
      {"fo32 full-scale square", Path::FirstOrder32, {INT32_MAX, INT32_MIN}, 6,
       {2147352575, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, {}},
      // Second order at 96000 Hz: rings down with an overshoot and ends at -4, where the floor
      // rounding of the feedback products holds it.
      {"hp constant 2^20", Path::HighPrecision, {1 << 20}, 1000000,
       {1048559, 1048525, 1048491, 1048457, 1048423},
       {{9999, 719282}, {109999, -201123}, {999999, -4}}},
      {"hp constant -2^26", Path::HighPrecision, {-(1 << 26)}, 2000000, {}, {{1999999, -4}}},
      // Negative outputs clamp while the unsaturated history carries on.
      {"hp full-scale square", Path::HighPrecision, {INT32_MAX, INT32_MIN}, 6,
       {2147448855, INT32_MIN, 2147448855, INT32_MIN, 2147448856}, {}},
  };
  return s;
}

std::vector<int32_t> repeat(const std::vector<int32_t> &pattern, size_t n) {
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = pattern[i % pattern.size()];
  return v;
}

}  // namespace

TEST(Filters, WorkedSequences) {
  for (const Sequence &s : sequences()) {
    SCOPED_TRACE(s.name);
    for (int channels : {1, 2}) {
      // Stereo carries the same signal in both channels; each must match the mono sequence.
      const auto mono = repeat(s.pattern, s.samples);
      std::vector<int32_t> in;
      for (int32_t v : mono)
        for (int c = 0; c < channels; ++c) in.push_back(v);
      Instance inst(channels, path_rate(s.path));
      const auto out = process(inst, s.path, in);
      for (size_t i = 0; i < s.first.size(); ++i)
        for (int c = 0; c < channels; ++c) EXPECT_EQ(out[i * channels + c], s.first[i]) << i;
      for (const auto &[index, value] : s.at)
        for (int c = 0; c < channels; ++c) EXPECT_EQ(out[index * channels + c], value) << index;
      EXPECT_EQ(out, run_model(s.path, in, channels)) << "channels " << channels;
    }
  }
}

TEST(Filters, FirstOutputOfAStepIsRoundedHalfUp) {
  Instance inst(1, 48000);
  // (32766 * 20000 + 16384) >> 15 = 19999, and (32766 * 1 + 16384) >> 15 = 1.
  EXPECT_EQ(process(inst, Path::Pcm16, {20000})[0], 19999);
  Instance one(1, 48000);
  EXPECT_EQ(process(one, Path::Pcm16, {1})[0], 1);
}

// The second-order path drops the three lowest bits of each input before the difference.
TEST(Filters, HighPrecisionIgnoresTheThreeLowestInputBits) {
  for (int32_t base : {1 << 20, -(1 << 20) - 8}) {
    Instance ref(1, 96000);
    const auto expected = process(ref, Path::HighPrecision, constant(64, base));
    for (int32_t low = 1; low < 8; ++low) {
      Instance inst(1, 96000);
      EXPECT_EQ(process(inst, Path::HighPrecision, constant(64, base + low)), expected) << base + low;
    }
  }
}

// Opposite inputs on the two channels give exactly opposite outputs while the floor rounding of
// the feedback has not yet shown (it is not symmetric in sign).
TEST(Filters, HighPrecisionStereoOppositeChannels) {
  Instance inst(2, 96000);
  std::vector<int32_t> in;
  for (int i = 0; i < 1000; ++i) {
    in.push_back(1 << 20);
    in.push_back(-(1 << 20));
  }
  const auto out = process(inst, Path::HighPrecision, in);
  EXPECT_EQ(out[0], 1048559);
  EXPECT_EQ(out[1], -1048559);
  EXPECT_EQ(out[2], 1048525);
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i + 1], -out[i]) << i;
}

// Each channel of a stereo instance is a mono filter of its own: left-only input leaves the right
// output at 0, and a stereo stream equals two mono instances fed one channel each.
TEST(Filters, StereoChannelsAreIndependent) {
  for (Path p : {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision}) {
    SCOPED_TRACE(path_name(p));
    std::mt19937 rng(11);
    std::vector<int32_t> stereo, left, right;
    for (int i = 0; i < 3000; ++i) {
      const int32_t l = loud_sample(p, rng), r = i < 1500 ? 0 : loud_sample(p, rng);
      stereo.push_back(l);
      stereo.push_back(r);
      left.push_back(l);
      right.push_back(r);
    }
    Instance s(2, path_rate(p)), ml(1, path_rate(p)), mr(1, path_rate(p));
    const auto out = process_blocks(s, p, stereo, {500, 1000, 1000, 500}, 2);
    const auto outL = process_blocks(ml, p, left, {500, 1000, 1000, 500}, 1);
    std::vector<int32_t> outR;
    for (size_t start = 0; start < right.size(); start += 500) {
      auto y = process(mr, p, std::vector<int32_t>(right.begin() + start, right.begin() + start + 500));
      outR.insert(outR.end(), y.begin(), y.end());
    }
    for (size_t i = 0; i < left.size(); ++i) {
      ASSERT_EQ(out[2 * i], outL[i]) << i;
      if (i < 1500) {
        ASSERT_EQ(out[2 * i + 1], 0) << i;
      }
      ASSERT_EQ(out[2 * i + 1], outR[i]) << i;
    }
  }
}

// The first-order paths run on the coefficients in the record; other values than the reset's
// take the defining form of the filter and must match it exactly.
TEST(Filters, FirstOrderPathsHonourTheRecordCoefficients) {
  std::mt19937 rng(21);
  for (Path p : {Path::Pcm16, Path::FirstOrder32}) {
    SCOPED_TRACE(path_name(p));
    std::vector<int32_t> in(4000);
    for (auto &v : in) v = loud_sample(p, rng) >> (rng() % 3 == 0 ? 0 : 3);
    Instance inst(1, 48000);
    inst.st().b0 = 30000;
    inst.st().b1 = -29000;
    inst.st().a1 = 31000;
    const auto out = process_blocks(inst, p, in, {1, 999, 3000}, 1);
    Model16 m16;
    Model32 m32;
    m16.k = m32.k = FirstOrderCoefficients{30000, -29000, 31000};
    for (size_t i = 0; i < in.size(); ++i)
      ASSERT_EQ(out[i], p == Path::Pcm16 ? m16(in[i]) : m32(in[i])) << i;
  }
}

// Saturation reached by small steps only (the steps stay within -32768..32767, the blocks where
// the 32-bit sum cannot wrap): after a long stretch at -20000 the output sits near -4095 with the
// offset held in the filter, so climbing to +20000 in steps of 20000 drives it past +32767.
TEST(Filters, Pcm16SaturatesOnSmallSteps) {
  std::vector<int32_t> in = constant(40000, -20000);
  for (int i = 0; i < 200; ++i) in.push_back(i == 0 ? 0 : 20000);
  for (int i = 0; i < 200; ++i) in.push_back(i == 0 ? 0 : -20000);
  Instance inst(1, 48000);
  const auto out = process_blocks(inst, Path::Pcm16, in, {40000, 400}, 1);
  EXPECT_EQ(out[40001], 32767);
  EXPECT_EQ(out, run_model(Path::Pcm16, in, 1));
}

// Likewise the second-order path: other coefficients than the reset's (here with the signs of the
// feedback coefficients swapped) take the general form and must match the model exactly.
TEST(Filters, HighPrecisionHonoursTheRecordCoefficients) {
  std::mt19937 rng(22);
  std::vector<int32_t> in(4000);
  for (auto &v : in) v = loud_sample(Path::HighPrecision, rng) >> (rng() % 4);
  Instance inst(1, 96000);
  inst.st().hpGain = 0x40000000;
  inst.st().hpA1 = -0x20000000;
  inst.st().hpA2 = 0x10000000;
  const auto out = process_blocks(inst, Path::HighPrecision, in, {1, 999, 3000}, 1);
  ModelHp m;
  m.gain = 0x40000000;
  m.a1 = -0x20000000;
  m.a2 = 0x10000000;
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], m(in[i])) << i;
}

// The 16-bit short chain clips at the rails exactly: from y = -32767 with the previous input at
// -32768, a full-scale step makes the unclamped output exactly 32768 (one past the rail), and from
// y = 32766 after 32767 a step to -32768 makes it -32769. The second sample of each block keeps
// the first off the block's last, defining step.
TEST(Filters, Pcm16ShortChainClipsOneStepPastTheRail) {
  struct Case {
    int32_t y, xp, x, expected;
  };
  const Case cases[] = {{-32767, -32768, 32767, 32767}, {32766, 32767, -32768, -32768}};
  for (const Case &c : cases) {
    for (int channels : {1, 2}) {
      Instance inst(channels, 48000);
      for (int ch = 0; ch < channels; ++ch) {
        inst.st().acc16[ch] = c.y * 32768;
        inst.st().x1[ch] = c.xp;
      }
      const std::vector<int32_t> in(size_t(2 * channels), c.x);
      Model16 m;
      m.y = c.y;
      m.xp = c.xp;
      const auto out = process(inst, Path::Pcm16, in);
      EXPECT_EQ(out[0], c.expected) << c.y << " channels " << channels;
      EXPECT_EQ(out[0], m(c.x));
      EXPECT_EQ(out[size_t(channels)], m(c.x));
    }
  }
}

// A block that ends on a clipped 16-bit sample: the next block's first output is formed from the
// clipped value, not from the accumulator's unclamped one.
TEST(Filters, Pcm16HistoryAfterAClippedLastSampleIsTheClippedOutput) {
  for (int channels : {1, 2}) {
    std::vector<int32_t> in = constant(size_t(100 * channels), -32768);
    in.resize(size_t(101 * channels), 32767);  // the last sample of the first block clips high
    in.resize(size_t(200 * channels), 32767);
    Instance inst(channels, 48000);
    const auto out = process_blocks(inst, Path::Pcm16, in, {101, 99}, channels);
    const auto expected = run_model(Path::Pcm16, in, channels);
    EXPECT_EQ(out[size_t(100 * channels)], 32767);
    EXPECT_EQ(out, expected) << "channels " << channels;
  }
}

// The 16-bit sum wraps modulo 2^32. A 16-bit filter reads the previous input through the low 16
// bits of the record's x1, which the 32-bit entry point also writes: after the 16-bit output has
// settled at 4096, one 32-bit sample 0x10008000 leaves -32768 there, and a full-scale step to
// 32767 makes 32764 * 4096 + 32766 * 65535 + 16384 pass 2^31. The wrapped sum rails the output
// low, where a wider sum would rail it high.
TEST(Filters, Pcm16SumWrapsModulo2To32) {
  for (size_t frames : {1, 2}) {
    Instance inst(1, 48000);
    const auto settled = process(inst, Path::Pcm16, constant(20000, 20000));
    ASSERT_EQ(settled.back(), 4096);
    process(inst, Path::FirstOrder32, {0x10008000});
    ASSERT_EQ(dcr::low16(inst.st().x1[0]), -32768);
    Model16 m;
    m.y = dcr::clamp16(dcr::round_shift32(inst.st().acc16[0], 15));
    m.xp = -32768;
    const auto out = process(inst, Path::Pcm16, constant(frames, 32767));
    EXPECT_EQ(out[0], -32768) << frames;
    for (size_t i = 0; i < frames; ++i) EXPECT_EQ(out[i], m(32767)) << i;
  }
}
