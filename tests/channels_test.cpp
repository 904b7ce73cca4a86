// SPDX-License-Identifier: Apache-2.0
// The hosts' N-channel runner (host/channels.h): every channel of a 3..8-channel stream equals a
// mono run of the library over the same blocks, interleaved (in place and not) and held apart;
// mono and stereo equal one instance; on every entry point. Each channel goes in and out of sound
// at its own times, so that each one's silence tail and idle bypass run at other blocks than its
// neighbours'.
#include "channels.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <vector>

#include "dcr.h"

using dcr_host::Call;
using dcr_host::Channels;

namespace {

uint32_t rate_of(Call call) { return call == Call::HighPrecision32 ? 96000 : 48000; }
const char *call_name(Call call) {
  return call == Call::Pcm16 ? "Pcm16" : call == Call::FirstOrder32 ? "FirstOrder32" : "HighPrecision32";
}

// Block lengths in frames, cycled: single frames, odd lengths, an empty block, long ones.
const size_t kBlocks[] = {480, 1, 17, 0, 1000, 64, 3, 2048, 333};

// Channel c of a stream: stretches of sound on a DC offset of its own and stretches of silence,
// each channel with its own stretch lengths, so that their tails end in different blocks. 32-bit
// silence is small nonzero words (the library's silence threshold), 16-bit silence is zero.
template <class T>
std::vector<T> stream(int channels, size_t frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<T> s(frames * size_t(channels));
  for (int c = 0; c < channels; ++c) {
    const size_t stretch = 1300 + 700 * size_t(c);
    const double dc = (c % 2 ? -0.2 : 0.3) + 0.05 * c;
    for (size_t i = 0; i < frames; ++i) {
      const bool sound = (i / stretch + size_t(c)) % 2 == 0;
      double x = 0;
      if (sound) x = dc + 0.4 * (double(rng() % 2001) / 1000.0 - 1.0);
      T v;
      if (sizeof(T) == 2) {
        v = T(int32_t(x * 32767.0));
      } else {
        v = sound ? T(int32_t(x * 2147483000.0)) : T(int32_t(rng() % 131072) - 65536);
      }
      s[i * size_t(channels) + size_t(c)] = v;
    }
  }
  return s;
}

// What the library gives a plain run: the frames of `src` (of `width` channels, `channels` of them
// taken from `first` on) through one instance of `channels` channels over the same blocks.
template <class T>
std::vector<T> reference(Call call, const std::vector<T> &src, int width, int first, int channels) {
  alignas(DCR_INSTANCE_ALIGN) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, channels, rate_of(call), 0);
  const size_t frames = src.size() / size_t(width);
  std::vector<T> in(frames * size_t(channels)), out(in.size());
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) in[i * size_t(channels) + size_t(c)] = src[i * size_t(width) + size_t(first + c)];
  size_t at = 0;
  for (size_t b = 0; at < frames; ++b) {
    const size_t n = std::min(kBlocks[b % (sizeof kBlocks / sizeof kBlocks[0])], frames - at);
    uint32_t have = uint32_t(n * size_t(channels) * sizeof(T)), room = have;
    const T *p = in.data() + at * size_t(channels);
    T *q = out.data() + at * size_t(channels);
    int32_t done;
    if (call == Call::Pcm16) {
      done = DCR_Process(h, reinterpret_cast<const int16_t *>(p), &have, reinterpret_cast<int16_t *>(q), &room);
    } else if (call == Call::FirstOrder32) {
      done = DCR_Process_24(h, reinterpret_cast<const int32_t *>(p), &have, reinterpret_cast<int32_t *>(q), &room);
    } else {
      done = DCR_Process_24_High_Precision(h, reinterpret_cast<const int32_t *>(p), &have,
                                           reinterpret_cast<int32_t *>(q), &room);
    }
    EXPECT_EQ(size_t(done), n * size_t(channels) * sizeof(T));
    at += n;
  }
  return out;
}

template <class T>
void check(Call call, int channels, bool inPlace) {
  SCOPED_TRACE(testing::Message() << call_name(call) << ", " << channels << " channels, "
                                  << (inPlace ? "in place" : "separate buffers"));
  const size_t frames = 12000;
  const size_t width = size_t(channels);
  const std::vector<T> src = stream<T>(channels, frames, 1234u + uint32_t(channels));

  Channels ch;
  ASSERT_TRUE(ch.open(channels, rate_of(call)));
  EXPECT_EQ(ch.channels(), channels);
  const size_t longest = 2048;
  // Exactly the bytes asked for, so that a sanitizer sees any access beyond them.
  const size_t scratchBytes = Channels::scratch_bytes(channels, longest, call);
  EXPECT_EQ(scratchBytes, channels <= 2 ? 0 : longest * sizeof(T));
  std::vector<T> scratch(scratchBytes / sizeof(T));

  // A guard sample after the output shows the runner writes nothing beyond the block.
  const T guard = T(0x5A5A);
  std::vector<T> in = src, out(src.size() + 1, guard);
  size_t at = 0;
  for (size_t b = 0; at < frames; ++b) {
    const size_t n = std::min(kBlocks[b % (sizeof kBlocks / sizeof kBlocks[0])], frames - at);
    T *p = in.data() + at * width;
    T *q = inPlace ? p : out.data() + at * width;
    ASSERT_TRUE(ch.process(call, p, q, n, scratch.empty() ? nullptr : scratch.data())) << "block at frame " << at;
    at += n;
  }
  const std::vector<T> &got = inPlace ? in : out;
  if (!inPlace) {
    EXPECT_EQ(out.back(), guard);
    EXPECT_EQ(in, src) << "the input was changed";
  }

  if (channels <= 2) {
    const std::vector<T> want = reference(call, src, channels, 0, channels);
    EXPECT_TRUE(memcmp(got.data(), want.data(), want.size() * sizeof(T)) == 0);
    return;
  }
  // The same through process_channel on each channel held apart, the channels taken last to first.
  Channels apart;
  ASSERT_TRUE(apart.open(channels, rate_of(call)));
  std::vector<std::vector<T>> planes(width, std::vector<T>(frames));
  for (int c = channels - 1; c >= 0; --c) {
    for (size_t i = 0; i < frames; ++i) planes[size_t(c)][i] = src[i * width + size_t(c)];
    at = 0;
    for (size_t b = 0; at < frames; ++b) {
      const size_t n = std::min(kBlocks[b % (sizeof kBlocks / sizeof kBlocks[0])], frames - at);
      ASSERT_TRUE(apart.process_channel(call, c, planes[size_t(c)].data() + at, n));
      at += n;
    }
  }
  for (int c = 0; c < channels; ++c) {
    const std::vector<T> want = reference(call, src, channels, c, 1);
    size_t differ = 0, differApart = 0, filtered = 0;
    for (size_t i = 0; i < frames; ++i) {
      differ += got[i * width + size_t(c)] != want[i];
      differApart += planes[size_t(c)][i] != want[i];
      filtered += want[i] != src[i * width + size_t(c)];
    }
    EXPECT_EQ(differ, 0u) << "channel " << c;
    EXPECT_EQ(differApart, 0u) << "channel " << c << " held apart";
    EXPECT_GT(filtered, 0u) << "channel " << c << " passed unfiltered";
  }
}

}  // namespace

TEST(Channels, EachChannelIsAMonoRunAndStereoOneInstance) {
  for (Call call : {Call::Pcm16, Call::FirstOrder32, Call::HighPrecision32})
    for (int channels = 1; channels <= dcr_host::kMaxChannels; ++channels)
      for (bool inPlace : {true, false}) {
        if (call == Call::Pcm16) {
          check<int16_t>(call, channels, inPlace);
        } else {
          check<int32_t>(call, channels, inPlace);
        }
      }
}

TEST(Channels, RefusesCountsBlocksAndPointersItCannotRun) {
  Channels ch;
  int16_t buf[16] = {};
  EXPECT_FALSE(ch.process(Call::Pcm16, buf, buf, 1, nullptr)) << "nothing open";
  for (int n : {0, -1, 9, 64}) {
    EXPECT_FALSE(ch.open(n, 48000)) << n;
    EXPECT_EQ(ch.channels(), 0) << n;
    EXPECT_EQ(Channels::scratch_bytes(n, 100, Call::FirstOrder32), 0u) << n;
  }
  ASSERT_TRUE(ch.open(3, 48000));
  EXPECT_FALSE(ch.open(9, 48000));
  EXPECT_EQ(ch.channels(), 0) << "a refused open leaves nothing open";
  EXPECT_FALSE(ch.process(Call::Pcm16, buf, buf, 1, buf));

  ASSERT_TRUE(ch.open(3, 48000));
  int16_t scratch[4];
  EXPECT_FALSE(ch.process(Call::Pcm16, buf, buf, 1, nullptr));
  EXPECT_FALSE(ch.process(Call::Pcm16, nullptr, buf, 1, scratch));
  EXPECT_FALSE(ch.process(Call::Pcm16, buf, nullptr, 1, scratch));
  EXPECT_TRUE(ch.process(Call::Pcm16, nullptr, nullptr, 0, nullptr)) << "an empty block";
  EXPECT_TRUE(ch.process(Call::Pcm16, buf, buf, 4, scratch));
  // One mono call takes at most DCR_MAX_BLOCK_BYTES: a block past that is refused before any call.
  EXPECT_FALSE(ch.process(Call::FirstOrder32, buf, buf, DCR_MAX_BLOCK_BYTES / 4 + 1, scratch));
  EXPECT_TRUE(ch.process_channel(Call::Pcm16, 2, buf, 4));
  for (int c : {-1, 3}) EXPECT_FALSE(ch.process_channel(Call::Pcm16, c, buf, 4)) << c;
  EXPECT_FALSE(ch.process_channel(Call::Pcm16, 0, nullptr, 4));
  EXPECT_FALSE(ch.process_channel(Call::FirstOrder32, 0, buf, DCR_MAX_BLOCK_BYTES / 4 + 1));
  ASSERT_TRUE(ch.open(2, 48000));
  EXPECT_FALSE(ch.process(Call::Pcm16, buf, buf, DCR_MAX_BLOCK_BYTES / 4 + 1, nullptr));
  EXPECT_FALSE(ch.process_channel(Call::Pcm16, 0, buf, 4)) << "stereo is one instance";

  EXPECT_EQ(Channels::scratch_bytes(1, 100, Call::Pcm16), 0u);
  EXPECT_EQ(Channels::scratch_bytes(2, 100, Call::HighPrecision32), 0u);
  EXPECT_EQ(Channels::scratch_bytes(8, 100, Call::Pcm16), 200u);
  EXPECT_EQ(Channels::scratch_bytes(3, 100, Call::HighPrecision32), 400u);
  EXPECT_EQ(Channels::scratch_bytes(3, SIZE_MAX / 2, Call::FirstOrder32), SIZE_MAX);
}
