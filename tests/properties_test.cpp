// SPDX-License-Identifier: Apache-2.0
// Properties over random streams: the output does not depend on how a stream is cut into blocks,
// and every path equals its per-sample model wherever the stream has sound.
#include <gtest/gtest.h>

#include "support.h"

using namespace dcr_test;

namespace {

const Path kPaths[] = {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision};

// A stream of blocks, each either sound (every frame has a sample with sound, so any whole-frame
// piece of it has sound) or exact silence, with lengths that reach across the tail's phases.
struct Stream {
  std::vector<int32_t> samples;
  std::vector<size_t> blockFrames;
  std::vector<bool> blockSilent;
};

Stream make_stream(Path p, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  Stream s;
  for (int b = 0; b < 40; ++b) {
    const bool silent = rng() % 2 == 0;
    const size_t frames = rng() % 4 == 0 ? 1 + rng() % 3 : 1 + rng() % 700;
    for (size_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        int32_t v = 0;
        if (!silent) {
          // Quiet or loud sound, sometimes with a silent sample beside a sounding one.
          v = loud_sample(p, rng);
          if (rng() % 4 == 0) v >>= (p == Path::Pcm16 ? 8 : 14);
          if (c == 1 && rng() % 5 == 0) v = 0;
          if (c == 0 && v >= -65536 && v <= 65535) v = p == Path::Pcm16 ? (v ? v : 1) : 1 << 20;
        }
        s.samples.push_back(v);
      }
    }
    s.blockFrames.push_back(frames);
    s.blockSilent.push_back(silent);
  }
  return s;
}

// Cuts each block at random whole-frame points.
std::vector<size_t> random_cuts(const std::vector<size_t> &blocks, std::mt19937 &rng) {
  std::vector<size_t> pieces;
  for (size_t frames : blocks) {
    size_t left = frames;
    while (left > 0) {
      const size_t take = 1 + rng() % left;
      pieces.push_back(take);
      left -= take;
    }
  }
  return pieces;
}

}  // namespace

TEST(Properties, BlockSplitInvariance) {
  for (Path p : kPaths) {
    for (int channels : {1, 2}) {
      for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << path_name(p) << " ch=" << channels << " seed=" << seed);
        const Stream s = make_stream(p, channels, seed);
        std::mt19937 rng(seed * 77);
        Instance whole(channels, path_rate(p)), cut(channels, path_rate(p));
        const auto expected = process_blocks(whole, p, s.samples, s.blockFrames, channels);
        const auto got = process_blocks(cut, p, s.samples, random_cuts(s.blockFrames, rng), channels);
        ASSERT_EQ(got, expected);
        EXPECT_TRUE(whole.same_record(cut));
      }
    }
  }
}

// Sound in random block sizes through the library equals the per-sample model of the path: the
// per-block reload of the feedback from the stored accumulator is seamless.
TEST(Properties, SoundMatchesThePerSampleModel) {
  for (Path p : kPaths) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << path_name(p) << " ch=" << channels);
      std::mt19937 rng(5);
      std::vector<int32_t> in;
      std::vector<size_t> blocks;
      for (int b = 0; b < 60; ++b) {
        const size_t frames = 1 + rng() % 300;
        blocks.push_back(frames);
        // Alternate full-range noise, full-scale squares and steps, which reach the wrap-around
        // and saturation cases, with a small offset on quieter noise.
        const int kind = b % 3;
        for (size_t f = 0; f < frames; ++f) {
          for (int c = 0; c < channels; ++c) {
            int32_t v = loud_sample(p, rng);
            if (kind == 1) v = (f % 2) ? (p == Path::Pcm16 ? 32767 : INT32_MAX) : (p == Path::Pcm16 ? -32768 : INT32_MIN);
            if (kind == 2) v = (v >> 4) | (p == Path::Pcm16 ? 0x1000 : 0x1000000);
            in.push_back(v);
          }
        }
      }
      Instance inst(channels, path_rate(p));
      ASSERT_EQ(process_blocks(inst, p, in, blocks, channels), run_model(p, in, channels));
    }
  }
}
