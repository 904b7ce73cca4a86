// SPDX-License-Identifier: Apache-2.0
// An hour of 48 kHz stereo through each path, in blocks of varying size: sound, digital silence,
// near-silence and full-scale squares. Every minute ends in a long silence, so the tail returns
// the instance to idle and the next minute, identical input in identical blocks, must give
// identical output: nothing drifts, however long the stream runs.
#include <gtest/gtest.h>

#include "support.h"
#include "tail/tail.h"

using namespace dcr_test;

namespace {

constexpr size_t kRate = 48000, kMinute = 60 * kRate;

// One minute of stereo input and the block lengths (in frames) it is cut into.
void make_minute(Path p, std::vector<int32_t> &samples, std::vector<size_t> &blocks) {
  std::mt19937 rng(123);
  samples.assign(kMinute * 2, 0);
  const int32_t full = p == Path::Pcm16 ? 32767 : INT32_MAX;
  size_t pos = 0;
  int segment = 0;
  while (pos < kMinute - 2 * kRate) {  // the last two seconds stay silent
    const size_t len = std::min(kMinute - 2 * kRate - pos, size_t(kRate / 10 + rng() % (3 * kRate)));
    for (size_t f = pos; f < pos + len; ++f) {
      for (size_t c = 0; c < 2; ++c) {
        int32_t v = 0;
        switch (segment % 5) {
          case 0: v = loud_sample(p, rng) >> 3; break;                                    // noise
          case 1: v = 0; break;                                                           // silence
          case 2: v = p == Path::Pcm16 ? 0 : int32_t(rng() % 131072) - 65536; break;    // near-silence
          case 3: v = (f / 50) % 2 ? full : -full - 1; break;                            // full-scale square
          default: v = int32_t(double(full) * 0.3 * ((f % 480) < 240 ? 1 : -1)) + full / 8; break;  // offset tone
        }
        samples[2 * f + c] = v;
      }
    }
    pos += len;
    ++segment;
  }
  blocks.clear();
  for (size_t f = 0; f < kMinute;) {
    const size_t n = std::min(kMinute - f, size_t(1 + rng() % 4800));
    blocks.push_back(n);
    f += n;
  }
}

uint64_t hash(const int16_t *p, size_t n, uint64_t h) {
  for (size_t i = 0; i < n; ++i) h = (h ^ uint16_t(p[i])) * 0x100000001b3ull;
  return h;
}
uint64_t hash(const int32_t *p, size_t n, uint64_t h) {
  for (size_t i = 0; i < n; ++i) h = (h ^ uint32_t(p[i])) * 0x100000001b3ull;
  return h;
}

}  // namespace

TEST(LongRun, AnHourOfEveryKindOfAudioDoesNotDrift) {
  for (Path p : {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision}) {
    SCOPED_TRACE(path_name(p));
    std::vector<int32_t> minute;
    std::vector<size_t> blocks;
    make_minute(p, minute, blocks);
    std::vector<int16_t> in16(minute.begin(), minute.end()), out16(minute.size());
    std::vector<int32_t> out32(minute.size());
    Instance inst(2, 48000);
    uint64_t first = 0;
    for (int m = 0; m < 60; ++m) {
      uint64_t h = 0xcbf29ce484222325ull;
      size_t frame = 0;
      for (size_t n : blocks) {
        uint32_t bytes = uint32_t(n * 2 * sample_bytes(p)), room = bytes;
        const void *src = p == Path::Pcm16 ? static_cast<const void *>(&in16[2 * frame]) : &minute[2 * frame];
        void *dst = p == Path::Pcm16 ? static_cast<void *>(&out16[2 * frame]) : &out32[2 * frame];
        ASSERT_EQ(call(p, inst.h, src, &bytes, dst, &room), int32_t(n * 2 * sample_bytes(p)));
        ASSERT_TRUE(inst.st().idle == 0 || inst.st().idle == 1);
        frame += n;
      }
      h = p == Path::Pcm16 ? hash(out16.data(), out16.size(), h) : hash(out32.data(), out32.size(), h);
      // The closing two seconds of silence outlast every tail: the instance is idle and clear.
      ASSERT_EQ(inst.st().idle, 1) << "minute " << m;
      ASSERT_EQ(inst.st().tailCount, 0);
      ASSERT_EQ(inst.st().acc[0], 0);
      ASSERT_EQ(inst.st().acc16[0], 0);
      if (m == 0) first = h;
      ASSERT_EQ(h, first) << "minute " << m;
    }
    // The silent end of each minute came out as exact zeros (held, faded, then zeroed).
    for (size_t i = (kMinute - kRate / 2) * 2; i < kMinute * 2; ++i)
      ASSERT_EQ(p == Path::Pcm16 ? int32_t(out16[i]) : out32[i], 0) << i;
  }
}
