// SPDX-License-Identifier: Apache-2.0
// The silence tail: hold, fade and zero phases, their arithmetic, and the reset at the end.
#include <gtest/gtest.h>

#include "support.h"
#include "tail/tail.h"

using namespace dcr_test;

TEST(Tail, TablesHoldTenMillisecondsAndFadeFromFullGainToMinusOne) {
  const int32_t hold[] = {1920, 960, 480, 441, 320, 240, 221, 160, 120, 110, 80};
  const int32_t ramp[] = {2048, 1024, 512, 512, 512, 256, 256, 256, 128, 128, 128};
  const int32_t step[] = {-16, -32, -64, -64, -64, -128, -128, -128, -256, -256, -256};
  for (int r = 0; r < DCR_RATE_ROWS; ++r) {
    EXPECT_EQ(DC_Removal_Hold_Sample_Count_Table[r], hold[r]) << r;
    EXPECT_EQ(DC_Removal_Ramp_Sample_Count_Table[r], ramp[r]) << r;
    EXPECT_EQ(DC_Removal_Gain_Step_Table[r], step[r]) << r;
  }
}

TEST(Tail, SplitIntoPhases) {
  struct Case {
    int32_t count, frames;
    dcr::TailSplit expected;
  };
  // 48000 Hz: hold 480, ramp 512.
  const Case cases[] = {
      {0, 240, {false, 240, 0, 0}},   {400, 240, {false, 80, 160, 0}},
      {900, 240, {true, 0, 92, 148}}, {0, 1000, {true, 480, 512, 8}},
      {0, 992, {true, 480, 512, 0}},  {0, 991, {false, 480, 511, 0}},
      {0, 0, {false, 0, 0, 0}},       {100, 0x7FFFFFFF, {true, 380, 512, 0x7FFFFFFF - 892}},
  };
  for (const Case &c : cases) {
    const dcr::TailSplit s = dcr::split_tail(c.count, 480, 512, c.frames);
    SCOPED_TRACE(testing::Message() << "count " << c.count << " frames " << c.frames);
    EXPECT_EQ(s.done, c.expected.done);
    EXPECT_EQ(s.holdFrames, c.expected.holdFrames);
    EXPECT_EQ(s.rampFrames, c.expected.rampFrames);
    EXPECT_EQ(s.zeroFrames, c.expected.zeroFrames);
  }
}

namespace {

// An active 16-bit instance after a burst of sound, and the filter's own response to the silence
// that follows (what the hold phase must pass unchanged).
struct AfterSound {
  Instance inst;
  std::vector<int32_t> response;
  AfterSound(int channels, uint32_t rate, size_t silentFrames) : inst(channels, rate) {
    std::vector<int32_t> stream = constant(480 * size_t(channels), 20000);
    process(inst, Path::Pcm16, stream);
    stream.resize(stream.size() + silentFrames * size_t(channels), 0);
    const auto all = run_model(Path::Pcm16, stream, channels);
    response.assign(all.end() - long(silentFrames) * channels, all.end());
  }
};

}  // namespace

TEST(Tail, MonoSilentBlockHoldsFadesZeroesAndResets) {
  AfterSound s(1, 48000, 1000);
  const auto out = process(s.inst, Path::Pcm16, constant(1000, 0));
  for (int i = 0; i < 480; ++i) ASSERT_EQ(out[i], s.response[i]) << i;
  for (int k = 0; k < 512; ++k) {
    const int32_t gain = 32767 - 64 * k;  // 32767, 32703, ..., 63
    ASSERT_EQ(out[480 + k], (s.response[480 + k] * gain) >> 15) << k;
  }
  for (int i = 992; i < 1000; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_NE(s.response[999], 0);
  EXPECT_EQ(s.inst.st().idle, 1);
  EXPECT_EQ(s.inst.st().tailCount, 0);
  EXPECT_EQ(s.inst.st().tailGain, 32767);
  EXPECT_EQ(s.inst.st().acc16[0], 0);
  // Idle again: the next silent block is copied through.
  std::vector<int32_t> again(240, 0);
  EXPECT_EQ(process(s.inst, Path::Pcm16, again), again);
}

// The tail is counted in frames from the start of the silent run, whatever the blocks.
TEST(Tail, BlocksOf240GiveTheSameTailAndResetInTheBlockReachingTheEnd) {
  AfterSound whole(1, 48000, 1000), split(1, 48000, 1000);
  const auto expected = process(whole.inst, Path::Pcm16, constant(1000, 0));
  std::vector<int32_t> out;
  for (int block = 0; block < 5; ++block) {
    const auto y = process(split.inst, Path::Pcm16, constant(240, 0));
    out.insert(out.end(), y.begin(), y.end());
    // Frame 992 lies in the fifth block (960..1199).
    EXPECT_EQ(split.inst.st().idle, block == 4 ? 1 : 0) << block;
  }
  out.resize(1000);
  EXPECT_EQ(out, expected);
}

TEST(Tail, StereoFramesShareOneGainAndCountInFrames) {
  AfterSound s(2, 48000, 600);
  const auto out = process(s.inst, Path::Pcm16, constant(1200, 0));  // 2400 bytes, 600 frames
  EXPECT_EQ(s.inst.st().tailCount, 600);
  for (int f = 480; f < 600; ++f) {
    const int32_t gain = 32767 - 64 * (f - 480);
    for (int c = 0; c < 2; ++c)
      ASSERT_EQ(out[2 * f + c], (s.response[2 * f + c] * gain) >> 15) << f << "/" << c;
  }
}

// Sound between two silent runs leaves the tail where it stopped: the next run continues the
// hold, or the fade at the gain reached, and the filter resumes from its unfaded history.
TEST(Tail, InterruptedTailResumesWhereItStopped) {
  for (int32_t firstRun : {300, 600}) {
    SCOPED_TRACE(firstRun);
    AfterSound s(1, 48000, 0);
    process(s.inst, Path::Pcm16, constant(size_t(firstRun), 0));
    const int32_t gain = s.inst.st().tailGain;
    process(s.inst, Path::Pcm16, constant(100, 15000));
    EXPECT_EQ(s.inst.st().tailCount, firstRun);
    EXPECT_EQ(s.inst.st().tailGain, gain);

    const auto before = s.inst.st();
    const auto out = process(s.inst, Path::Pcm16, constant(200, 0));
    // The filter's own response to these zeros, from the history the sound left.
    Model16 m;
    m.y = int16_t(dcr::clamp16(dcr::round_shift32(before.acc16[0], 15)));
    m.xp = before.x1[0];
    const int32_t holdLeft = 480 > firstRun ? 480 - firstRun : 0;
    int32_t g = gain;
    for (int i = 0; i < 200; ++i) {
      const int32_t y = m(0);
      if (i < holdLeft) {
        ASSERT_EQ(out[i], y) << i;
      } else {
        ASSERT_EQ(out[i], (y * g) >> 15) << i;
        g -= 64;
      }
    }
    EXPECT_EQ(s.inst.st().tailCount, firstRun + 200);
  }
}

TEST(Tail, EmptySilentBlockChangesNothing) {
  AfterSound s(1, 48000, 0);
  process(s.inst, Path::Pcm16, constant(100, 0));
  const DCR_State before = s.inst.st();
  uint32_t in = 0, out = 0;
  int16_t dummy = 0;
  EXPECT_EQ(DCR_Process(s.inst.h, &dummy, &in, &dummy, &out), 0);
  EXPECT_EQ(memcmp(&before, s.inst.h, sizeof before), 0);
}

TEST(Tail, FallbackRowHolds80AndFades128) {
  AfterSound s(1, 8000, 300);
  const auto out = process(s.inst, Path::Pcm16, constant(300, 0));
  for (int i = 0; i < 80; ++i) ASSERT_EQ(out[i], s.response[i]) << i;
  for (int k = 0; k < 128; ++k) ASSERT_EQ(out[80 + k], (s.response[80 + k] * (32767 - 256 * k)) >> 15) << k;
  for (int i = 208; i < 300; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(s.inst.st().idle, 1);
}

// The fade's arithmetic at its extremes, on a record placed at the start of the fade.
TEST(Tail, FadeArithmetic) {
  struct Case16 {
    int16_t sample;
    int32_t gain;
    int16_t expected;
  };
  // The arithmetic shift rounds towards minus infinity.
  const Case16 cases16[] = {{-200, 127, -1}, {-200, 63, -1}, {200, 63, 0}, {32767, 32767, 32766},
                            {-32768, 32767, -32767}};
  for (const Case16 &c : cases16) {
    Instance inst(1, 48000);
    inst.st().tailCount = 480;
    inst.st().tailGain = c.gain;
    int16_t v = c.sample;
    dcr::apply_tail16(inst.h, &v, 1);
    EXPECT_EQ(v, c.expected) << c.sample << " at " << c.gain;
  }
  struct Case32 {
    int32_t sample;
    int32_t expected;
  };
  // ((sample * 32767) >> 16) * 2: the low bit of a faded 32-bit sample is always 0.
  const Case32 cases32[] = {{INT32_MAX, 2147418110}, {INT32_MIN, -2147418112}, {-1, -2}, {1, 0}};
  for (const Case32 &c : cases32) {
    Instance inst(2, 48000);
    inst.st().tailCount = 480;
    int32_t v[2] = {c.sample, c.sample};
    dcr::apply_tail32(inst.h, v, 1);
    EXPECT_EQ(v[0], c.expected) << c.sample;
    EXPECT_EQ(v[1], c.expected) << c.sample;
    EXPECT_EQ(inst.st().tailGain, 32767 - 64);
  }
}

// The 32-bit formats count samples within -65536..65535 as silence: after sound, such a block is
// filtered and goes through the tail instead of being copied.
TEST(Tail, NearSilenceAfterSoundEntersTheTailIn32BitPaths) {
  for (Path p : {Path::FirstOrder32, Path::HighPrecision}) {
    SCOPED_TRACE(path_name(p));
    const uint32_t rate = path_rate(p);
    const int32_t hold = DC_Removal_Hold_Sample_Count_Table[p == Path::HighPrecision ? 1 : 2];
    const int32_t ramp = DC_Removal_Ramp_Sample_Count_Table[p == Path::HighPrecision ? 1 : 2];
    Instance inst(1, rate);
    std::vector<int32_t> stream = constant(480, 1 << 24);
    process(inst, p, stream);
    std::vector<int32_t> quiet(size_t(hold + ramp) + 10);
    for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = (i % 2) ? 65535 : -65536;
    const auto out = process(inst, p, quiet);
    stream.insert(stream.end(), quiet.begin(), quiet.end());
    const auto filtered = run_model(p, stream, 1);
    for (int32_t i = 0; i < hold; ++i) ASSERT_EQ(out[size_t(i)], filtered[480 + size_t(i)]) << i;
    for (size_t i = size_t(hold + ramp); i < quiet.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    for (size_t i = size_t(hold); i < size_t(hold + ramp); ++i) ASSERT_EQ(out[i] & 1, 0) << i;
    EXPECT_EQ(inst.st().idle, 1);
    // Idle: the same near-silence now passes through exactly as it came.
    EXPECT_EQ(process(inst, p, quiet), quiet);
  }
}

// Every faded sample equals its per-sample form, whatever fades it (the vector fade takes whole
// registers while the gains stay within -32767..32767, the per-sample form the rest and records
// with gains outside): 16-bit low16((s * g) >> 15), 32-bit ((s * g) >> 16) * 2, g the low 16 bits
// of the record's gain falling by the row's step each frame.
TEST(Tail, EveryFadedSampleEqualsItsPerSampleForm) {
  std::mt19937 rng(17);
  const int32_t gains[] = {32767, 32767 - 64 * 100, 64, -1, 0, -32767, -32768, -32768 + 64 * 9, -32768 + 256 * 9, 40000, INT32_MIN + 5};
  for (int channels : {1, 2}) {
    for (int32_t frames = 0; frames < 70; ++frames) {
      for (int32_t gain0 : gains) {
        SCOPED_TRACE(testing::Message() << "channels " << channels << " frames " << frames << " gain " << gain0);
        const uint32_t rate = rng() % 2 ? 48000 : 8000;  // steps -64 and -256
        const int32_t step = DC_Removal_Gain_Step_Table[rate == 48000 ? 2 : 10];
        const int32_t hold = DC_Removal_Hold_Sample_Count_Table[rate == 48000 ? 2 : 10];
        const size_t n = size_t(frames) * size_t(channels);
        std::vector<int16_t> s16(n);
        std::vector<int32_t> s32(n);
        // The gain as the record's int32 falls, then its low 16 bits (wrapping on purpose).
        auto gain_of = [&](int32_t f) { return dcr::low16(int32_t(uint32_t(gain0) + uint32_t(f) * uint32_t(step))); };
        for (size_t i = 0; i < n; ++i) {
          s16[i] = i % 5 == 0 ? int16_t(i % 2 ? INT16_MIN : INT16_MAX) : int16_t(rng());
          s32[i] = i % 5 == 0 ? (i % 2 ? INT32_MIN : INT32_MAX) : int32_t(rng());
          if (gain_of(int32_t(i) / channels) == INT16_MIN) {  // the one product a doubling multiply saturates
            s16[i] = INT16_MIN;
            s32[i] = INT32_MIN;
          }
        }
        std::vector<int16_t> f16(s16);
        std::vector<int32_t> f32(s32);
        Instance a(channels, rate), b(channels, rate);
        for (Instance *inst : {&a, &b}) {
          inst->st().idle = 0;
          inst->st().tailCount = hold;  // at the start of the fade
          inst->st().tailGain = gain0;
        }
        dcr::apply_tail16(a.h, f16.data(), frames);
        dcr::apply_tail32(b.h, f32.data(), frames);
        for (int32_t f = 0; f < frames; ++f) {
          const int16_t g = gain_of(f);
          for (int c = 0; c < channels; ++c) {
            const size_t i = size_t(f) * size_t(channels) + size_t(c);
            ASSERT_EQ(f16[i], dcr::low16((int32_t(s16[i]) * g) >> 15)) << f;
            ASSERT_EQ(f32[i], int32_t(uint32_t(int32_t((int64_t(s32[i]) * g) >> 16)) << 1)) << f;
          }
        }
      }
    }
  }
}

// The reset at the end of a tail keeps what the caller configured: after it the record is the one
// a fresh open with the same channels, rate and `reserved` gives, byte for byte, whether those
// came from DCR_Open or from DCR_ReConfig.
TEST(Tail, ResetAtTheEndKeepsTheConfigurationIncludingReserved) {
  std::mt19937 rng(23);
  for (Path p : {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision}) {
    for (int channels : {1, 2}) {
      for (int32_t reserved : {-7, 0x5EED1234, INT32_MIN, INT32_MAX}) {
        for (bool reconfigured : {false, true}) {
          SCOPED_TRACE(testing::Message() << path_name(p) << " channels " << channels << " reserved "
                                          << reserved << (reconfigured ? " (reconfigured)" : ""));
          const uint32_t rate = path_rate(p);
          Instance inst(reconfigured ? 2 : channels, reconfigured ? 8000 : rate, reconfigured ? 0 : reserved);
          if (reconfigured) {
            ASSERT_EQ(DCR_ReConfig(inst.h, channels, rate, reserved), inst.h);
          }
          std::vector<int32_t> sound(480 * size_t(channels));
          for (int32_t &v : sound) v = loud_sample(p, rng);
          process(inst, p, sound);
          ASSERT_EQ(inst.st().idle, 0);
          // Silence in 10 ms blocks until the tail has ended (at most 3968 frames).
          int blocks = 0;
          while (inst.st().idle == 0 && blocks < 50) {
            process(inst, p, constant(size_t(rate / 100) * size_t(channels), 0));
            ++blocks;
          }
          ASSERT_EQ(inst.st().idle, 1);
          EXPECT_EQ(inst.st().reserved, reserved);
          Instance fresh(channels, rate, reserved);
          EXPECT_TRUE(inst.same_record(fresh));
        }
      }
    }
  }
}
