// SPDX-License-Identifier: Apache-2.0
// libdcr_effect.so driven as the platform's audio server drives it, byte-compared against the
// library's own calls through the same conversions: formats x channel layouts x periods x rates,
// in place and with separate buffers, WRITE and ACCUMULATE; and the stream's life around it
// (repeated and changed configurations, RESET, DISABLE and ENABLE mid-stream, odd process calls).
#include <errno.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "server.h"
#ifdef DCR_EFFECT_COUNT_ALLOCATIONS
#include "count_allocations.h"
#endif

namespace {

using dcr_android_test::Reference;
using dcr_android_test::sample_bytes;
using dcr_android_test::Server;
using dcr_android_test::signal;

struct Layout {
  const char *name;
  uint32_t mask;
  int channels;
};
const Layout kLayouts[] = {{"mono", AUDIO_CHANNEL_OUT_MONO, 1},
                           {"stereo", AUDIO_CHANNEL_OUT_STEREO, 2},
                           {"5_1", AUDIO_CHANNEL_OUT_5POINT1, 6},
                           {"index4", AUDIO_CHANNEL_INDEX_MASK(4), 4}};
const uint8_t kFormats[] = {AUDIO_FORMAT_PCM_16_BIT, AUDIO_FORMAT_PCM_FLOAT, AUDIO_FORMAT_PCM_32_BIT,
                            AUDIO_FORMAT_PCM_8_24_BIT};
const char *format_name(uint8_t f) {
  switch (f) {
    case AUDIO_FORMAT_PCM_16_BIT: return "pcm16";
    case AUDIO_FORMAT_PCM_32_BIT: return "pcm32";
    case AUDIO_FORMAT_PCM_8_24_BIT: return "q8_23";
    default: return "float";
  }
}
const size_t kPeriods[] = {1, 192, 240, 480, 4096};
const uint32_t kRates[] = {16000, 44100, 48000, 96000};

// Saturating sum in the client format, for ACCUMULATE.
void accumulate(uint8_t format, unsigned char *into, const unsigned char *add, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    if (format == AUDIO_FORMAT_PCM_16_BIT) {
      int16_t a, b;
      memcpy(&a, into + 2 * i, 2);
      memcpy(&b, add + 2 * i, 2);
      const int16_t s = int16_t(std::clamp(int32_t(a) + int32_t(b), int32_t(INT16_MIN), int32_t(INT16_MAX)));
      memcpy(into + 2 * i, &s, 2);
    } else if (format == AUDIO_FORMAT_PCM_FLOAT) {
      float a, b;
      memcpy(&a, into + 4 * i, 4);
      memcpy(&b, add + 4 * i, 4);
      a += b;
      memcpy(into + 4 * i, &a, 4);
    } else {
      int32_t a, b;
      memcpy(&a, into + 4 * i, 4);
      memcpy(&b, add + 4 * i, 4);
      const int32_t s = int32_t(std::clamp(int64_t(a) + int64_t(b), int64_t(INT32_MIN), int64_t(INT32_MAX)));
      memcpy(into + 4 * i, &s, 4);
    }
  }
}

// How the server's buffers are used: the effect in place, or reading one buffer and writing or
// adding into another.
enum class Buffers { InPlace, Separate, Accumulate };

using Case = std::tuple<uint8_t, Layout, size_t, uint32_t>;
class Matrix : public testing::TestWithParam<Case> {};

TEST_P(Matrix, ProcessEqualsTheLibraryThroughTheSameConversions) {
  const auto [format, layout, period, rate] = GetParam();
  const int ch = layout.channels;
  // Sound, silence long enough for the silence tail to end (hold 10 ms, fade), sound again; in
  // whole periods.
  const size_t sound = rate / 20, silence = rate / 25;
  std::vector<unsigned char> in = signal(format, ch, rate, sound, silence);
  const size_t frameBytes = size_t(ch) * sample_bytes(format);
  const size_t frames = (in.size() / frameBytes + period - 1) / period * period;
  in.resize(frames * frameBytes, 0);
  // The buffer use and the path follow the case, so that each combination meets each.
  const size_t index = period + rate + size_t(ch) + format;
  const Buffers use = Buffers(index % 3);
  const bool path16 = format == AUDIO_FORMAT_PCM_16_BIT && (index / 3) % 2 == 1;

  Server server(index % 2 ? dcr_android_test::kPreProcessing : dcr_android_test::kInsert);
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(server.status(EFFECT_CMD_INIT), 0);
  std::vector<unsigned char> work(period * frameBytes), out(period * frameBytes);
  void *const inBuf = work.data();
  void *const outBuf = use == Buffers::InPlace ? work.data() : out.data();
  const uint8_t access = use == Buffers::Accumulate ? EFFECT_BUFFER_ACCESS_ACCUMULATE : EFFECT_BUFFER_ACCESS_WRITE;
  if (path16) {
    ASSERT_EQ(server.set_param(DCR_EFFECT_PARAM_PATH, "16"), 0);
  }
  // Float first; 16-bit after a refusal, as the server falls back.
  int32_t r = server.join(AUDIO_FORMAT_PCM_FLOAT, layout.mask, rate, period, inBuf, outBuf, access);
  if (format != AUDIO_FORMAT_PCM_FLOAT) {
    ASSERT_EQ(r, path16 ? -EINVAL : 0);
    r = server.join(format, layout.mask, rate, period, inBuf, outBuf, access);
  }
  ASSERT_EQ(r, 0);
  uint32_t device = 2;
  ASSERT_EQ(server.status(EFFECT_CMD_SET_DEVICE, 4, &device), 0);
  ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);

  Reference ref(format, ch, rate, path16 ? dcr_host::Path::Pcm16 : dcr_host::Path::Auto);
  ASSERT_TRUE(ref.ok());
  std::vector<unsigned char> want(period * frameBytes), got(frames * frameBytes), expect(frames * frameBytes);
  for (size_t f = 0; f < frames; f += period) {
    const unsigned char *block = in.data() + f * frameBytes;
    memcpy(work.data(), block, period * frameBytes);
    // What the output holds before an ACCUMULATE: another effect's samples, loud enough to saturate.
    if (use == Buffers::Accumulate) memcpy(out.data(), in.data() + (frames - f - period) * frameBytes, period * frameBytes);
    std::vector<unsigned char> before(out);
    ASSERT_EQ(server.process(inBuf, outBuf, period), 0) << "at frame " << f;
    memcpy(got.data() + f * frameBytes, outBuf, period * frameBytes);
    ref.block(block, want.data(), period);
    if (use == Buffers::Accumulate) accumulate(format, want.data(), before.data(), period * size_t(ch));
    memcpy(expect.data() + f * frameBytes, want.data(), period * frameBytes);
    if (use == Buffers::Separate) {
      ASSERT_EQ(memcmp(work.data(), block, period * frameBytes), 0) << "input written";
    }
  }
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], expect[i]) << "byte " << i << " (frame " << i / frameBytes << ")";
  EXPECT_EQ(server.get_param(DCR_EFFECT_PARAM_CALL),
            ref.call() == dcr_host::Call::Pcm16          ? "DCR_Process"
            : ref.call() == dcr_host::Call::FirstOrder32 ? "DCR_Process_24"
                                                         : "DCR_Process_24_High_Precision");

  // Off: process goes on until -ENODATA, within the fade of about 10 ms (at most 1.5 times that).
  ASSERT_EQ(server.status(EFFECT_CMD_DISABLE), 0);
  size_t calls = 0;
  while (calls < rate && server.process(inBuf, outBuf, period) == 0) ++calls;
  EXPECT_LE(calls * period, rate / 100 * 3 / 2 + period);
  EXPECT_EQ(server.process(inBuf, outBuf, period), -ENODATA);
}

INSTANTIATE_TEST_SUITE_P(Effect, Matrix,
                         testing::Combine(testing::ValuesIn(kFormats), testing::ValuesIn(kLayouts),
                                          testing::ValuesIn(kPeriods), testing::ValuesIn(kRates)),
                         [](const testing::TestParamInfo<Case> &info) {
                           return std::string(format_name(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).name + "_" + std::to_string(std::get<2>(info.param)) +
                                  "_" + std::to_string(std::get<3>(info.param));
                         });

// A stereo float stream at 48000 Hz, 480-frame periods, for the stream's life.
struct Stream : testing::Test {
  static constexpr size_t kPeriod = 480;
  static constexpr uint32_t kRate = 48000;
  Server server;
  std::vector<float> in = as_floats(signal(AUDIO_FORMAT_PCM_FLOAT, 2, kRate, 9600, 4800));
  std::vector<float> buf = std::vector<float>(kPeriod * 2);

  static std::vector<float> as_floats(const std::vector<unsigned char> &b) {
    std::vector<float> f(b.size() / 4);
    memcpy(f.data(), b.data(), b.size());
    return f;
  }
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(server.status(EFFECT_CMD_INIT), 0);
    ASSERT_EQ(server.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, kRate, kPeriod, buf.data(), buf.data()), 0);
    ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);
  }
  // Period p of the input through the effect in place.
  std::vector<float> run(size_t p, size_t frames = kPeriod) {
    std::vector<float> b(in.begin() + long(p * kPeriod * 2), in.begin() + long((p * kPeriod + frames) * 2));
    EXPECT_EQ(server.process(b.data(), b.data(), frames), 0);
    return b;
  }
  std::vector<float> reference(Reference &ref, size_t p, size_t frames = kPeriod) {
    std::vector<float> b(frames * 2);
    ref.block(in.data() + p * kPeriod * 2, b.data(), frames);
    return b;
  }
};

TEST_F(Stream, RepeatedSetConfigKeepsTheHistoryAndANewRateStartsOver) {
  Reference ref(AUDIO_FORMAT_PCM_FLOAT, 2, kRate, dcr_host::Path::Auto);
  for (size_t p = 0; p < 4; ++p) ASSERT_EQ(run(p), reference(ref, p));
  // The chain changed: the same format, rate and channels again (other buffers, ACCUMULATE).
  ASSERT_EQ(server.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, kRate, kPeriod, buf.data(), buf.data()), 0);
  ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);  // again: no restart either
  for (size_t p = 4; p < 8; ++p) ASSERT_EQ(run(p), reference(ref, p)) << p;
  // 32-bit samples on the same call keep it too.
  ASSERT_EQ(server.join(AUDIO_FORMAT_PCM_32_BIT, AUDIO_CHANNEL_OUT_STEREO, kRate, kPeriod, buf.data(), buf.data()), 0);
  {
    std::vector<int32_t> w(kPeriod * 2);
    for (size_t i = 0; i < w.size(); ++i) w[i] = dcr_host::word_of_float(double(in[8 * kPeriod * 2 + i]));
    std::vector<float> viaFloat = reference(ref, 8);  // the continuing history, in float
    ASSERT_EQ(server.process(w.data(), w.data(), kPeriod), 0);
    for (size_t i = 0; i < w.size(); ++i) ASSERT_EQ(dcr_host::float_of_word(w[i]), viaFloat[i]) << i;
  }
  // A new rate: the filter starts over.
  ASSERT_EQ(server.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, 44100, kPeriod, buf.data(), buf.data()), 0);
  Reference fresh(AUDIO_FORMAT_PCM_FLOAT, 2, 44100, dcr_host::Path::Auto);
  for (size_t p = 9; p < 12; ++p) ASSERT_EQ(run(p), reference(fresh, p)) << p;
  // A new channel count too.
  ASSERT_EQ(server.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_MONO, 44100, kPeriod, buf.data(), buf.data()), 0);
  Reference mono(AUDIO_FORMAT_PCM_FLOAT, 1, 44100, dcr_host::Path::Auto);
  std::vector<float> b(in.begin(), in.begin() + kPeriod), want(kPeriod);
  mono.block(b.data(), want.data(), kPeriod);
  ASSERT_EQ(server.process(b.data(), b.data(), kPeriod), 0);
  EXPECT_EQ(b, want);
}

TEST_F(Stream, ResetClearsTheHistoryAndARefusedConfigurationChangesNothing) {
  Reference ref(AUDIO_FORMAT_PCM_FLOAT, 2, kRate, dcr_host::Path::Auto);
  for (size_t p = 0; p < 3; ++p) ASSERT_EQ(run(p), reference(ref, p));
  effect_config_t bad = Server::config(AUDIO_FORMAT_PCM_24_BIT_PACKED, AUDIO_CHANNEL_OUT_STEREO, kRate, kPeriod,
                                       buf.data(), buf.data());
  EXPECT_EQ(server.set_config(bad), -EINVAL);
  ASSERT_EQ(run(3), reference(ref, 3));
  ASSERT_EQ(server.command(EFFECT_CMD_RESET, 0, nullptr, nullptr, nullptr), 0);
  ref.restart(kRate);
  for (size_t p = 4; p < 6; ++p) ASSERT_EQ(run(p), reference(ref, p));
}

TEST_F(Stream, SettingAPathThatChangesTheCallStartsOverAndOneThatKeepsItDoesNot) {
  Reference ref(AUDIO_FORMAT_PCM_FLOAT, 2, kRate, dcr_host::Path::Auto);
  ASSERT_EQ(run(0), reference(ref, 0));
  ASSERT_EQ(server.set_param(DCR_EFFECT_PARAM_PATH, "first-order"), 0);  // the call auto takes at 48000 Hz
  ASSERT_EQ(run(1), reference(ref, 1));
  EXPECT_EQ(server.set_param(DCR_EFFECT_PARAM_PATH, "16"), -EINVAL);  // not for float
  EXPECT_EQ(server.get_param(DCR_EFFECT_PARAM_PATH), "first-order");
  ASSERT_EQ(server.set_param(DCR_EFFECT_PARAM_PATH, "high-precision"), 0);
  EXPECT_EQ(server.get_param(DCR_EFFECT_PARAM_CALL), "DCR_Process_24_High_Precision");
  Reference high(AUDIO_FORMAT_PCM_FLOAT, 2, kRate, dcr_host::Path::HighPrecision);
  for (size_t p = 2; p < 4; ++p) ASSERT_EQ(run(p), reference(high, p));
}

TEST_F(Stream, ACallLongerThanThePeriodRunsAsPeriodsAndAnyShorterOneAsOneCall) {
  Reference ref(AUDIO_FORMAT_PCM_FLOAT, 2, kRate, dcr_host::Path::Auto);
  // 3.5 periods in one call: library calls of 480, 480, 480 and 240 frames.
  std::vector<float> b(in.begin(), in.begin() + long(kPeriod * 7));
  ASSERT_EQ(server.process(b.data(), b.data(), kPeriod * 7 / 2), 0);
  std::vector<float> want(kPeriod * 7);
  for (size_t p = 0; p < 4; ++p) {
    const size_t n = p < 3 ? kPeriod : kPeriod / 2;
    ref.block(in.data() + p * kPeriod * 2, want.data() + p * kPeriod * 2, n);
  }
  EXPECT_EQ(b, want);
  // Odd short calls, and none.
  size_t at = kPeriod * 7 / 2;
  for (size_t n : {size_t(1), size_t(17), size_t(0), size_t(479)}) {
    std::vector<float> x(in.begin() + long(at * 2), in.begin() + long((at + n) * 2)), w(n * 2);
    ASSERT_EQ(server.process(x.data(), x.data(), n), 0);
    ref.block(in.data() + at * 2, w.data(), n);
    EXPECT_EQ(x, w) << n;
    at += n;
  }
}

// The smallest click on DISABLE: the filtered samples fade into the input over 512 frames at
// 48000 Hz (10.7 ms), a step of at most 1/512 of the offset per frame where switching off at once
// steps by the whole
// offset; then the input itself and -ENODATA. ENABLE from off starts the filter over, which
// passes its first sample all but unchanged: the output continues the unfiltered input.
TEST_F(Stream, DisableFadesIntoTheInputAndEnableContinuesIt) {
  // Below 2^-8, where a float does not survive the trip through the library's words unchanged,
  // so that "the input itself" is seen.
  const float dc = 0x1.89374ep-9f;
  ASSERT_NE(dcr_host::float_of_word(dcr_host::word_of_float(double(dc))), dc);
  const float tolerance = 1e-9f;
  std::vector<float> b(kPeriod * 2);
  for (int p = 0; p < 100; ++p) {  // 1 s: the filter has settled
    std::fill(b.begin(), b.end(), dc);
    ASSERT_EQ(server.process(b.data(), b.data(), kPeriod), 0);
  }
  const float settled = b.back();
  EXPECT_LT(fabsf(settled), 0.01f * dc);
  ASSERT_EQ(server.status(EFFECT_CMD_DISABLE), 0);
  std::vector<float> out;
  int calls = 0;
  for (; calls < 10; ++calls) {
    std::fill(b.begin(), b.end(), dc);
    const int32_t r = server.process(b.data(), b.data(), kPeriod);
    if (r == -ENODATA) break;
    ASSERT_EQ(r, 0);
    for (size_t i = 0; i < b.size(); i += 2) out.push_back(b[i]);
  }
  EXPECT_EQ(calls, 2);  // 512 frames: the fade ends in the second period
  float step = fabsf(out[0] - settled);
  for (size_t i = 1; i < out.size(); ++i) step = std::max(step, fabsf(out[i] - out[i - 1]));
  EXPECT_LE(step, dc / 512 + tolerance);
  // The fade's last step is 1/512 of the offset; then the input itself, bit for bit.
  EXPECT_NEAR(out[510], dc - (dc - settled) / 512, tolerance);
  for (size_t i = 511; i < out.size(); ++i) ASSERT_EQ(out[i], dc) << "frame " << i;
  // On again: no step from the unfiltered input.
  ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);
  std::fill(b.begin(), b.end(), dc);
  ASSERT_EQ(server.process(b.data(), b.data(), kPeriod), 0);
  EXPECT_LE(fabsf(b[0] - dc), dc / 512);  // less than one step of the fade
  EXPECT_LT(b.back(), dc);
  // A DISABLE and an ENABLE within the fade: it turns back, without a step, and stays on.
  for (int p = 0; p < 100; ++p) {
    std::fill(b.begin(), b.end(), dc);
    ASSERT_EQ(server.process(b.data(), b.data(), kPeriod), 0);
  }
  ASSERT_EQ(server.status(EFFECT_CMD_DISABLE), 0);
  std::fill(b.begin(), b.end(), dc);
  ASSERT_EQ(server.process(b.data(), b.data(), 100), 0);
  const float mid = b[198];
  ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);
  std::fill(b.begin(), b.end(), dc);
  ASSERT_EQ(server.process(b.data(), b.data(), kPeriod), 0);
  EXPECT_LE(fabsf(b[0] - mid), dc / 512 + tolerance);
  EXPECT_LT(fabsf(b.back()), 0.01f * dc);
  EXPECT_EQ(server.process(b.data(), b.data(), kPeriod), 0);
}

// A fade turned back by ENABLE ends on the filtered output itself: from the frame the fade is
// whole again, the output equals, bit for bit, an effect that was never switched off.
TEST_F(Stream, ATurnedBackFadeEndsOnTheFilteredOutputItself) {
  Server twin;
  std::vector<float> twinBuf(kPeriod * 2);
  ASSERT_TRUE(twin.ok());
  ASSERT_EQ(twin.status(EFFECT_CMD_INIT), 0);
  ASSERT_EQ(twin.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, kRate, kPeriod, twinBuf.data(), twinBuf.data()), 0);
  ASSERT_EQ(twin.status(EFFECT_CMD_ENABLE), 0);
  const float dc = 0.25f;
  std::vector<float> a(kPeriod * 2), b(kPeriod * 2);
  auto both = [&](size_t frames) {
    std::fill(a.begin(), a.end(), dc);
    std::fill(b.begin(), b.end(), dc);
    ASSERT_EQ(server.process(a.data(), a.data(), frames), 0);
    ASSERT_EQ(twin.process(b.data(), b.data(), frames), 0);
  };
  for (int p = 0; p < 100; ++p) both(kPeriod);  // settled
  ASSERT_EQ(server.status(EFFECT_CMD_DISABLE), 0);
  both(100);  // 100 frames into the fade out
  ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);
  both(kPeriod);  // 100 frames back up, then the filter alone
  EXPECT_NE(a[0], b[0]) << "the fade must show";
  for (size_t i = 100 * 2; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i / 2;
  both(kPeriod);
  EXPECT_EQ(a, b);
}

// The fade lasts the power of two of frames nearest 10 ms, the lower one on a tie (38400 Hz: 384
// frames, as near 256 as 512), 1 frame below 100 Hz: counted as the frames DISABLE leaves to
// process, one call a frame.
TEST(Fade, LastsThePowerOfTwoNearestTenMilliseconds) {
  struct Case {
    uint32_t rate, frames;
  } const cases[] = {{48000, 512}, {44100, 512}, {38400, 256}, {38500, 512}, {38300, 256}, {16000, 128},
                     {24000, 256}, {96000, 1024}, {8000, 64}, {99, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    Server server;
    std::vector<float> b(2);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(server.status(EFFECT_CMD_INIT), 0);
    ASSERT_EQ(server.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, c.rate, 1, b.data(), b.data()), 0);
    ASSERT_EQ(server.status(EFFECT_CMD_ENABLE), 0);
    b.assign(2, 0.25f);
    ASSERT_EQ(server.process(b.data(), b.data(), 1), 0);
    ASSERT_EQ(server.status(EFFECT_CMD_DISABLE), 0);
    uint32_t frames = 0;
    int32_t r;
    while (b.assign(2, 0.25f), (r = server.process(b.data(), b.data(), 1)) == 0 && frames <= 4096) ++frames;
    EXPECT_EQ(r, -ENODATA);
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(Stream, ProcessRefusesBuffersThatDoNotFit) {
  std::vector<float> b(kPeriod * 4);
  audio_buffer_t i{}, o{};
  i.frameCount = o.frameCount = kPeriod;
  i.raw = b.data();
  o.raw = b.data() + 2 * kPeriod;
  const effect_handle_t h = server.handle();
  EXPECT_EQ((*h)->process(h, &i, nullptr), -EINVAL);
  EXPECT_EQ((*h)->process(h, nullptr, &o), -EINVAL);
  EXPECT_EQ((*h)->process(nullptr, &i, &o), -EINVAL);
  o.frameCount = kPeriod - 1;
  EXPECT_EQ((*h)->process(h, &i, &o), -EINVAL);  // unequal frame counts
  o.frameCount = kPeriod;
  o.raw = b.data() + 1;  // overlapping, not in place
  EXPECT_EQ((*h)->process(h, &i, &o), -EINVAL);
  o.raw = reinterpret_cast<unsigned char *>(b.data() + 2 * kPeriod) + 2;  // misaligned
  EXPECT_EQ((*h)->process(h, &i, &o), -EINVAL);
  o.raw = nullptr;
  EXPECT_EQ((*h)->process(h, &i, &o), -EINVAL);
  i.frameCount = o.frameCount = SIZE_MAX / 2;
  o.raw = b.data();
  EXPECT_EQ((*h)->process(h, &i, &o), -EINVAL);
}

TEST(EffectStates, ProcessIsNoDataUntilEnabledAndRefusedUntilConfigured) {
  Server s;
  ASSERT_TRUE(s.ok());
  std::vector<float> b(96);
  EXPECT_EQ(s.process(b.data(), b.data(), 48), -ENODATA);
  ASSERT_EQ(s.status(EFFECT_CMD_ENABLE), 0);
  EXPECT_EQ(s.process(b.data(), b.data(), 48), -EINVAL);  // no configuration yet
  ASSERT_EQ(s.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, 48000, 48, b.data(), b.data()), 0);
  EXPECT_EQ(s.process(b.data(), b.data(), 48), 0);
  ASSERT_EQ(s.status(EFFECT_CMD_INIT), 0);  // back to off
  EXPECT_EQ(s.process(b.data(), b.data(), 48), -ENODATA);
}

#ifdef DCR_EFFECT_COUNT_ALLOCATIONS
// process allocates nothing: every format, 8 channels, accumulate, periods beyond the announced
// one, a fade out and back.
TEST(EffectRealTime, ProcessAllocatesNothing) {
  for (uint8_t format : kFormats) {
    Server s;
    ASSERT_TRUE(s.ok());
    const size_t period = 256;
    std::vector<unsigned char> in = signal(format, 8, 96000, 2048, 2048);
    std::vector<unsigned char> out(in.size());
    ASSERT_EQ(s.join(format, AUDIO_CHANNEL_INDEX_MASK(8), 96000, period, in.data(), out.data(),
                     EFFECT_BUFFER_ACCESS_ACCUMULATE),
              0);
    ASSERT_EQ(s.status(EFFECT_CMD_ENABLE), 0);
    const size_t frameBytes = 8 * sample_bytes(format);
    const size_t frames = in.size() / frameBytes;
    g_allocator_calls = 0;
    g_counting = true;
    for (size_t f = 0, k = 0; f < frames; ++k) {
      const size_t n = std::min(frames - f, k % 3 == 0 ? period * 3 : period);
      if (k == 5) s.status(EFFECT_CMD_DISABLE);
      if (k == 6) s.status(EFFECT_CMD_ENABLE);
      EXPECT_EQ(s.process(in.data() + f * frameBytes, out.data() + f * frameBytes, n), 0);
      f += n;
    }
    g_counting = false;
    EXPECT_EQ(g_allocator_calls, 0) << format_name(format);
  }
}
#endif

}  // namespace
