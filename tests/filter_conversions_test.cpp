// SPDX-License-Identifier: Apache-2.0
// dcr-filter's conversions against the library: its output equals, byte for byte, what the
// library gives for the same samples in the same blocks, for 16-, 24- and 32-bit PCM, float,
// and every channel count; 24-bit rounding and the summary.
#include "filter_tool.h"

using namespace filter_tool;

TEST_F(Tool, OutputEqualsTheLibraryInTheSameBlocks) {
  struct Case {
    int format, channels, rate;
    double blockMs;
    const char *path;  // --path, or "" for the default
  };
  const Case cases[] = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 10, ""},   {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2.5, ""},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 37, ""},   {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 10, ""},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 96000, 10, ""},   {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 32000, 21, ""},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 192000, 5, ""},   {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000, 10, ""},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 10, "first-order"},    {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 3, "first-order"},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 2000, ""},  // blocks longer than a chunk
      // Every container and byte order the reader takes apart itself.
      {SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, 48000, 10, ""},   {SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 44100, 10, ""},
      {SF_FORMAT_AU | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 1, 48000, 10, ""},
      {SF_FORMAT_CAF | SF_FORMAT_PCM_32, 2, 96000, 10, ""},   {SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1, 48000, 10, ""},
      {SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, 10, ""},  {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 48000, 10, ""},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 48000, 10, ""},  // AIFC 'sowt'
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24 | SF_ENDIAN_BIG, 2, 48000, 10, ""},      // RIFX
      // 16-bit above 48000 Hz: widened into the high-precision call; --path at any rate.
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 96000, 10, ""},      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 192000, 10, ""},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 10, "high-precision"},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 96000, 10, "first-order"},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 10, "high-precision"},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 96000, 10, "first-order"},
  };
  int i = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    const std::string in = path("in" + std::to_string(i) + ".wav"), out = path("out" + std::to_string(i) + ".wav"),
                      want = path("want" + std::to_string(i) + ".wav");
    write_sound(in, c.format, c.channels, c.rate, test_signal(c.channels, c.rate, uint32_t(i)));
    std::ostringstream ms;
    ms << c.blockMs;
    std::vector<std::string> args{"--block-ms", ms.str(), in, out};
    if (*c.path != '\0') args.insert(args.begin(), {"--path", c.path});
    const Result r = run_tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    expected_output(in, want, c.blockMs, c.path);
    EXPECT_EQ(read_file(out), read_file(want));
    EXPECT_NE(r.err.find("DC after"), std::string::npos) << r.err;
    // The same through a pipe, where the header is read from memory and the audio from the pipe.
    const std::string bytes = read_file(in);
    Io io;
    io.inPipe = &bytes;
    args[args.size() - 2] = "-";
    const Result piped = run_tool(args, io);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(read_file(out), read_file(want)) << "through a pipe";
    // The summary's levels against the samples written.
    int channels = 0;
    const std::vector<int32_t> inWords = read_words(in, channels), outWords = read_words(want, channels);
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_EQ(summary_row(r.err, c.channels == 1 ? "mono" : ch == 0 ? "left" : "right"),
                expected_row(inWords, outWords, size_t(c.channels), size_t(ch)))
          << r.err;
    ++i;
  }
}

// Beyond stereo each channel has an instance of its own: every channel of the output, and its
// row and census in the summary, equal the tool's for a mono file of that channel. Each channel
// falls silent at its own time, so that its tail and bypass are its own; blocks of 350 frames
// leave partial groups for the summary's sums.
TEST_F(Tool, EachChannelBeyondStereoIsAMonoRunOfIt) {
  struct Case {
    int subtype, channels, rate;
  };
  // Every count from 3 to 8 (each has code of its own), on 16-bit and word samples, 16-bit
  // widened among them (96000 Hz).
  for (const Case c : {Case{SF_FORMAT_PCM_16, 3, 48000}, Case{SF_FORMAT_PCM_32, 4, 44100}, Case{SF_FORMAT_PCM_16, 5, 96000},
                       Case{SF_FORMAT_PCM_24, 6, 48000}, Case{SF_FORMAT_PCM_16, 7, 48000}, Case{SF_FORMAT_PCM_32, 7, 96000},
                       Case{SF_FORMAT_PCM_32, 8, 96000}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels");
    const size_t width = size_t(c.channels);
    std::vector<int32_t> all = test_signal(c.channels, c.rate, 5);
    const size_t frames = all.size() / width;
    for (size_t ch = 0; ch < width; ++ch)
      for (size_t f = ch * frames / 20; f < ch * frames / 20 + frames / 5; ++f) all[f * width + ch] = 0;
    const std::string in = path("many.wav"), out = path("many-out.wav"), one = path("one.wav"), oneOut = path("one-out.wav");
    write_sound(in, SF_FORMAT_WAV | c.subtype, c.channels, c.rate, all);
    const Result r = run_tool({"--block-ms", "7.3", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    SNDFILE *f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(info.channels, c.channels);
    std::vector<int32_t> got(all.size());
    ASSERT_EQ(sf_readf_int(f, got.data(), sf_count_t(frames)), sf_count_t(frames));
    sf_close(f);
    for (size_t ch = 0; ch < width; ++ch) {
      if (c.subtype != SF_FORMAT_PCM_24) {  // a 24-bit file holds the words cut, as above
        EXPECT_EQ(summary_row(r.err, std::to_string(ch + 1)), expected_row(all, got, width, ch));
      }
      std::vector<int32_t> mono(frames), want(frames);
      for (size_t i = 0; i < frames; ++i) mono[i] = all[i * width + ch];
      write_sound(one, SF_FORMAT_WAV | c.subtype, 1, c.rate, mono);
      const Result m = run_tool({"--block-ms", "7.3", one, oneOut});
      ASSERT_EQ(m.status, 0) << m.err;
      EXPECT_EQ(summary_row(r.err, std::to_string(ch + 1)), summary_row(m.err, "mono")) << r.err << m.err;
      EXPECT_EQ(census_row(r.err, "frames of channel " + std::to_string(ch + 1) + ": "), census_row(m.err, "frames: "));
      f = sf_open(oneOut.c_str(), SFM_READ, &info);
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(sf_readf_int(f, want.data(), sf_count_t(frames)), sf_count_t(frames));
      sf_close(f);
      size_t wrong = 0, filtered = 0;
      for (size_t i = 0; i < frames; ++i) {
        wrong += got[i * width + ch] != want[i];
        filtered += want[i] != mono[i];
      }
      EXPECT_EQ(wrong, 0u) << "channel " << ch;
      EXPECT_GT(filtered, 0u) << "channel " << ch;
    }
  }
}

// Float and double files: every output sample equals the library's output on the converted words,
// written back as y / 2^31 in the file's format; NaN, infinities and overs are counted.
TEST_F(Tool, FloatInputGoesThroughTheLibraryAsWords) {
  struct Case {
    int subtype, rate;
  };
  for (const Case c : {Case{SF_FORMAT_FLOAT, 48000}, Case{SF_FORMAT_DOUBLE, 96000}}) {
    SCOPED_TRACE(c.rate);
    std::vector<double> x(24000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.9 * sin(0.01 * double(i)) + 0.05 * (i > 12000);
    x[100] = NAN;
    x[200] = INFINITY;
    x[300] = -INFINITY;
    x[400] = 1.5;
    x[500] = 1.0;  // one step past the largest word
    x[600] = -1.0;
    const std::string in = path("float.wav"), out = path("float-out.wav");
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | c.subtype;
    info.channels = 1;
    info.samplerate = c.rate;
    SNDFILE *f = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_double(f, x.data(), sf_count_t(x.size()));
    sf_close(f);

    const Result r = run_tool({in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 clipped to full scale, 1 NaN replaced by 0"), std::string::npos) << r.err;

    std::vector<double> stored(x.size());  // what the file holds, as the tool reads it
    f = sf_open(in.c_str(), SFM_READ, &info);
    sf_readf_double(f, stored.data(), sf_count_t(stored.size()));
    sf_close(f);
    std::vector<int32_t> words(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      dcr_word_fate fate;
      words[i] = dcr_word_from_float(stored[i], &fate);
    }
    alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
    DCR_State *h = DCR_Open(block, 1, uint32_t(c.rate), 0);
    const size_t blockFrames = size_t(c.rate / 100);
    for (size_t pos = 0; pos < words.size(); pos += blockFrames) {
      uint32_t bytes = uint32_t(std::min(blockFrames, words.size() - pos) * 4), room = bytes;
      if (c.rate > 48000) {
        DCR_Process_24_High_Precision(h, &words[pos], &bytes, &words[pos], &room);
      } else {
        DCR_Process_24(h, &words[pos], &bytes, &words[pos], &room);
      }
    }
    f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.subtype);
    std::vector<double> y(x.size() + 1);
    ASSERT_EQ(sf_readf_double(f, y.data(), sf_count_t(y.size())), sf_count_t(x.size()));
    sf_close(f);
    size_t wrong = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double want = c.subtype == SF_FORMAT_FLOAT ? double(float(dcr_float_from_word(words[i]))) : dcr_float_from_word(words[i]);
      wrong += y[i] != want;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// 24-bit output rounds the library's words as the 16-bit narrowing does (never truncates), and
// the summary's "DC after" is the mean of what was written: a constant offset, against a model.
TEST_F(Tool, TwentyFourBitOutputIsRoundedAndTheSummaryCountsIt) {
  const std::string in = path("dc24.wav"), out = path("dc24-out.wav");
  std::vector<int32_t> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = (0x123456 + int32_t(i % 7) - 3) * 256;
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, x);
  const Result r = run_tool({in, out});
  ASSERT_EQ(r.status, 0) << r.err;

  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, 1, 48000, 0);
  std::vector<int32_t> y = x;
  for (size_t at = 0; at < y.size(); at += 480) {
    uint32_t bytes = 480 * 4, room = bytes;
    DCR_Process_24(h, &y[at], &bytes, &y[at], &room);
  }
  size_t differ = 0;
  dcr_filter::WideSum sum = 0;
  for (int32_t &v : y) {
    const int32_t rounded = round24(v);
    differ += rounded != (v & ~0xFF);
    v = rounded;
    sum += v;
  }
  ASSERT_GT(differ, 0u) << "the model must tell rounding from truncation";
  EXPECT_EQ(words_in(out), y);
  char dc[64];
  snprintf(dc, sizeof dc, "%.8f", double(sum) / double(y.size()) / 2147483648.0);
  const size_t line = r.err.find("\nmono");
  ASSERT_NE(line, std::string::npos) << r.err;
  std::istringstream fields(r.err.substr(line + 1));
  std::string name, before, after;
  fields >> name >> before >> after;
  EXPECT_EQ(after, dc) << r.err;
}

// A channel's peak is its largest magnitude, on whichever side of zero it lies: audio that sits
// below zero (the negative rail itself, in 16-bit) and audio above it, in the 16-bit and the word
// summaries, mono and stereo.
TEST_F(Tool, ThePeakIsTheLargestMagnitudeOnEitherSide) {
  struct Case {
    const char *name;
    int format, channels;
    int32_t base, top;  // samples from base to base + top, in words
  } const cases[] = {
      {"16-bit below zero", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, -1073741824, 1 << 26},
      {"16-bit to the negative rail", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, INT32_MIN, 1 << 28},
      {"16-bit above zero", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1 << 29, 1 << 26},
      {"24-bit below zero", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, -1610612736, 1 << 26},
      {"24-bit above zero", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 1 << 29, 1 << 26},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> x(size_t(c.channels) * 4800);
    for (size_t i = 0; i < x.size(); ++i) x[i] = c.base + int32_t(int64_t(c.top) * int64_t(i % 101) / 100) / 65536 * 65536;
    const std::string in = path(std::string("peak-") + c.name + ".wav"), out = path(std::string("peak-") + c.name + "-out.wav");
    write_sound(in, c.format, c.channels, 48000, x);
    const Result r = run_tool({in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    int channels = 0;
    const std::vector<int32_t> inWords = read_words(in, channels), outWords = read_words(out, channels);
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_EQ(summary_row(r.err, c.channels == 1 ? "mono" : ch == 0 ? "left" : "right"),
                expected_row(inWords, outWords, size_t(c.channels), size_t(ch)))
          << r.err;
  }
}
