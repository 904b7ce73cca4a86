// SPDX-License-Identifier: Apache-2.0
// The plugin driven through libasound's own calls, as applications drive it: what prepare, drop,
// xrun recovery, pause, a new hw_params and writes of any length do to the filter, against the
// library run directly on the same periods; and the allocations during transfers.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channels.h"
#include "dcr.h"

#ifdef DCR_ALSA_COUNT_ALLOCATIONS
#include "count_allocations.h"  // the transfers must not allocate
#endif

namespace {

using dcr_host::Call;
using Samples = std::vector<int16_t>;

constexpr unsigned kRate = 48000;
constexpr int kChannels = 2;
constexpr snd_pcm_uframes_t kPeriod = 480;

// A private configuration: the plugin from the build tree, its output through the file plugin
// into `out` (raw), and a plain null slave.
class AlsaPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dcr-alsa-test.XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    work_ = pattern;
    out_ = work_ + "/out.raw";
    const std::string text = std::string("pcm_type.dcr { lib \"") + DCR_ALSA_PLUGIN + "\" }\n" +
                             "pcm.life { type dcr slave.pcm { type file slave.pcm { type null } file \"" + out_ +
                             "\" format raw } }\n"
                             "pcm.fast { @args [ PATH ] @args.PATH { type string default auto } "
                             "type dcr path $PATH slave.pcm { type null } }\n"
                             // Capture from null is whatever its buffer held: read zeros instead.
                             "pcm.fastin { @args [ PATH ] @args.PATH { type string default auto } "
                             "type dcr path $PATH slave.pcm { type file slave.pcm { type null } "
                             "file \"/dev/null\" infile \"/dev/zero\" format raw } }\n"
                             // A slave of one format and channel count (a fixed codec), `plug` in
                             // front of KIND (dcr, or copy for the reference); into OUT or from IN.
                             // Any path, into OUT.
                             "pcm.to { @args [ PATH OUT ] @args.PATH { type string } @args.OUT { type string } "
                             "type dcr path $PATH slave.pcm { type file slave.pcm { type null } file $OUT "
                             "format raw } }\n"
                             // Any path, from IN through a slave of FORMAT and CHANNELS.
                             "pcm.from { @args [ PATH FORMAT CHANNELS IN ] @args.PATH { type string } "
                             "@args.FORMAT { type string } @args.CHANNELS { type integer } @args.IN { type string } "
                             "type dcr path $PATH slave.pcm { type dcrfixed format $FORMAT channels $CHANNELS "
                             "infile $IN slave.pcm { type null } } }\n"
                             // Slaves that lead back: to itself, and through another PCM.
                             "pcm.loop { type dcr slave.pcm \"loop\" }\n"
                             "pcm.loopa { type dcr slave.pcm \"loopb\" }\n"
                             "pcm.loopb { type copy slave.pcm \"loopa\" }\n"
                             "pcm_type.dcrfixed { lib \"" DCR_ALSA_FIXED_SLAVE "\" }\n"
                             "pcm.fixedplay { @args [ KIND FORMAT CHANNELS OUT ] @args.KIND { type string } "
                             "@args.FORMAT { type string } @args.CHANNELS { type integer } @args.OUT { type string } "
                             "type plug slave.pcm { type $KIND slave.pcm { type dcrfixed format $FORMAT "
                             "channels $CHANNELS slave.pcm { type file slave.pcm { type null } file $OUT "
                             "format raw } } } }\n"
                             "pcm.fixedcap { @args [ KIND FORMAT CHANNELS IN ] @args.KIND { type string } "
                             "@args.FORMAT { type string } @args.CHANNELS { type integer } @args.IN { type string } "
                             "type plug slave.pcm { type $KIND slave.pcm { type dcrfixed format $FORMAT "
                             "channels $CHANNELS infile $IN slave.pcm { type null } } } }\n";
    snd_input_t *in = nullptr;
    ASSERT_EQ(snd_input_buffer_open(&in, text.data(), ssize_t(text.size())), 0);
    ASSERT_EQ(snd_config_top(&conf_), 0);
    ASSERT_EQ(snd_config_load(conf_, in), 0);
    snd_input_close(in);
  }
  void TearDown() override {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
    if (conf_ != nullptr) snd_config_delete(conf_);
    pcm_ = nullptr;
    conf_ = nullptr;
    unlink(out_.c_str());
    for (const std::string &f : files_) unlink(f.c_str());
    files_.clear();
    rmdir(work_.c_str());
  }

  // Opens `name` and sets it up: interleaved access, the format, channels and rate, periods of
  // kPeriod in a buffer of four.
  void open(const char *name, snd_pcm_stream_t stream, snd_pcm_access_t access = SND_PCM_ACCESS_RW_INTERLEAVED) {
    ASSERT_EQ(snd_pcm_open_lconf(&pcm_, name, stream, 0, conf_), 0);
    setup(access, SND_PCM_FORMAT_S16_LE, kChannels, kRate);
  }
  void setup(snd_pcm_access_t access, snd_pcm_format_t format, unsigned channels, unsigned rate) {
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    ASSERT_EQ(snd_pcm_hw_params_any(pcm_, hw), 0);
    ASSERT_EQ(snd_pcm_hw_params_set_access(pcm_, hw, access), 0);
    ASSERT_EQ(snd_pcm_hw_params_set_format(pcm_, hw, format), 0);
    ASSERT_EQ(snd_pcm_hw_params_set_channels(pcm_, hw, channels), 0);
    ASSERT_EQ(snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0), 0);
    ASSERT_EQ(snd_pcm_hw_params_set_period_size(pcm_, hw, kPeriod, 0), 0);
    ASSERT_EQ(snd_pcm_hw_params_set_buffer_size(pcm_, hw, 4 * kPeriod), 0);
    ASSERT_EQ(snd_pcm_hw_params(pcm_, hw), 0);  // prepares too
  }
  void write(const Samples &s, size_t first, size_t frames) {
    ASSERT_EQ(snd_pcm_writei(pcm_, s.data() + first * kChannels, frames), snd_pcm_sframes_t(frames));
  }
  // A file of the test's temporary directory, removed at the end.
  std::string file(const std::string &name) {
    files_.push_back(work_ + "/" + name);
    return files_.back();
  }
  std::vector<unsigned char> output() { return load(out_); }
  std::vector<unsigned char> play(const char *path, snd_pcm_access_t access, snd_pcm_format_t format,
                                  unsigned channels, const std::vector<unsigned char> &v);
  std::vector<unsigned char> record(const char *path, snd_pcm_access_t access, snd_pcm_format_t format,
                                    unsigned channels, const std::vector<unsigned char> &v);
  static std::vector<unsigned char> load(const std::string &name) {
    FILE *f = fopen(name.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (f == nullptr) return bytes;
    unsigned char buf[4096];
    for (size_t got; (got = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + got);
    fclose(f);
    return bytes;
  }

  std::string work_, out_;
  std::vector<std::string> files_;
  snd_config_t *conf_ = nullptr;
  snd_pcm_t *pcm_ = nullptr;
};

// Stereo 16-bit sound on a DC offset, with a stretch of digital silence in the middle.
Samples sound(size_t frames) {
  Samples s(frames * kChannels);
  for (size_t i = 0; i < frames; ++i) {
    const bool silent = i % 4800 >= 2400 && i % 4800 < 3360;
    for (int c = 0; c < kChannels; ++c)
      s[i * kChannels + size_t(c)] = silent ? 0 : int16_t(3000 + 1000 * c + int((i * (7 + 3 * size_t(c))) % 4001) - 2000);
  }
  return s;
}

// The library on frames [first, first + frames) in blocks of `block`, continuing `ch`.
void expect_into(dcr_host::Channels &ch, const Samples &s, size_t first, size_t frames, size_t block,
                 std::vector<unsigned char> &expected) {
  for (size_t at = 0; at < frames; at += block) {
    const size_t n = std::min(block, frames - at);
    Samples out(n * kChannels);
    ASSERT_TRUE(ch.process(Call::Pcm16, s.data() + (first + at) * kChannels, out.data(), n, nullptr));
    const unsigned char *b = reinterpret_cast<const unsigned char *>(out.data());
    expected.insert(expected.end(), b, b + out.size() * sizeof(int16_t));
  }
}

// Prepare after a drain, an xrun and a drop, and snd_pcm_reset, clear the history (a DC offset
// passes again at first, as from a new instance); pause and resume keep it.
TEST_F(AlsaPlugin, PrepareAndResetStartCleanPauseKeepsTheHistory) {
  open("life", SND_PCM_STREAM_PLAYBACK);
  const Samples s = sound(12 * kPeriod);
  dcr_host::Channels ref;
  ASSERT_TRUE(ref.open(kChannels, kRate));
  std::vector<unsigned char> expected;

  write(s, 0, 3 * kPeriod);
  expect_into(ref, s, 0, 3 * kPeriod, kPeriod, expected);
  // Pause and resume: the stream goes on with its history.
  ASSERT_EQ(snd_pcm_pause(pcm_, 1), 0);
  ASSERT_EQ(snd_pcm_pause(pcm_, 0), 0);
  write(s, 3 * kPeriod, 3 * kPeriod);
  expect_into(ref, s, 3 * kPeriod, 3 * kPeriod, kPeriod, expected);
  // Drain, then prepare: a new stream.
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  ASSERT_EQ(snd_pcm_prepare(pcm_), 0);
  ASSERT_TRUE(ref.open(kChannels, kRate));
  write(s, 6 * kPeriod, 2 * kPeriod);
  expect_into(ref, s, 6 * kPeriod, 2 * kPeriod, kPeriod, expected);
  // An xrun's recovery, as applications do it.
  ASSERT_EQ(snd_pcm_recover(pcm_, -EPIPE, 1), 0);
  ASSERT_TRUE(ref.open(kChannels, kRate));
  write(s, 8 * kPeriod, 2 * kPeriod);
  expect_into(ref, s, 8 * kPeriod, 2 * kPeriod, kPeriod, expected);
  // snd_pcm_reset: the stream's position starts over, and the filter with it.
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  ASSERT_EQ(snd_pcm_prepare(pcm_), 0);
  ASSERT_TRUE(ref.open(kChannels, kRate));
  write(s, 0, kPeriod);
  expect_into(ref, s, 0, kPeriod, kPeriod, expected);
  ASSERT_EQ(snd_pcm_reset(pcm_), 0);
  ASSERT_TRUE(ref.open(kChannels, kRate));
  write(s, 0, kPeriod);
  expect_into(ref, s, 0, kPeriod, kPeriod, expected);
  // Drop and prepare.
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);  // what was written so far reaches the file
  ASSERT_EQ(snd_pcm_drop(pcm_), 0);
  ASSERT_EQ(snd_pcm_prepare(pcm_), 0);
  ASSERT_TRUE(ref.open(kChannels, kRate));
  write(s, 10 * kPeriod, 2 * kPeriod);
  expect_into(ref, s, 10 * kPeriod, 2 * kPeriod, kPeriod, expected);
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  EXPECT_EQ(output(), expected);
}

// Writes of any length, in every access mode (non-interleaved too, where the samples reach the
// library through the plugin's own buffer): one library call per period of the stream all the
// same, so the output is that of blocks of one period.
TEST_F(AlsaPlugin, WritesOfAnyLengthAreFilteredPeriodByPeriod) {
  for (const snd_pcm_access_t access :
       {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_RW_NONINTERLEAVED}) {
    SCOPED_TRACE(access);
    TearDown();
    SetUp();
    open("life", SND_PCM_STREAM_PLAYBACK, access);
    const size_t frames = 20 * kPeriod;
    const Samples s = sound(frames);
    const size_t lengths[] = {100, 333, 7, 960, 1, 1919, 480, 17};
    size_t at = 0;
    for (size_t k = 0; at < frames; ++k) {
      const size_t n = std::min(lengths[k % 8], frames - at);
      if (access == SND_PCM_ACCESS_RW_INTERLEAVED) {
        write(s, at, n);
      } else if (access == SND_PCM_ACCESS_RW_NONINTERLEAVED) {
        Samples left(n), right(n);
        for (size_t f = 0; f < n; ++f) {
          left[f] = s[(at + f) * kChannels];
          right[f] = s[(at + f) * kChannels + 1];
        }
        void *planes[kChannels] = {left.data(), right.data()};
        ASSERT_EQ(snd_pcm_writen(pcm_, planes, n), snd_pcm_sframes_t(n));
      } else {
        ASSERT_EQ(snd_pcm_mmap_writei(pcm_, s.data() + at * kChannels, n), snd_pcm_sframes_t(n));
      }
      at += n;
    }
    ASSERT_EQ(snd_pcm_drain(pcm_), 0);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    dcr_host::Channels ref;
    ASSERT_TRUE(ref.open(kChannels, kRate));
    std::vector<unsigned char> expected;
    expect_into(ref, s, 0, frames, kPeriod, expected);
    EXPECT_EQ(output(), expected);
  }
}

// A new hw_params on the same handle (here mono S32 at 96000 Hz after stereo S16 at 48000 Hz)
// re-opens the filter for the new stream.
TEST_F(AlsaPlugin, NewHwParamsReopensForTheNewStream) {
  open("life", SND_PCM_STREAM_PLAYBACK);
  const Samples s = sound(4 * kPeriod);
  write(s, 0, 4 * kPeriod);
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  ASSERT_EQ(snd_pcm_hw_free(pcm_), 0);
  setup(SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_FORMAT_S32_LE, 1, 96000);
  std::vector<int32_t> words(4 * kPeriod);
  for (size_t i = 0; i < words.size(); ++i) words[i] = int32_t(uint32_t(int32_t(s[i * 2])) << 16);
  ASSERT_EQ(snd_pcm_writei(pcm_, words.data(), words.size()), snd_pcm_sframes_t(words.size()));
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;

  std::vector<unsigned char> expected;
  dcr_host::Channels ref;
  ASSERT_TRUE(ref.open(kChannels, kRate));
  expect_into(ref, s, 0, 4 * kPeriod, kPeriod, expected);
  ASSERT_TRUE(ref.open(1, 96000));
  for (size_t at = 0; at < words.size(); at += kPeriod) {
    std::vector<int32_t> out(kPeriod);
    ASSERT_TRUE(ref.process(Call::HighPrecision32, words.data() + at, out.data(), kPeriod, nullptr));
    const unsigned char *b = reinterpret_cast<const unsigned char *>(out.data());
    expected.insert(expected.end(), b, b + out.size() * sizeof(int32_t));
  }
  EXPECT_EQ(output(), expected);
}

// Samples of `channels` channels in S16_LE or S32_LE (2 or 4 bytes), with the digital silence of
// sound() and a level of its own on each channel.
std::vector<unsigned char> slave_signal(unsigned bytes, unsigned channels, size_t frames) {
  std::vector<unsigned char> v;
  for (size_t i = 0; i < frames; ++i) {
    const bool silent = i % 4800 >= 2400 && i % 4800 < 3360;
    for (unsigned c = 0; c < channels; ++c) {
      const int32_t s16 = silent ? 0 : 3000 + 500 * int32_t(c) + int32_t((i * (7 + 3 * c)) % 4001) - 2000;
      const int32_t w = silent ? 0 : int32_t(uint32_t(s16) << 16 | uint32_t((i * 131 + c) & 0xFFFF));
      unsigned char b[4];
      if (bytes == 2) {
        const int16_t x = int16_t(s16);
        memcpy(b, &x, 2);
      } else {
        memcpy(b, &w, 4);
      }
      v.insert(v.end(), b, b + bytes);
    }
  }
  return v;
}

// The library on interleaved samples of the plugin's call at 48000 Hz, in blocks of one period.
std::vector<unsigned char> filtered(std::vector<unsigned char> v, Call call, unsigned channels) {
  const size_t frameBytes = (call == Call::Pcm16 ? 2 : 4) * channels;
  dcr_host::Channels ch;
  EXPECT_TRUE(ch.open(int(channels), kRate));
  std::vector<unsigned char> scratch(dcr_host::Channels::scratch_bytes(int(channels), kPeriod, call) + 1);
  // Aligned for the library's samples.
  std::vector<int32_t> block(kPeriod * channels);
  for (size_t at = 0; at < v.size(); at += kPeriod * frameBytes) {
    const size_t n = std::min(size_t(kPeriod) * frameBytes, v.size() - at);
    memcpy(block.data(), v.data() + at, n);
    EXPECT_TRUE(ch.process(call, block.data(), block.data(), n / frameBytes, scratch.data()));
    memcpy(v.data() + at, block.data(), n);
  }
  return v;
}

// Over a slave that takes one format and one channel count (a codec of S32_LE stereo, a speech
// plugin of S16 mono, a `multi` of 8 channels), `plug` in front of the plugin converts the
// application's S16_LE stereo to what the slave takes, for playback and capture, and the plugin
// filters the stream in the slave's format: the output is `plug` with `copy` in the plugin's place,
// filtered by the library (playback), or `copy` over the filtered input (capture).
TEST_F(AlsaPlugin, PlugInFrontConvertsForASlaveOfOneFormat) {
  struct Case {
    const char *format;
    unsigned bytes, channels;
  };
  const Case cases[] = {{"S16_LE", 2, 1}, {"S32_LE", 4, 2}, {"S16_LE", 2, 8}, {"S32_LE", 4, 8}};
  const size_t frames = 12 * kPeriod;
  const Samples s = sound(frames);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.channels) + " channels");
    const Call call = c.bytes == 2 ? Call::Pcm16 : Call::FirstOrder32;
    const std::string args = std::string(",FORMAT=") + c.format + ",CHANNELS=" + std::to_string(c.channels);
    // Playback.
    std::vector<unsigned char> out[2];
    const char *kinds[2] = {"copy", "dcr"};
    for (int k = 0; k < 2; ++k) {
      const std::string to = file(std::string("play.") + kinds[k] + "." + c.format + std::to_string(c.channels));
      const std::string name = std::string("fixedplay:KIND=") + kinds[k] + args + ",OUT=" + to;
      ASSERT_EQ(snd_pcm_open_lconf(&pcm_, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0, conf_), 0);
      setup(SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_FORMAT_S16_LE, kChannels, kRate);
      write(s, 0, frames);
      ASSERT_EQ(snd_pcm_drain(pcm_), 0);
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      out[k] = load(to);
    }
    ASSERT_EQ(out[0].size(), frames * c.bytes * c.channels);
    EXPECT_EQ(out[1], filtered(out[0], call, c.channels));
    // Capture: the slave hands over `in`; `copy` over the library's output of it is the reference.
    const std::vector<unsigned char> in = slave_signal(c.bytes, c.channels, frames + 8 * kPeriod);
    const std::string raw = file(std::string("in.") + c.format + std::to_string(c.channels));
    const std::string pre = file(std::string("pre.") + c.format + std::to_string(c.channels));
    const std::vector<unsigned char> ref = filtered(in, call, c.channels);
    FILE *f = fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(in.data(), 1, in.size(), f), in.size());
    fclose(f);
    f = fopen(pre.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(ref.data(), 1, ref.size(), f), ref.size());
    fclose(f);
    Samples got[2];
    for (int k = 0; k < 2; ++k) {
      const std::string name = std::string("fixedcap:KIND=") + kinds[k] + args + ",IN=" + (k == 0 ? pre : raw);
      ASSERT_EQ(snd_pcm_open_lconf(&pcm_, name.c_str(), SND_PCM_STREAM_CAPTURE, 0, conf_), 0);
      setup(SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_FORMAT_S16_LE, kChannels, kRate);
      got[k].resize(frames * kChannels);
      for (size_t at = 0; at < frames; at += kPeriod)
        ASSERT_EQ(snd_pcm_readi(pcm_, got[k].data() + at * kChannels, kPeriod), snd_pcm_sframes_t(kPeriod));
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
    }
    size_t first = 0;
    while (first < got[0].size() && got[0][first] == got[1][first]) ++first;
    EXPECT_EQ(first, got[0].size()) << "capture differs from frame " << first / kChannels;
  }
}

// `frames` frames of `channels` channels in `format`, from slave_signal's 32-bit words: S24_LE with
// changing garbage in the container's top byte, FLOAT_LE as word / 2^31.
std::vector<unsigned char> client_signal(snd_pcm_format_t format, unsigned channels, size_t frames) {
  if (format == SND_PCM_FORMAT_S16_LE) return slave_signal(2, channels, frames);
  std::vector<unsigned char> v = slave_signal(4, channels, frames);
  for (size_t at = 0; at < v.size(); at += 4) {
    int32_t w;
    memcpy(&w, v.data() + at, 4);
    if (format == SND_PCM_FORMAT_S24_LE) {
      const uint32_t container = (uint32_t(w) >> 8) | uint32_t((at * 37) & 0xFF) << 24;
      memcpy(v.data() + at, &container, 4);
    } else if (format == SND_PCM_FORMAT_FLOAT_LE) {
      const float x = float(double(w) / 2147483648.0);
      memcpy(v.data() + at, &x, 4);
    }
  }
  return v;
}

// Plays `frames` frames of `v` through pcm.to with `path`, in `access`, and returns the output.
std::vector<unsigned char> AlsaPlugin::play(const char *path, snd_pcm_access_t access, snd_pcm_format_t format,
                                            unsigned channels, const std::vector<unsigned char> &v) {
  const std::string to = file(std::string("to.") + std::to_string(files_.size()));
  const std::string name = std::string("to:PATH=") + path + ",OUT=" + to;
  EXPECT_EQ(snd_pcm_open_lconf(&pcm_, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0, conf_), 0);
  if (pcm_ == nullptr) return {};
  setup(access, format, channels, kRate);
  const size_t bytes = size_t(snd_pcm_format_physical_width(format)) / 8;
  const size_t frames = v.size() / (bytes * channels);
  if (access == SND_PCM_ACCESS_RW_NONINTERLEAVED) {
    std::vector<std::vector<unsigned char>> planes(channels, std::vector<unsigned char>(frames * bytes));
    std::vector<void *> at(channels);
    for (unsigned c = 0; c < channels; ++c) {
      for (size_t f = 0; f < frames; ++f)
        memcpy(planes[c].data() + f * bytes, v.data() + (f * channels + c) * bytes, bytes);
      at[c] = planes[c].data();
    }
    EXPECT_EQ(snd_pcm_writen(pcm_, at.data(), frames), snd_pcm_sframes_t(frames));
  } else {
    EXPECT_EQ(snd_pcm_writei(pcm_, v.data(), frames), snd_pcm_sframes_t(frames));
  }
  EXPECT_EQ(snd_pcm_drain(pcm_), 0);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  return load(to);
}

// Records v.size() bytes' worth of frames through pcm.from with `path`, in `access`, from a slave
// that hands over `v`; returns them interleaved.
std::vector<unsigned char> AlsaPlugin::record(const char *path, snd_pcm_access_t access, snd_pcm_format_t format,
                                              unsigned channels, const std::vector<unsigned char> &v) {
  const std::string in = file(std::string("from.") + std::to_string(files_.size()));
  FILE *f = fopen(in.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return {};
  EXPECT_EQ(fwrite(v.data(), 1, v.size(), f), v.size());
  fclose(f);
  const std::string name = std::string("from:PATH=") + path + ",FORMAT=" + snd_pcm_format_name(format) +
                           ",CHANNELS=" + std::to_string(channels) + ",IN=" + in;
  EXPECT_EQ(snd_pcm_open_lconf(&pcm_, name.c_str(), SND_PCM_STREAM_CAPTURE, 0, conf_), 0);
  if (pcm_ == nullptr) return {};
  setup(access, format, channels, kRate);
  const size_t bytes = size_t(snd_pcm_format_physical_width(format)) / 8;
  const size_t frames = v.size() / (bytes * channels);
  std::vector<unsigned char> got(v.size());
  for (size_t at = 0; at < frames;) {
    const size_t n = std::min<size_t>(kPeriod, frames - at);
    if (access == SND_PCM_ACCESS_RW_NONINTERLEAVED) {
      std::vector<std::vector<unsigned char>> planes(channels, std::vector<unsigned char>(n * bytes));
      std::vector<void *> to(channels);
      for (unsigned c = 0; c < channels; ++c) to[c] = planes[c].data();
      EXPECT_EQ(snd_pcm_readn(pcm_, to.data(), n), snd_pcm_sframes_t(n));
      for (unsigned c = 0; c < channels; ++c)
        for (size_t i = 0; i < n; ++i) memcpy(got.data() + ((at + i) * channels + c) * bytes, planes[c].data() + i * bytes, bytes);
    } else {
      EXPECT_EQ(snd_pcm_readi(pcm_, got.data() + at * channels * bytes, n), snd_pcm_sframes_t(n));
    }
    at += n;
  }
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  return got;
}

// Non-interleaved access on every call and format, 2, 6 and 8 channels, playback and capture: the
// samples reach the library lane by lane through the plugin's buffer, and the output is that of
// interleaved access (which the aplay matrix compares with dcr-filter).
TEST_F(AlsaPlugin, NonInterleavedAccessFiltersAsInterleaved) {
  struct Case {
    const char *path;
    snd_pcm_format_t format;
  };
  const Case cases[] = {
      {"auto", SND_PCM_FORMAT_S16_LE},          {"first-order", SND_PCM_FORMAT_S16_LE},
      {"high-precision", SND_PCM_FORMAT_S16_LE}, {"auto", SND_PCM_FORMAT_S32_LE},
      {"high-precision", SND_PCM_FORMAT_S32_LE}, {"auto", SND_PCM_FORMAT_S24_LE},
      {"auto", SND_PCM_FORMAT_FLOAT_LE},        {"high-precision", SND_PCM_FORMAT_FLOAT_LE},
  };
  for (const Case &c : cases) {
    for (const unsigned channels : {2u, 6u, 8u}) {
      SCOPED_TRACE(std::string(c.path) + " " + snd_pcm_format_name(c.format) + " " + std::to_string(channels));
      const std::vector<unsigned char> v = client_signal(c.format, channels, 10 * kPeriod);
      const std::vector<unsigned char> interleaved = play(c.path, SND_PCM_ACCESS_RW_INTERLEAVED, c.format, channels, v);
      ASSERT_EQ(interleaved.size(), v.size());
      EXPECT_NE(interleaved, v);  // filtered
      EXPECT_EQ(play(c.path, SND_PCM_ACCESS_RW_NONINTERLEAVED, c.format, channels, v), interleaved);
      // Capture, where the application's lanes are written.
      const std::vector<unsigned char> recorded = record(c.path, SND_PCM_ACCESS_RW_INTERLEAVED, c.format, channels, v);
      EXPECT_EQ(recorded, interleaved);
      EXPECT_EQ(record(c.path, SND_PCM_ACCESS_RW_NONINTERLEAVED, c.format, channels, v), recorded);
    }
  }
}

// A step from the negative rail to the positive one overshoots the 32-bit range, which the library
// saturates; each format then comes back at its own positive rail, never wrapped to the negative.
TEST_F(AlsaPlugin, AStepPastThePositiveRailSaturates) {
  struct Case {
    const char *path;
    snd_pcm_format_t format;
    int64_t low, high, expected;  // the input rails and the output at the step, as stored
  };
  const Case cases[] = {
      {"auto", SND_PCM_FORMAT_S16_LE, -32768, 32767, 32767},
      {"first-order", SND_PCM_FORMAT_S16_LE, -32768, 32767, 32767},
      {"high-precision", SND_PCM_FORMAT_S16_LE, -32768, 32767, 32767},
      {"auto", SND_PCM_FORMAT_S32_LE, INT32_MIN, INT32_MAX, INT32_MAX},
      // 24 bits in the low three bytes, sign-extended on the way out.
      {"auto", SND_PCM_FORMAT_S24_LE, 0xFF800000, 0x7FFFFF, 0x7FFFFF},
      {"high-precision", SND_PCM_FORMAT_S24_LE, 0x00800000, 0x7FFFFF, 0x7FFFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + snd_pcm_format_name(c.format));
    const size_t bytes = size_t(snd_pcm_format_physical_width(c.format)) / 8;
    std::vector<unsigned char> v(kPeriod * bytes);
    for (size_t f = 0; f < kPeriod; ++f) {
      const uint32_t x = uint32_t(f == 0 ? c.low : c.high);
      memcpy(v.data() + f * bytes, &x, bytes);  // little-endian
    }
    const std::vector<unsigned char> out = play(c.path, SND_PCM_ACCESS_RW_INTERLEAVED, c.format, 1, v);
    ASSERT_EQ(out.size(), v.size());
    int64_t step = 0;
    if (bytes == 2) {
      int16_t y;
      memcpy(&y, out.data() + bytes, 2);
      step = y;
    } else {
      int32_t y;
      memcpy(&y, out.data() + bytes, 4);
      step = y;
    }
    EXPECT_EQ(step, c.expected);
  }
  // FLOAT: the word's rail is 1.0.
  std::vector<float> x(kPeriod, 1.0f);
  x[0] = -1.0f;
  std::vector<unsigned char> v(x.size() * 4);
  memcpy(v.data(), x.data(), v.size());
  const std::vector<unsigned char> out = play("auto", SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_FORMAT_FLOAT_LE, 1, v);
  ASSERT_EQ(out.size(), v.size());
  float y;
  memcpy(&y, out.data() + 4, 4);
  EXPECT_EQ(y, 1.0f);
}

// A prepare after a stream that ended inside a period starts the period count again: the new
// stream's blocks are its own periods, so its silence (frames 2400-3359) is judged on them.
TEST_F(AlsaPlugin, PrepareAfterAPartialPeriodRestartsThePeriods) {
  open("life", SND_PCM_STREAM_PLAYBACK);
  const Samples s = sound(10 * kPeriod);
  dcr_host::Channels ref;
  ASSERT_TRUE(ref.open(kChannels, kRate));
  std::vector<unsigned char> expected;
  write(s, 0, 333);
  expect_into(ref, s, 0, 333, kPeriod, expected);
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  ASSERT_EQ(snd_pcm_prepare(pcm_), 0);
  ASSERT_TRUE(ref.open(kChannels, kRate));
  write(s, 0, 10 * kPeriod);
  expect_into(ref, s, 0, 10 * kPeriod, kPeriod, expected);
  ASSERT_EQ(snd_pcm_drain(pcm_), 0);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  EXPECT_EQ(output(), expected);
}

// Stereo 16-bit sound with runs of digital silence whose edges fall inside periods, inside
// transfers and away from the buffer's wrap.
Samples sound_with_odd_silence(size_t frames) {
  Samples s = sound(frames);
  for (size_t i = 0; i < frames; ++i) {
    static const size_t kRuns[][2] = {{2650, 3590}, {5000, 5111}, {6100, 6800}, {7333, 7900}, {8801, 9500}, {10000, 10200}};
    bool silent = false;
    for (const auto &r : kRuns) silent = silent || (i >= r[0] && i < r[1]);
    for (int c = 0; c < kChannels; ++c) {
      int16_t &x = s[i * kChannels + size_t(c)];
      if (silent) x = 0;
      else if (x == 0) x = 1;  // sound() has silence of its own
    }
  }
  return s;
}

// A period that reaches the plugin in pieces is one library call per piece: the stream is cut at
// every period boundary and at every transfer boundary, and the silence rule judges each piece
// alone. Writes of whole periods are dcr-filter with blocks of one period; writes of 240 or 160
// frames (pieces of that size) dcr-filter with blocks of 5 ms or 3.33 ms, with the silence edges
// inside them; writes of 720 and 2048 frames (a node that commits 2048 frames on periods of 480)
// the library on pieces cut at both. S16_LE on DCR_Process, and S32_LE, whose silence holds small
// non-zero samples (an idle instance passes them, a tail zeroes them).
TEST_F(AlsaPlugin, PiecesOfAPeriodAreCallsOfTheirOwn) {
  const size_t frames = 24 * kPeriod;
  const Samples s = sound_with_odd_silence(frames);
  std::vector<int32_t> words(s.size());
  for (size_t k = 0; k < s.size(); ++k)
    words[k] = s[k] == 0 ? int32_t((k * 37) % 2001) - 1000 : int32_t(uint32_t(int32_t(s[k])) << 16 | ((k * 131) & 0xFFFF));
  struct Case {
    size_t transfer;
    const char *blockMs;  // dcr-filter's block for pieces of one size, or null
  };
  const Case cases[] = {{480, "10"}, {240, "5"}, {160, "3.333333333"}, {720, nullptr}, {2048, nullptr}};
  for (const bool wide : {false, true}) {
    const size_t bytes = wide ? 4 : 2;
    const unsigned char *samples = wide ? reinterpret_cast<const unsigned char *>(words.data())
                                        : reinterpret_cast<const unsigned char *>(s.data());
    const std::vector<unsigned char> in(samples, samples + frames * kChannels * bytes);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(wide ? "S32_LE" : "S16_LE") + ", transfers of " + std::to_string(c.transfer));
      const std::string to = file("pieces." + std::to_string(files_.size()));
      ASSERT_EQ(snd_pcm_open_lconf(&pcm_, ("to:PATH=auto,OUT=" + to).c_str(), SND_PCM_STREAM_PLAYBACK, 0, conf_), 0);
      setup(SND_PCM_ACCESS_RW_INTERLEAVED, wide ? SND_PCM_FORMAT_S32_LE : SND_PCM_FORMAT_S16_LE, kChannels, kRate);
      for (size_t at = 0; at < frames; at += c.transfer) {
        const size_t n = std::min(c.transfer, frames - at);
        ASSERT_EQ(snd_pcm_writei(pcm_, in.data() + at * kChannels * bytes, n), snd_pcm_sframes_t(n));
      }
      ASSERT_EQ(snd_pcm_drain(pcm_), 0);
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      std::vector<unsigned char> expected;
      if (c.blockMs != nullptr) {
#ifdef DCR_FILTER
        const std::string raw = file("in.raw"), ref = file("ref.raw");
        FILE *f = fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(in.data(), 1, in.size(), f), in.size());
        fclose(f);
        const std::string cmd = std::string("'") + DCR_FILTER + "' --raw --format " + (wide ? "s32" : "s16") +
                                " --channels 2 --rate 48000 --block-ms " + c.blockMs + " --quiet '" + raw + "' '" +
                                ref + "'";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        expected = load(ref);
#else
        GTEST_SKIP() << "dcr-filter is not built";
#endif
      } else {
        dcr_host::Channels ref;
        ASSERT_TRUE(ref.open(kChannels, kRate));
        expected = in;
        std::vector<int32_t> block(kPeriod * kChannels);  // aligned for either sample type
        for (size_t at = 0; at < frames;) {
          // The piece ends at the next period boundary or the next transfer boundary.
          const size_t toPeriod = kPeriod - at % kPeriod, toTransfer = c.transfer - at % c.transfer;
          const size_t n = std::min({toPeriod, toTransfer, frames - at});
          unsigned char *piece = expected.data() + at * kChannels * bytes;
          memcpy(block.data(), piece, n * kChannels * bytes);
          ASSERT_TRUE(ref.process(wide ? Call::FirstOrder32 : Call::Pcm16, block.data(), block.data(), n, nullptr));
          memcpy(piece, block.data(), n * kChannels * bytes);
          at += n;
        }
      }
      EXPECT_EQ(load(to), expected);
    }
  }
}

// ALSA's error lines while a test collects them.
std::string g_errors;
void collect(const char *, int, const char *, int, const char *fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_errors += std::string(line) + "\n";
}

// A slave chain that leads back to a dcr PCM being opened is refused with a line that says so,
// where it would recurse until the client's stack overflows.
TEST_F(AlsaPlugin, ASlaveThatLeadsBackIsRefused) {
  for (const char *name : {"loop", "loopa"}) {
    for (const snd_pcm_stream_t stream : {SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE}) {
      SCOPED_TRACE(std::string(name) + (stream == SND_PCM_STREAM_CAPTURE ? " capture" : " playback"));
      g_errors.clear();
      snd_lib_error_set_handler(collect);
      const int err = snd_pcm_open_lconf(&pcm_, name, stream, 0, conf_);
      snd_lib_error_set_handler(nullptr);
      if (err == 0) snd_pcm_close(pcm_);
      pcm_ = nullptr;
      EXPECT_LT(err, 0);
      EXPECT_NE(g_errors.find("the slave leads back to a dcr PCM that is being opened"), std::string::npos) << g_errors;
    }
  }
  // The refusal leaves nothing behind: a good PCM opens after it.
  ASSERT_EQ(snd_pcm_open_lconf(&pcm_, "life", SND_PCM_STREAM_PLAYBACK, 0, conf_), 0);
}

#ifdef DCR_ALSA_COUNT_ALLOCATIONS
// Transfers allocate nothing: every format on every path it takes, 1, 2, 6 and 8 channels, both
// directions, read/write (interleaved and not) and mmap, counted across libasound's calls around
// them.
TEST_F(AlsaPlugin, TransfersAllocateNothing) {
  struct Case {
    const char *path;
    snd_pcm_format_t format;
  };
  const Case cases[] = {
      {"auto", SND_PCM_FORMAT_S16_LE},        {"16", SND_PCM_FORMAT_S16_LE},
      {"first-order", SND_PCM_FORMAT_S16_LE}, {"auto", SND_PCM_FORMAT_S32_LE},
      {"auto", SND_PCM_FORMAT_S24_LE},        {"auto", SND_PCM_FORMAT_FLOAT_LE},
      {"high-precision", SND_PCM_FORMAT_S32_LE}, {"high-precision", SND_PCM_FORMAT_FLOAT_LE},
  };
  std::vector<unsigned char> buffer(8 * kPeriod * 8 * 4);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = (unsigned char)(i * 131 + 7);
  for (const Case &c : cases) {
    for (const unsigned channels : {1u, 2u, 6u, 8u}) {
      for (const snd_pcm_stream_t stream : {SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE}) {
        for (const snd_pcm_access_t access : {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED,
                                              SND_PCM_ACCESS_RW_NONINTERLEAVED}) {
          SCOPED_TRACE(std::string(c.path) + " " + snd_pcm_format_name(c.format) + " " + std::to_string(channels) +
                       (stream == SND_PCM_STREAM_CAPTURE ? " capture" : " playback") +
                       (access == SND_PCM_ACCESS_MMAP_INTERLEAVED ? " mmap"
                        : access == SND_PCM_ACCESS_RW_NONINTERLEAVED ? " rw non-interleaved"
                                                                     : " rw"));
          const std::string name =
              std::string(stream == SND_PCM_STREAM_CAPTURE ? "fastin" : "fast") + ":PATH=" + c.path;
          ASSERT_EQ(snd_pcm_open_lconf(&pcm_, name.c_str(), stream, 0, conf_), 0);
          setup(access, c.format, channels, kRate);
          const bool mmap = access == SND_PCM_ACCESS_MMAP_INTERLEAVED;
          const bool planar = access == SND_PCM_ACCESS_RW_NONINTERLEAVED;
          void *planes[8];
          for (unsigned c = 0; c < channels; ++c) planes[c] = buffer.data() + c * kPeriod * 4;
          const bool capture = stream == SND_PCM_STREAM_CAPTURE;
          if (capture) {
            ASSERT_EQ(snd_pcm_start(pcm_), 0);
          }
          g_allocator_calls = 0;
          g_counting = true;
          for (int k = 0; k < 8; ++k) {
            const snd_pcm_uframes_t n = k % 2 ? kPeriod : 333;
            snd_pcm_sframes_t done;
            if (planar)
              done = capture ? snd_pcm_readn(pcm_, planes, n) : snd_pcm_writen(pcm_, planes, n);
            else if (capture)
              done = mmap ? snd_pcm_mmap_readi(pcm_, buffer.data(), n) : snd_pcm_readi(pcm_, buffer.data(), n);
            else
              done = mmap ? snd_pcm_mmap_writei(pcm_, buffer.data(), n) : snd_pcm_writei(pcm_, buffer.data(), n);
            if (done != snd_pcm_sframes_t(n)) {
              g_counting = false;
              FAIL() << "transfer returned " << done;
            }
          }
          g_counting = false;
          EXPECT_EQ(g_allocator_calls, 0);
          snd_pcm_close(pcm_);
          pcm_ = nullptr;
        }
      }
    }
  }
}
#endif

}  // namespace
