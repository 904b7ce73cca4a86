// SPDX-License-Identifier: Apache-2.0
// The WAV tool against the library: its output equals, byte for byte, what the library gives for
// the same samples in the same blocks; bad input fails cleanly and leaves no output behind;
// signals, FIFOs, symlinks and standard output get the whole output or none of it.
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

// Raw s16 stereo with a partial frame at the end (3 bytes): the library's bytes for the whole
// frames, then those 3 bytes unchanged, through pipes both ways.
TEST_F(Tool, RawModeWorksInAPipeAndKeepsAPartialFrame) {
  const std::vector<int16_t> s16 = to16(test_signal(2, 48000, 9));
  const std::string tail = "\x11\x22\x33";
  const std::string in = std::string(reinterpret_cast<const char *>(s16.data()), s16.size() * 2) + tail;
  Io io;
  io.inPipe = &in;
  io.outPipe = true;
  const Result r = run_tool({"--raw", "--format", "s16", "--channels", "2", "--rate", "48000", "-", "-"}, io);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("3 trailing bytes"), std::string::npos) << r.err;

  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, 2, 48000, 0);
  std::vector<int16_t> want(s16.size());
  for (size_t pos = 0; pos < s16.size(); pos += 960) {
    uint32_t bytes = uint32_t(std::min<size_t>(960, s16.size() - pos) * 2), room = bytes;
    DCR_Process(h, &s16[pos], &bytes, &want[pos], &room);
  }
  EXPECT_EQ(r.out, std::string(reinterpret_cast<const char *>(want.data()), want.size() * 2) + tail);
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

// Each hostile input or command line: the exit status, a one-line message naming what is wrong,
// no temporary file, and OUT as it was: absent, or with its earlier content.
TEST_F(Tool, HostileInputsFailCleanly) {
  const std::vector<int32_t> words = test_signal(2, 48000, 1);
  const std::vector<int16_t> s16 = to16(words);
  const std::string good = path("good.wav");
  write_file(good, wav16(s16, 2, 48000));
  write_file(path("text.wav"), "this is not audio\n");
  auto cut = [](const std::string &bytes) { return bytes.substr(0, bytes.size() / 3); };
  for (const auto &kind : {std::pair<int, std::string>{SF_FORMAT_AIFF, "aiff"}, {SF_FORMAT_AU, "au"}, {SF_FORMAT_W64, "w64"},
                           {SF_FORMAT_CAF, "caf"}, {SF_FORMAT_RF64, "rf64"}, {SF_FORMAT_WAV, "wav"}}) {
    write_sound(path("full." + kind.second), kind.first | SF_FORMAT_PCM_16, 2, 48000, words);
    write_file(path("cut." + kind.second), cut(read_file(path("full." + kind.second))));
  }
  std::string junk;  // 300 unknown chunks before the data
  for (int i = 0; i < 300; ++i) junk += std::string("junk") + std::string("\x20\0\0\0", 4) + std::string(32, 'j');
  write_file(path("chunks.wav"), cut(wav16(s16, 2, 48000, junk)));
  write_file(path("header43.wav"), read_file(good).substr(0, 43));
  write_sound(path("nine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 9, 48000, std::vector<int32_t>(9 * 1000, 1 << 16));
  const std::string cutPipe = cut(read_file(good)), cutW64Pipe = read_file(path("cut.w64")),
                    header43Pipe = read_file(path("header43.wav"));
  write_sound(path("u8.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 48000, test_signal(1, 48000, 1));
  std::string zeroRate = read_file(good);
  zeroRate.replace(24, 4, std::string(4, '\0'));  // the fmt chunk's sample rate
  write_file(path("rate0.wav"), zeroRate);
  write_file(path("empty.wav"), "");

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string mentions;
    const std::string *stdinBytes;
    size_t memoryLimit = 0;
    std::string stdinFile = "";  // standard input from this file
  };
  const std::string out = path("out.wav");
  const std::vector<std::string> raw = {"--raw", "--format", "s16", "--channels", "2", "--rate"};
  auto rawWith = [&](std::vector<std::string> more) {
    std::vector<std::string> a = raw;
    a.insert(a.end(), more.begin(), more.end());
    a.push_back(good);
    a.push_back(out);
    return a;
  };
  const std::string held = "the header declares 24000 frames, the file holds ";
  const Case cases[] = {
      {{path("missing.wav"), out}, 1, "missing.wav: cannot open", nullptr},
      {{path("text.wav"), out}, 1, "text.wav: not a sound file", nullptr},
      {{path("empty.wav"), out}, 1, "empty.wav: the file is empty", nullptr},
      {{path("cut.wav"), out}, 1, "cut.wav: truncated: " + held, nullptr},
      {{path("cut.aiff"), out}, 1, "cut.aiff: truncated: " + held, nullptr},
      {{path("cut.au"), out}, 1, "cut.au: truncated: " + held, nullptr},
      {{path("cut.w64"), out}, 1, "cut.w64: truncated: " + held, nullptr},
      {{path("cut.rf64"), out}, 1, "cut.rf64: truncated: " + held, nullptr},
      {{path("cut.caf"), out}, 1, "cut.caf: ", nullptr},
      {{path("chunks.wav"), out}, 1, "chunks.wav: truncated: " + held, nullptr},
      {{path("header43.wav"), out}, 1, "header43.wav: truncated: the file ends inside its header", nullptr},
      {{"-", out}, 1, "standard input: truncated: " + held, &cutPipe},
      {{"-", out}, 1, "standard input: truncated: " + held, &cutW64Pipe},
      {{"-", out}, 1, "standard input: truncated: the file ends inside its header", &header43Pipe},
      {{path("nine.wav"), out}, 1, "nine.wav: 9 channels; 1 to 8 are supported", nullptr},
      {{"-", out}, 1, "standard input: 9 channels", nullptr, 0, path("nine.wav")},
      {{path("u8.wav"), out}, 1, "unsupported sample format", nullptr},
      {{path("rate0.wav"), out}, 1, "rate0.wav: ", nullptr},
      {{good, good}, 1, "would overwrite the input", nullptr},
      {{good, g_dir}, 1, "is a directory", nullptr},
      {{good, path("no/such/dir/out.wav")}, 1, "cannot create a file in " + path("no/such/dir"), nullptr},
      {rawWith({"0"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"4.8e4"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({" 48000"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"+48000"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"4294967295"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"2147483648"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"2147483647", "--block-ms", "10000"}), 1, "the library takes at most", nullptr},
      {rawWith({"100000000", "--block-ms", "1000"}), 1, "good.wav: out of memory", nullptr, size_t(256) << 20},
      {{"--raw", "--format", "s16", "--channels", "0x2", "--rate", "48000", good, out}, 2, "--channels must be 1 to 8", nullptr},
      {{"--raw", "--format", "s16", "--channels", "2.0", "--rate", "48000", good, out}, 2, "--channels must be 1 to 8", nullptr},
      {{"--raw", "--format", "s16", "--channels", "9", "--rate", "48000", good, out}, 2, "--channels must be 1 to 8", nullptr},
      {{"--raw", "--format", "u8", "--channels", "2", "--rate", "48000", good, out}, 2, "--format must be", nullptr},
      {{"--raw", good, out}, 2, "--raw needs", nullptr},
      {{"--rate", "48000", good, out}, 2, "add --raw", nullptr},
      {{"--block-ms", "0", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "1e1", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "-5", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "10000.5", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "0.001", good, out}, 1, "shorter than one frame", nullptr},
      {{"--path", "sideways", good, out}, 2, "--path must be", nullptr},
      {{"--loud", good, out}, 2, "unknown option '--loud'", nullptr},
      {{good}, 2, "needs IN and OUT", nullptr},
      {{good, out, "extra"}, 2, "needs IN and OUT", nullptr},
  };
  for (const bool outExists : {false, true}) {
    for (const Case &c : cases) {
      // A sanitizer's runtime reserves more address space than any limit that starves the tool.
      if (c.memoryLimit != 0 && kSanitized) continue;
      SCOPED_TRACE(testing::Message() << (outExists ? "existing OUT, " : "") << c.mentions);
      if (outExists) {
        write_file(out, "an earlier output");
      } else {
        unlink(out.c_str());
      }
      Io io;
      io.inPipe = c.stdinBytes;
      io.inFile = c.stdinFile;
      io.memoryLimit = c.memoryLimit;
      const Result r = run_tool(c.args, io);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.rfind("dcr-filter: ", 0), 0u) << r.err;
      if (outExists) {
        EXPECT_EQ(read_file(out), "an earlier output");
      } else {
        EXPECT_FALSE(exists(out));
      }
      EXPECT_TRUE(no_temporaries());
    }
  }
  EXPECT_EQ(read_file(good), wav16(s16, 2, 48000));  // the refused overwrite left the input as it was
}

// Headers of streams whose writer did not know the length, and headers that are odd but whole:
// every frame is read, from a file and through a pipe.
TEST_F(Tool, StreamedLengthsAndOddHeadersAreReadToTheEnd) {
  const std::vector<int16_t> s16 = to16(test_signal(2, 48000, 2));
  const sf_count_t frames = sf_count_t(s16.size() / 2);
  std::string junk;
  for (int i = 0; i < 300; ++i) junk += std::string("junk") + std::string("\x21\0\0\0", 4) + std::string(34, 'j');
  std::string au;
  write_sound(path("stream.au"), SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 2));
  au = read_file(path("stream.au"));
  au.replace(8, 4, std::string(4, '\xFF'));  // AU's "size unknown"
  write_sound(path("stream.rf64"), SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 2));
  const std::string rf64 = read_file(path("stream.rf64"));
  ASSERT_EQ(rf64.substr(12, 4), "ds64");
  std::string rf64Unknown = rf64;
  rf64Unknown.replace(28, 8, std::string(8, '\xFF'));  // ds64's data size: unknown
  write_sound(path("stream.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 2));
  const std::string caf = read_file(path("stream.caf"));
  std::string cafUnknown = caf;
  ASSERT_NE(caf.find("data"), std::string::npos);
  cafUnknown.replace(caf.find("data") + 4, 8, std::string(8, '\xFF'));  // the data chunk's size: to the end
  struct Case {
    std::string name, bytes;
  };
  const Case cases[] = {
      {"ffffffff.wav", wav16(s16, 2, 48000, "", 0xFFFFFFFF)},
      {"7fffffff.wav", wav16(s16, 2, 48000, "", 0x7FFFFFFF)},
      {"chunks.wav", wav16(s16, 2, 48000, junk)},
      {"padded.wav", wav16(s16, 2, 48000, std::string("odd ") + std::string("\x03\0\0\0", 4) + "abc" + std::string(1, '\0'))},
      {"stream.au", au},
      {"whole.rf64", rf64},  // libsndfile reads RF64 and CAF whole only from a file
      {"unknown.rf64", rf64Unknown},
      {"whole.caf", caf},
      {"unknown.caf", cafUnknown},
  };
  for (const Case &c : cases) {
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.name + (viaPipe ? " through a pipe" : ""));
      const std::string in = path(c.name), out = path("out-" + c.name);
      write_file(in, c.bytes);
      Io io;
      io.inPipe = viaPipe ? &c.bytes : nullptr;
      const Result r = run_tool({"--quiet", viaPipe ? "-" : in, out}, io);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(frames_in(out), frames);
    }
  }
}

// SIGINT, SIGTERM and SIGHUP in the middle of a run (the input is a pipe that stays open) end the
// tool by that signal and leave no temporary file and no OUT. The same signal ignored by whoever
// started the tool (nohup, a shell's background job) stays ignored: the run goes on and ends
// whole. After SIGKILL, the temporary file left behind is named after OUT.
TEST_F(Tool, SignalsRemoveTheTemporaryFileUnlessIgnored) {
  const size_t declared = 48000 * 4 * 60;
  const std::string header = wav16(to16(test_signal(2, 48000, 3)), 2, 48000, "", int64_t(declared));
  const std::string rest(declared - (header.size() - 44), '\x01');
  const std::string out = path("signalled.wav");
  for (const bool ignored : {false, true}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      if (ignored && sig == SIGKILL) continue;
      SCOPED_TRACE(testing::Message() << "signal " << sig << (ignored ? ", ignored at the start" : ""));
      int p[2];
      ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
      const pid_t pid = spawn({"--quiet", "-", out}, p[0], -1, path("stderr.txt"), {}, ignored ? std::vector<int>{sig} : std::vector<int>{});
      close(p[0]);
      ASSERT_EQ(write(p[1], header.data(), header.size()), ssize_t(header.size()));
      for (int i = 0; i < 500 && no_temporaries(); ++i) usleep(10000);
      EXPECT_FALSE(no_temporaries());  // the run is under way
      kill(pid, sig);
      int status = 0;
      if (ignored) {
        usleep(100000);
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by an ignored signal";
        std::thread feed([&] { (void)!write(p[1], rest.data(), rest.size()); });
        waitpid(pid, &status, 0);
        feed.join();
      } else {
        waitpid(pid, &status, 0);
      }
      close(p[1]);
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read_file(path("stderr.txt"));
        EXPECT_EQ(frames_in(out), sf_count_t(declared / 4));
        unlink(out.c_str());
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(exists(out));
        if (sig == SIGKILL) {
          const std::vector<std::string> left = temporaries();
          ASSERT_EQ(left.size(), 1u);
          EXPECT_EQ(left[0].rfind(".signalled.wav.dcr-filter-", 0), 0u) << left[0];
          unlink(path(left[0]).c_str());
        }
      }
      EXPECT_TRUE(no_temporaries());
    }
  }
}

// A write into a closed pipe ends the tool by SIGPIPE, for headerless output (written as it goes,
// by a worker thread) as for a container (its header first, then the audio); with SIGPIPE ignored at the start,
// both fail with one line and status 1.
TEST_F(Tool, ABrokenPipeEndsRawAndContainerOutputAlike) {
  const std::string in = path("pipe-in.wav");
  ASSERT_EQ(run_shell("\"$GEN\" wav true 4000000 > " + in).status, 0);
  for (const bool raw : {false, true}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(testing::Message() << (raw ? "raw" : "WAV") << (ignored ? ", SIGPIPE ignored" : ""));
      std::vector<std::string> args{"--quiet", in, "-"};
      if (raw) args.insert(args.begin(), {"--raw", "--format", "s16", "--channels", "2", "--rate", "48000"});
      int p[2];
      ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
      const pid_t pid = spawn(args, -1, p[1], path("stderr.txt"), {}, ignored ? std::vector<int>{SIGPIPE} : std::vector<int>{});
      close(p[1]);
      char buf[1000];
      size_t got = 0;  // as `head -c 1000` does: the header and the audio come in writes of their own
      for (ssize_t n; got < sizeof buf && (n = read(p[0], buf + got, sizeof buf - got)) > 0;) got += size_t(n);
      EXPECT_EQ(got, sizeof buf);
      close(p[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      const std::string err = read_file(path("stderr.txt"));
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(err.find("standard output: write failed: Broken pipe"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << err;
        EXPECT_EQ(err, "");
      }
    }
  }
}

// A standard descriptor closed when the tool starts: reported when the run needs it, never
// reused for a file the tool opens; with standard error closed the tool does not run.
TEST_F(Tool, ClosedStandardDescriptorsAreReportedAndNotReused) {
  const std::string in = path("closed-in.wav"), want = path("closed-want.wav"), rf64 = path("closed-in.rf64");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 11));
  write_sound(rf64, SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 11));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  const std::string out = path("closed-out.wav");
  struct Case {
    std::string command;
    int status;
    std::string says;  // "" for a run that succeeds (and writes OUT) or says nothing
  };
  const Case cases[] = {
      {"\"$TOOL\" --quiet - " + out + " <&-", 1, "dcr-filter: standard input is closed\n"},
      {"\"$TOOL\" --quiet " + in + " - >&-", 1, "dcr-filter: standard output is closed\n"},
      {"\"$TOOL\" --quiet " + in + " /dev/stdout >&-", 1, "dcr-filter: standard output is closed\n"},
      {"cat " + rf64 + " 2>/dev/null | \"$TOOL\" --quiet - - >&-", 1, "dcr-filter: standard output is closed\n"},
      {"\"$TOOL\" --help >&-", 1, "dcr-filter: standard output is closed\n"},
      {"\"$TOOL\" --quiet " + in + " " + out + " >&- <&-", 0, ""},
      {"cat " + in + " | \"$TOOL\" --quiet - " + out + " >&-", 0, ""},
      {"\"$TOOL\" --quiet " + in + " " + out + " 2>&-", 1, ""},
  };
  // Under way with standard output closed: descriptor 1 holds the null device, not the
  // temporary file.
  {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const pid_t pid = spawn({"--quiet", "-", out}, p[0], kClosed, path("stderr.txt"));
    close(p[0]);
    const std::string header = wav16(to16(test_signal(2, 48000, 3)), 2, 48000, "", 48000 * 4 * 60);
    ASSERT_EQ(write(p[1], header.data(), header.size()), ssize_t(header.size()));
    for (int i = 0; i < 500 && no_temporaries(); ++i) usleep(10000);
    EXPECT_FALSE(no_temporaries());
    char link[PATH_MAX] = {};
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), link, sizeof link - 1);
    EXPECT_EQ(std::string(link, size_t(std::max<ssize_t>(n, 0))), "/dev/null");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(p[1]);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    unlink(out.c_str());
    const Result r = run_shell(c.command);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.says);
    if (c.status == 0) {
      EXPECT_EQ(read_file(out), read_file(want));
    } else {
      EXPECT_FALSE(exists(out));
    }
    EXPECT_TRUE(no_temporaries());
  }
}

// OUT naming a descriptor (/dev/stdout, /dev/fd/N, a process substitution) is written into like
// "-": a pipe there gets the whole output.
TEST_F(Tool, DescriptorNamesAreWrittenIntoLikeStandardOutput) {
  const std::string in = path("fd-in.wav"), want = path("fd-want.wav"), got = path("fd-got.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 12));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  for (const std::string &command :
       {"\"$TOOL\" --quiet " + in + " /dev/stdout | cat > " + got,
        "\"$TOOL\" --quiet " + in + " /dev/fd/3 3>&1 | cat > " + got,
        "\"$TOOL\" --quiet --raw --format s16 --channels 2 --rate 48000 " + in + " /dev/fd/3 3>&1 | cat > " + got + ".raw",
        "\"$TOOL\" --quiet " + in + " /dev/stdout > " + got,
        "exec /bin/bash -c \"\\\"\\$TOOL\\\" --quiet " + in + " >(cat > " + got + "); wait \\$!\""}) {
    SCOPED_TRACE(command);
    unlink(got.c_str());
    const Result r = run_shell(command);
    EXPECT_EQ(r.status, 0) << r.err;
    if (command.find("--raw") == std::string::npos) {
      EXPECT_EQ(read_file(got), read_file(want));
    }
  }
  EXPECT_EQ(read_file(got + ".raw").size(), read_file(in).size());
  EXPECT_TRUE(no_temporaries());
}

// A FIFO, the null device and a pipe on standard output get the whole output (a WAV, which needs seeks
// to write) and stay what they were.
TEST_F(Tool, NonRegularOutputsGetTheWholeOutput) {
  const std::string in = path("fifo-in.wav"), want = path("fifo-want.wav"), fifo = path("out.fifo");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 5));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  const std::string expected = read_file(want);

  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {  // gives up after 10 s if the tool never writes into the FIFO
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) == 1) {
      fcntl(fd, F_SETFL, 0);
      char buf[65536];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    }
    close(fd);
  });
  const Result r = run_tool({"--quiet", in, fifo});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(got, expected);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A node of its own for the null device (where the test may make one), so that a tool that
  // replaced its OUT would not replace the system's /dev/null.
  const std::string null = path("null");
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(run_tool({"--quiet", in, null}).status, 0);
    ASSERT_EQ(stat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }

  Io io;
  io.outPipe = true;
  const Result piped = run_tool({"--quiet", in, "-"}, io);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
}

// A symlinked OUT keeps its link and its target is replaced; the target keeps its mode bits. A
// new OUT gets the usual mode for the umask.
TEST_F(Tool, SymlinkAndModeAreKept) {
  const std::string in = path("link-in.wav"), want = path("link-want.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 6));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0755), 0);
  const std::string target = path("elsewhere/target.wav"), link = path("link.wav");
  write_file(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("elsewhere/target.wav", link.c_str()), 0);
  const Result r = run_tool({"--quiet", in, link});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(target), read_file(want));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  if (geteuid() == 0) {  // the owner, where the tool may set it
    ASSERT_EQ(chown(target.c_str(), 4321, 4321), 0);
    ASSERT_EQ(run_tool({"--quiet", in, link}).status, 0);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4321u);
  }

  const mode_t mask = umask(022);
  const std::string fresh = path("fresh.wav");
  EXPECT_EQ(run_tool({"--quiet", in, fresh}).status, 0);
  umask(mask);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// `dcr-filter a.wav - >> a.wav` is refused before anything is written.
TEST_F(Tool, StandardOutputThatIsTheInputIsRefused) {
  const std::string in = path("self.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 7));
  const std::string before = read_file(in);
  Io io;
  io.outFile = in;
  io.outAppend = true;
  const Result r = run_tool({in, "-"}, io);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard output is the input file"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(in), before);
}

TEST_F(Tool, DoubleDashEndsTheOptionsAndVersionNamesTheLibrary) {
  const std::string in = path("-dash.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 8));
  ASSERT_EQ(chdir(g_dir.c_str()), 0);
  const Result r = run_tool({"--quiet", "--", "-dash.wav", "-dash-out.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(path("-dash-out.wav")));
  Io io;
  io.outPipe = true;
  const Result v = run_tool({"--version"}, io);
  EXPECT_EQ(v.status, 0);
  EXPECT_NE(v.out.find(std::to_string(DCR_VERSION_MAJOR) + "." + std::to_string(DCR_VERSION_MINOR) + "." +
                       std::to_string(DCR_VERSION_PATCH)),
            std::string::npos)
      << v.out;
}

// Every chunk but the format's fields that follow the audio and the audio itself travels through
// byte for byte and in its place, before and after the audio, from a file and through a pipe:
// BWF's bext, iXML, LIST INFO and adtl, cue, JUNK, fact, smpl, inst and unknown chunks, odd sizes
// with their pad bytes; extensible channel masks and valid bits; RIFX, RF64, Wave64; AIFF and AIFC
// (FVER, COMT, MARK, NAME, AUTH, ANNO, (c), APPL, ID3). The audio is the library's, rounded to the
// bits the file keeps, and nothing is warned about.
TEST_F(Tool, EveryChunkIsCarriedOverInItsPlace) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 21), mono = test_signal(1, 48000, 22);
  const uint64_t frames = stereo.size() / 2;
  std::string bext = std::string("a description") + std::string(256 - 13, '\0') + "an originator" + std::string(32 - 13, '\0') +
                     std::string(32, 'r') + "2026-12-2501:02:03" + le(123456789, 8) + le(2, 2) + std::string(64 + 10 + 180, '\0') +
                     "coding history\r\n";
  const std::string info = chunk("LIST", "INFO" + chunk("INAM", "a title") + chunk("IART", "an artist\0"));
  const std::string cue = chunk("cue ", le(1, 4) + le(1, 4) + le(4800, 4) + "data" + le(0, 4) + le(0, 4) + le(4800, 4));
  const std::string adtl = chunk("LIST", "adtl" + chunk("labl", le(1, 4) + "first marker"));
  const std::string odd = chunk("odd ", "abc");
  const std::string ixml = chunk("iXML", "<BWFXML><PROJECT>p</PROJECT></BWFXML>");
  const std::string a16 = audio_bytes(stereo, 2, false);
  struct Case {
    std::string name, bytes;
    int bits;  // kept of each word
    int channels;
  };
  const Case cases[] = {
      {"bwf.wav",
       riff_file("RIFF",
                 chunk("JUNK", std::string(28, '\0')) + chunk("fmt ", fmt_body(1, 2, 16)) + chunk("bext", bext) + ixml +
                     chunk("fact", le(frames, 4)) + info + cue + odd,
                 a16, adtl + chunk("zzzz", "after the audio") + odd),
       16, 2},
      {"mono-fl.wav", riff_file("RIFF", chunk("fmt ", fmt_body(0xFFFE, 1, 24, 20, 0x1)) + chunk("smpl", std::string(36, '\1')),
                                audio_bytes(mono, 3, false), chunk("inst", "1234567")),
       20, 1},
      {"side.wav", riff_file("RIFF", chunk("fmt ", fmt_body(0xFFFE, 2, 24, 24, 0x600)), audio_bytes(stereo, 3, false), ""), 24, 2},
      {"big.rifx", riff_file("RIFX", chunk("fmt ", fmt_body(1, 2, 16, 0, 0, true), true) + chunk("LIST", "INFO", true),
                             audio_bytes(stereo, 2, true), chunk("zzzz", "x", true), true),
       16, 2},
      {"bwf.rf64", rf64_file(chunk("fmt ", fmt_body(1, 2, 16)) + chunk("bext", bext), a16, adtl, frames), 16, 2},
      {"chunks.w64", w64_file(w64_chunk("fmt ", fmt_body(1, 2, 16)) + w64_chunk("levl", "odd sized"), a16, w64_chunk("zzzz", "after")),
       16, 2},
      {"marked.aiff",
       aiff_file("AIFF",
                 chunk("COMM", comm_body(2, uint32_t(frames), 16), true) + chunk("COMT", be(1, 2) + be(0, 4) + be(0, 2) + be(3, 2) + "abc\0", true) +
                     chunk("MARK", be(1, 2) + be(1, 2) + be(4800, 4) + "\x05mark1", true) + chunk("NAME", "a name", true) +
                     chunk("AUTH", "an author", true) + chunk("ANNO", "a note", true) + chunk("(c) ", "2026", true) +
                     chunk("APPL", "dcrtsome data", true) + chunk("ID3 ", "ID3\x04\0\0\0\0\0\0", true) + chunk("zzzz", "odd", true),
                 audio_bytes(stereo, 2, true), chunk("INST", std::string(20, '\2'), true)),
       16, 2},
      {"sowt.aifc",
       aiff_file("AIFC",
                 chunk("FVER", be(0xA2805140, 4), true) + chunk("COMM", comm_body(1, uint32_t(mono.size()), 16, "sowt"), true) +
                     chunk("COMT", be(0, 2), true) + chunk("MARK", be(0, 2), true),
                 audio_bytes(mono, 2, false), ""),
       16, 1},
      {"in24.aifc",
       aiff_file("AIFC",
                 chunk("FVER", be(0xA2805140, 4), true) + chunk("COMM", comm_body(1, uint32_t(mono.size()), 24, "NONE"), true),
                 audio_bytes(mono, 3, true), chunk("COMT", be(0, 2), true)),
       24, 1},
  };
  for (const Case &c : cases) {
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.name + (viaPipe ? " through a pipe" : ""));
      const std::string in = path(c.name), out = path("out-" + c.name);
      write_file(in, c.bytes);
      ASSERT_GT(frames_in(in), 0) << "libsndfile reads the test's own file";
      Io io;
      io.inPipe = viaPipe ? &c.bytes : nullptr;
      const Result r = run_tool({viaPipe ? "-" : in, out}, io);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
      const std::string got = read_file(out);
      EXPECT_EQ(got.substr(0, 4), c.bytes.substr(0, 4));
      EXPECT_EQ(chunks_of(got), chunks_of(c.bytes));
      EXPECT_EQ(got.size(), c.bytes.size());
      // libsndfile reads Wave64's chunks after the audio as more of it: the test's frames only.
      std::vector<int32_t> want = filtered_words(in, c.bits), have = words_in(out);
      const size_t samples = size_t(frames) * size_t(c.channels);
      ASSERT_GE(want.size(), samples);
      ASSERT_GE(have.size(), samples);
      want.resize(samples);
      have.resize(samples);
      EXPECT_EQ(have, want);
    }
  }

  // A writer that left out the pad byte after odd-sized audio: the chunk after it is found all
  // the same, and the output has the pad byte.
  const std::string fmt24 = chunk("fmt ", fmt_body(1, 1, 24)), oddAudio = audio_bytes({mono.begin(), mono.begin() + 4801}, 3, false);
  const std::string padded = riff_file("RIFF", fmt24, oddAudio, chunk("LIST", "INFO" + chunk("INAM", "x"))), out = path("unpadded-out.wav");
  std::string unpadded = padded;
  unpadded.erase(12 + fmt24.size() + 8 + oddAudio.size(), 1);
  unpadded.replace(4, 4, le(unpadded.size() - 8, 4));
  write_file(path("unpadded.wav"), unpadded);
  const Result r = run_tool({"--quiet", path("unpadded.wav"), out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(chunks_of(read_file(out)), chunks_of(padded));
  EXPECT_EQ(read_file(out).size(), padded.size());
}

// What the output cannot carry is named on one warning line, and the run still succeeds: FLAC
// comments libsndfile has no string for, a chunk after the audio that the file cuts short, bytes
// after the audio that are no chunk, bytes past the container's end (but not zeros), an MD5 of
// the audio before filtering. The strings libsndfile carries arrive.
TEST_F(Tool, WhatCannotBeCarriedIsNamedOnOneWarningLine) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 23);
  const std::string fmt = chunk("fmt ", fmt_body(1, 2, 16)), a16 = audio_bytes(stereo, 2, false);
  const std::string cutChunk = riff_file("RIFF", fmt, a16, "zzzz" + le(100, 4) + "only some");
  const std::string stray = riff_file("RIFF", fmt, a16, "abc");
  const std::string md5 = riff_file("RIFF", fmt + chunk("MD5 ", std::string(16, '\x5A')), a16, "");
  const std::string flac = path("strings.flac");
  {
    SF_INFO info{};
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    info.channels = 2;
    info.samplerate = 48000;
    SNDFILE *f = sf_open(flac.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_set_string(f, SF_STR_TITLE, "a title");
    sf_set_string(f, SF_STR_ARTIST, "an artist");
    sf_set_string(f, SF_STR_DATE, "2026");
    sf_writef_int(f, stereo.data(), sf_count_t(stereo.size() / 2));
    sf_close(f);
  }
  struct Case {
    std::string name, bytes, warning;  // "": none
  };
  const Case cases[] = {
      {"cut-chunk.wav", cutChunk, "not carried over: the 'zzzz' chunk after the audio (cut: 9 of its 100 bytes are there)"},
      {"stray.wav", stray, "not carried over: 3 bytes after the audio that are not a chunk"},
      {"strings.flac", read_file(flac), ""},
      {"md5.wav", md5, "not carried over: the MD5 chunk (a checksum of the audio before filtering)"},
      {"past-end.wav", riff_file("RIFF", fmt, a16, "") + "TAG" + std::string(125, 'x'), "not carried over: 128 bytes after the container's end"},
      {"zeros-past-end.wav", riff_file("RIFF", fmt, a16, "") + std::string(4096, '\0'), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = path(c.name), out = path("out-" + c.name);
    write_file(in, c.bytes);
    const Result r = run_tool({"--quiet", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.warning.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err, "dcr-filter: " + in + ": warning: " + c.warning + "\n");
    }
    EXPECT_EQ(frames_in(out), sf_count_t(stereo.size() / 2));
    if (c.name != "strings.flac") {
      EXPECT_EQ(read_file(out).size(), riff_file("RIFF", fmt, a16, "").size());
    }
  }
  SF_INFO info{};
  SNDFILE *f = sf_open(path("out-strings.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(sf_get_string(f, SF_STR_TITLE), "a title");
  EXPECT_STREQ(sf_get_string(f, SF_STR_ARTIST), "an artist");
  EXPECT_STREQ(sf_get_string(f, SF_STR_DATE), "2026");
  sf_close(f);
}

// Files as another program writes them: a BWF from ffmpeg's -write_bext (time reference,
// originator, description) keeps its bext and LIST byte for byte; a FLAC from ffmpeg keeps
// the comments libsndfile carries and names the one it does not.
TEST_F(Tool, FfmpegsBroadcastWaveAndFlacKeepTheirMetadata) {
  if (system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string bwf = path("ffmpeg-bwf.wav"), flac = path("ffmpeg.flac");
  const std::string sine = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:d=0.5:r=48000 -af volume=0.5 ";
  ASSERT_EQ(system((sine + "-c:a pcm_s24le -write_bext 1 -metadata time_reference=123456789 -metadata originator=dcr "
                           "-metadata description='a take' -metadata title=t1 '" + bwf + "'").c_str()), 0);
  ASSERT_EQ(system((sine + "-c:a flac -metadata title='a title' -metadata artist='an artist' -metadata project=p '" + flac + "'").c_str()), 0);
  const std::string bwfBytes = read_file(bwf);
  ASSERT_NE(bwfBytes.find("bext"), std::string::npos);
  const Result r = run_tool({"--quiet", bwf, path("ffmpeg-bwf-out.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(chunks_of(read_file(path("ffmpeg-bwf-out.wav"))), chunks_of(bwfBytes));

  const Result f = run_tool({"--quiet", flac, path("ffmpeg-out.flac")});
  ASSERT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
  EXPECT_NE(f.err.find("warning: not carried over: the FLAC comment project"), std::string::npos) << f.err;
  SF_INFO info{};
  SNDFILE *o = sf_open(path("ffmpeg-out.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(sf_get_string(o, SF_STR_TITLE), "a title");
  EXPECT_STREQ(sf_get_string(o, SF_STR_ARTIST), "an artist");
  sf_close(o);
}

// A WAV whose writer did not know the length (data size 0xFFFFFFFF, a fact of 0), through a
// pipe: the output keeps the chunks, gets a JUNK at the front that would become RF64's ds64 past
// 4 GiB, and its sizes and fact count what was written.
TEST_F(Tool, AStreamOfUnknownLengthKeepsItsChunksAndGetsItsSizes) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 24);
  const uint64_t frames = stereo.size() / 2;
  const std::string junk = chunk("JUNK", std::string(28, '\0')), fmt = chunk("fmt ", fmt_body(1, 2, 16)),
                    list = chunk("LIST", "INFO" + chunk("INAM", "live"));
  // Without a JUNK of its own, and with one at the front as an RF64-ready recorder writes it,
  // which then serves (no second one).
  for (const bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    const std::string before = (ready ? junk : "") + fmt + chunk("fact", le(0, 4)) + list;
    const std::string bytes = "RIFF" + le(0xFFFFFFFF, 4) + "WAVE" + before + "data" + le(0xFFFFFFFF, 4) + audio_bytes(stereo, 2, false);
    Io io;
    io.inPipe = &bytes;
    const std::string out = path("unknown-out.wav");
    const Result r = run_tool({"--quiet", "-", out}, io);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string got = read_file(out);
    EXPECT_EQ(chunks_of(got), (std::vector<std::string>{junk, fmt, chunk("fact", le(frames, 4)), list, "data"}));
    EXPECT_EQ(got.substr(0, 8), "RIFF" + le(got.size() - 8, 4));
    EXPECT_EQ(got.substr(got.size() - frames * 4 - 8, 8), "data" + le(frames * 4, 4));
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
  __int128 sum = 0;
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

// A complete WAV, with a chunk after its audio, on a pipe whose writer stays open: the tool ends
// where the container's own size says it ends, with that chunk, without waiting for the writer.
TEST_F(Tool, AStreamEndsAtItsContainersEndThoughTheWriterStaysOpen) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 25);
  const std::string after = chunk("LIST", "INFO" + chunk("ICMT", "after the audio"));
  const std::string bytes = riff_file("RIFF", chunk("fmt ", fmt_body(1, 2, 16)), audio_bytes(stereo, 2, false), after);
  const std::string out = path("open-writer.wav");
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const pid_t pid = spawn({"--quiet", "-", out}, p[0], -1, path("stderr.txt"));
  close(p[0]);
  std::thread feeder([&] { EXPECT_EQ(write(p[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); });
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  feeder.join();
  close(p[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << read_file(path("stderr.txt"));
  EXPECT_EQ(chunks_of(read_file(out)), chunks_of(bytes));
}

// libsndfile's float WAV and AIFF carry a PEAK chunk: the output's gives the peak of each channel
// as written, and the first frame where it is, in the container's byte order.
TEST_F(Tool, PeakChunksDescribeTheAudioWritten) {
  for (const int major : {SF_FORMAT_WAV, SF_FORMAT_AIFF}) {
    SCOPED_TRACE(major);
    const std::string in = path(major == SF_FORMAT_WAV ? "peak.wav" : "peak.aiff"), out = path("out-peak");
    std::vector<double> x(2 * 24000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.4 * sin(0.003 * double(i)) + (i % 2 ? -0.2 : 0.3);
    SF_INFO info{};
    info.format = major | SF_FORMAT_FLOAT;
    info.channels = 2;
    info.samplerate = 48000;
    SNDFILE *f = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_double(f, x.data(), 24000);
    sf_close(f);
    const std::string before = read_file(in);
    ASSERT_NE(before.find("PEAK"), std::string::npos);
    const Result r = run_tool({"--quiet", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<float> y(x.size());
    f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sf_readf_float(f, y.data(), 24000), 24000);
    sf_close(f);
    std::string want;
    for (size_t c = 0; c < 2; ++c) {
      float peak = 0;
      uint32_t at = 0;
      for (size_t i = c; i < y.size(); i += 2) {
        if (fabsf(y[i]) > peak) {
          peak = fabsf(y[i]);
          at = uint32_t(i / 2);
        }
      }
      uint32_t bits;
      memcpy(&bits, &peak, 4);
      want += major == SF_FORMAT_WAV ? le(bits, 4) + le(at, 4) : be(bits, 4) + be(at, 4);
    }
    const std::string got = read_file(out);
    const size_t peakAt = got.find("PEAK");
    ASSERT_NE(peakAt, std::string::npos);
    EXPECT_EQ(peakAt, before.find("PEAK"));
    EXPECT_EQ(got.substr(peakAt + 16, 16), want);
    EXPECT_EQ(got.substr(peakAt, 16), before.substr(peakAt, 16));  // id, size, version, time stamp as they were
  }
}

// A stream longer than any 32-bit size field, and every placeholder a writer that could not seek
// leaves in the header, is read to its end and written whole (the output turns RF64 past 4 GiB):
// long_stream writes the header and 4.4e9 bytes into a pipe, and the output, through another,
// is checked sample by sample against the library. The file case is a sparse file of zeros.
// 10-20 s for both on a shared 15-core machine: the output streams into its pipe as it is made.
TEST_F(Tool, LongStreamsAreReadToTheirEnd) {
  if (kSanitized) GTEST_SKIP() << "4.4e9 bytes take minutes under a sanitizer; the short cases below cover the reading";
  const uint64_t bytes = 4400000000;
  int toTool = -1;
  const pid_t gen = spawn_into_pipe({DCR_LONG_STREAM_PATH, "wav", "0xFFFFFFFF", std::to_string(bytes)}, toTool);
  int fromTool[2];
  ASSERT_EQ(pipe2(fromTool, O_CLOEXEC), 0);
  fcntl(fromTool[0], F_SETPIPE_SZ, 1 << 20);
  const pid_t tool = spawn({"--quiet", "-", "-"}, toTool, fromTool[1], path("long-stderr.txt"));
  close(toTool);
  close(fromTool[1]);

  // The library on the same pattern in the same 10 ms blocks.
  alignas(8) unsigned char instance[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(instance, 2, long_stream::kRate, 0);
  const size_t block = 480 * 2;
  std::vector<int16_t> in(block), want(block), got;
  uint64_t frame = 0, wrong = 0;
  size_t wantAt = block;  // samples of `want` already compared
  auto next_block = [&] {
    for (size_t i = 0; i < block; ++i) in[i] = long_stream::sample(uint32_t((frame + i / 2) % long_stream::kPeriodFrames), int(i % 2));
    uint32_t n = uint32_t(block * 2), room = n;
    DCR_Process(h, in.data(), &n, want.data(), &room);
    frame += block / 2;
    wantAt = 0;
  };
  std::vector<unsigned char> carry;  // a sample split between reads
  uint64_t declared = 0;
  const uint64_t seen = read_wav_stream(fromTool[0], declared, [&](const unsigned char *p, size_t n) {
    size_t i = 0;
    if (!carry.empty()) {
      carry.push_back(p[i++]);
      int16_t s;
      memcpy(&s, carry.data(), 2);
      if (wantAt == block) next_block();
      wrong += s != want[wantAt++];
      carry.clear();
    }
    for (; i + 2 <= n; i += 2) {
      int16_t s;
      memcpy(&s, p + i, 2);
      if (wantAt == block) next_block();
      wrong += s != want[wantAt++];
    }
    if (i < n) carry.push_back(p[i]);
  });
  close(fromTool[0]);
  EXPECT_EQ(wait_status(tool), 0) << read_file(path("long-stderr.txt"));
  EXPECT_EQ(wait_status(gen), 0);
  EXPECT_EQ(seen, bytes);
  EXPECT_EQ(declared, 0x7FFFF000u);  // a stream of unknown length goes out with the placeholder
  EXPECT_EQ(wrong, 0u);

  // A file whose data size is 0xFFFFFFFF, holding 4.4e9 bytes (of zeros, in a sparse file).
  const std::string sparse = path("sparse.wav");
  write_file(sparse, wav16({}, 2, 48000, "", 0xFFFFFFFF));
  ASSERT_EQ(truncate(sparse.c_str(), off_t(44 + bytes)), 0);
  // Its output goes to the null device (the stream above has shown what the output holds).
  const Result r = run_tool({sparse, "/dev/null"});
  unlink(sparse.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(": 1100000000 frames, "), std::string::npos) << r.err;
}


// The sizes a writer leaves when it cannot seek back (sox's own among them), and a size of 0 that
// was never filled in, mean "to the end", from a file and through a pipe; a true size ends the
// audio there (the bytes after it are not audio, and a pipe that stays open is not waited for),
// and a partial frame at its end is reported.
TEST_F(Tool, PlaceholderSizesAreReadToTheEndAndTrueSizesToThemselves) {
  struct Case {
    std::string kind, field;
    uint64_t bytes, frames;
    std::string note;
  };
  const Case cases[] = {
      {"wav", "0xFFFFFFFF", 1000000, 250000, ""},
      {"wav", "0x7FFFFFFF", 1000000, 250000, ""},
      {"wav", "0x7FFFF000", 1000000, 250000, ""},   // sox on a pipe
      {"wav", "0", 1000000, 250000, ""},            // a recorder that lost power
      {"aiff", "0x7F000000", 1000000, 250000, ""},  // sox on a pipe
      {"aiff", "0xFFFFFFFF", 1000000, 250000, ""},
      {"aiff", "0", 1000000, 250000, ""},
      {"wav", "800000", 1000000, 200000, ""},       // what follows the declared audio is not audio
      {"aiff", "800000", 1000000, 200000, ""},
      {"wav", "800003", 1000000, 200000, "3 trailing bytes (a partial frame) dropped"},
  };
  for (const Case &c : cases) {
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.kind + " " + c.field + (viaPipe ? " through a pipe" : ""));
      const std::string in = path("placeholder." + c.kind), out = path("placeholder-out." + c.kind);
      const std::string gen = "\"$GEN\" " + c.kind + " " + c.field + " " + std::to_string(c.bytes);
      const Result r = viaPipe ? run_shell(gen + " | \"$TOOL\" - " + out)
                               : run_shell(gen + " > " + in + " && \"$TOOL\" " + in + " " + out);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(frames_in(out), sf_count_t(c.frames));
      EXPECT_NE(r.err.find(": " + std::to_string(c.frames) + " frames, "), std::string::npos) << r.err;
      if (!c.note.empty()) {
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
      }
    }
  }

  // A data size of 0 that the RIFF size shows to be true (a chunk follows): no audio.
  std::string empty = wav16({}, 2, 48000) + "LIST" + std::string("\x04\0\0\0", 4) + "INFO";
  empty.replace(4, 4, std::string("\x30\0\0\0", 4));
  write_file(path("empty-with-list.wav"), empty);
  const Result e = run_tool({path("empty-with-list.wav"), path("empty-out.wav")});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(frames_in(path("empty-out.wav")), 0);

  // sox's own streams: WAV (WAVE_FORMAT_EXTENSIBLE, 32-bit) and AIFF, 1 s each.
  for (const std::string type : {"wav", "aiff"}) {
    SCOPED_TRACE("sox " + type);
    const std::string out = path("sox-out." + type);
    const Result r = run_shell("sox -n -t " + type + " - synth 1 sine 440 2>/dev/null | \"$TOOL\" --quiet - " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(frames_in(out), 48000);
  }

  // A complete WAV through a pipe whose writer stays open: finished at its declared end.
  const std::string whole = wav16(to16(test_signal(2, 48000, 4)), 2, 48000) + "LIST" + std::string(4, '\0');
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const std::string out = path("held-open.wav");
  const pid_t pid = spawn({"--quiet", "-", out}, p[0], -1, path("stderr.txt"));
  close(p[0]);
  ASSERT_EQ(write(p[1], whole.data(), whole.size()), ssize_t(whole.size()));
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  const bool ended = WIFEXITED(status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(p[1]);
  ASSERT_TRUE(ended) << "still waiting for the writer after 10 s";
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(path("stderr.txt"));
  EXPECT_EQ(frames_in(out), 24000);
}

// FLAC through a pipe (its decoder reads the stream itself, so the tool reads it from a copy),
// also with the unknown length sox leaves in its header.
TEST_F(Tool, FlacThroughAPipeIsReadWhole) {
  const std::string in = path("in.flac"), want = path("want.flac"), out = path("out.flac");
  write_sound(in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 13));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  const std::string bytes = read_file(in);
  Io io;
  io.inPipe = &bytes;
  const Result r = run_tool({"--quiet", "-", out}, io);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out), read_file(want));
  const Result s = run_shell("sox -n -t flac - synth 1 sine 440 2>/dev/null | \"$TOOL\" --quiet - " + out);
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(frames_in(out), 48000);
}

// The temporary copies a pipe or device needs live in TMPDIR (a container libsndfile writes, a
// FLAC stream read): when it is missing or full, the message names it, not standard input or OUT.
TEST_F(Tool, AMissingOrFullTemporaryDirectoryIsNamed) {
  const std::string flac = path("tmpdir-in.flac");
  write_sound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 14));
  const std::string missing = path("no-such-dir");
  const Result r = run_shell("TMPDIR=" + missing + " \"$TOOL\" --quiet " + flac + " /dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dcr-filter: the temporary file in TMPDIR (" + missing + "): cannot create it: No such file or directory\n");

  // A full disk, as a file size limit shows it: the copy for the output, and the copy of a FLAC
  // stream from standard input.
  const char *tmp = getenv("TMPDIR");
  const std::string copy = tmp != nullptr && *tmp != '\0' ? "the temporary file in TMPDIR (" + std::string(tmp) + ")" : "the temporary file in /tmp";
  Io io;
  io.fileSizeLimit = 20000;
  Result full = run_tool({"--quiet", flac, "/dev/null"}, io);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.rfind("dcr-filter: " + copy + " for /dev/null: write failed", 0), 0u) << full.err;
  const std::string flacBytes = read_file(flac);
  io.inPipe = &flacBytes;
  full = run_tool({"--quiet", "-", path("tmpdir-out.flac")}, io);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "dcr-filter: " + copy + " for standard input: write failed: File too large\n");
  EXPECT_TRUE(no_temporaries());
}

// An existing OUT this user may not write is refused, as a shell's > refuses it, and left as it
// was; one it may write is replaced. (As root, the tool runs without the capability that lets
// root write any file.)
TEST_F(Tool, AWriteProtectedOutputIsRefused) {
  const std::string dir = path("protected");
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const std::string in = dir + "/in.wav", locked = dir + "/locked.wav", open = dir + "/open.wav";
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 15));
  write_file(locked, "kept");
  write_file(open, "replaced");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(chmod(open.c_str(), 0666), 0);
  ASSERT_EQ(chmod(in.c_str(), 0644), 0);
  Io io;
  io.withoutDacOverride = geteuid() == 0;
  const Result r = run_tool({"--quiet", in, locked}, io);
  const Result w = run_tool({"--quiet", in, open}, io);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dcr-filter: " + locked + ": the file is write-protected (mode 0444); it is not replaced\n");
  EXPECT_EQ(read_file(locked), "kept");
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(frames_in(open), 24000);
}

// The other tools: help on standard output with status 0, a full disk as a failure, and the
// sample format asked for.
TEST_F(Tool, ResponseAndWavtoolReportWhatTheyDo) {
  const std::string out = path("other-stdout.txt");
  Result r = run_shell("\"$RESPONSE\" --help > " + out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out).rfind("usage: dcr-response", 0), 0u) << read_file(out);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(path("--help")));
  r = run_shell("\"$RESPONSE\" --loud");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("usage: dcr-response", 0), 0u) << r.err;
  // A full disk under the first curve's file.
  const std::string full = path("response-full");
  ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/full", (full + "/response-pcm16-11025.csv").c_str()), 0);
  r = run_shell("\"$RESPONSE\" " + full + " > /dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dcr-response: cannot write " + full + "/response-pcm16-11025.csv: No space left on device\n");

  const std::string wav = path("wavtool.wav");
  for (const auto &f : {std::pair<std::string, int>{"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24},
                        {"pcm32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT}}) {
    SCOPED_TRACE(f.first);
    r = run_shell("\"$WAVTOOL\" example " + wav + " --format " + f.first + " --seconds 0.1");
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    SNDFILE *sf = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr);
    sf_close(sf);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, f.second);
    EXPECT_EQ(info.frames, 4800);
  }
  r = run_shell("\"$WAVTOOL\" example " + path("bad.wav") + " --format pcm8");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--format must be"), std::string::npos) << r.err;
  r = run_shell("\"$WAVTOOL\" example /dev/full --seconds 0.1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
  r = run_shell("\"$WAVTOOL\" csv " + wav + " /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full: write failed: No space left on device"), std::string::npos) << r.err;
}

// dcr-response writes only into a directory that is there; an empty name would be the root. As
// root, the empty name runs in a mount namespace of its own with the root read-only, so that a
// tool which takes it anyway cannot write there.
TEST_F(Tool, ResponseWritesOnlyIntoAnExistingDirectory) {
  const std::string file = path("response-not-a-dir");
  write_file(file, "x");
  const std::string missing = path("response-missing");
  struct Case {
    std::string dir;
    int status;
    std::string err;
  };
  for (const Case &c : std::vector<Case>{
           {"", 2, "dcr-response: an empty directory name\n"},
           {missing, 1, "dcr-response: " + missing + ": No such file or directory\n"},
           {file, 1, "dcr-response: " + file + ": not a directory\n"},
           {missing + "/", 1, "dcr-response: " + missing + "/: No such file or directory\n"},
       }) {
    SCOPED_TRACE("'" + c.dir + "'");
    std::string command = "\"$RESPONSE\" \"" + c.dir + "\" > /dev/null";
    if (c.dir.empty() && geteuid() == 0) {
      if (system("unshare -m true 2>/dev/null") != 0) {
        fputs("note: running as root without unshare -m: the empty name is not tried\n", stderr);
        continue;
      }
      command = "unshare -m sh -c \"mount -o remount,bind,ro / && exec \\\"$RESPONSE\\\" \\\"\\\" > /dev/null\"";
    }
    const Result r = run_shell(command);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(exists(missing));
  EXPECT_EQ(read_file(file), "x");
}

// dcr-wavtool reads its numbers as dcr-filter does and refuses what does not parse, an unknown
// option or one without its value, before it writes anything.
TEST_F(Tool, WavtoolRefusesWhatDoesNotParse) {
  const std::string wav = path("wavtool-refused.wav");
  write_sound(path("wavtool-in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::vector<int32_t>(80, 0));
  struct Case {
    std::string args;
    int status;
    std::string err;  // the start of the one line
  };
  for (const Case &c : std::vector<Case>{
           {"example OUT --rate 99999999999", 1, "--rate must be a whole number from 1 to 2147483647, not '99999999999'"},
           {"example OUT --rate 48k", 1, "--rate must be"},
           {"example OUT --rate 0", 1, "--rate must be"},
           {"example OUT --rate -48000", 1, "--rate must be"},
           {"example OUT --rate 4.8e4", 1, "--rate must be"},
           {"example OUT --channels 9", 1, "--channels must be a whole number from 1 to 8, not '9'"},
           {"example OUT --channels 2x", 1, "--channels must be"},
           {"example OUT --seconds nan", 1, "--seconds must be a number of seconds above 0 and up to 86400, not 'nan'"},
           {"example OUT --seconds inf", 1, "--seconds must be"},
           {"example OUT --seconds 0", 1, "--seconds must be"},
           {"example OUT --seconds 1e1", 1, "--seconds must be"},
           {"example OUT --seconds 86401", 1, "--seconds must be"},
           {"example OUT --seconds 0.00001", 1, "--seconds 0.00001 at 48000 Hz is not one frame"},
           {"example OUT --format pcm8", 1, "--format must be"},
           {"example OUT --loud 1", 2, "unknown option or argument '--loud'"},
           {"example OUT extra", 2, "unknown option or argument 'extra'"},
           {"example OUT --rate", 2, "--rate needs a value"},
           {"csv IN OUT --every 0", 1, "--every must be a whole number from 1 to 2147483647, not '0'"},
           {"csv IN OUT --every 8x", 1, "--every must be"},
           {"csv IN OUT --every", 2, "--every needs a value"},
           {"csv IN OUT --rate 8000", 2, "unknown option or argument '--rate'"},
       }) {
    SCOPED_TRACE(c.args);
    std::string args = c.args;
    args.replace(args.find("OUT"), 3, wav);
    if (args.find("IN ") != std::string::npos) args.replace(args.find("IN "), 3, path("wavtool-in.wav") + " ");
    // A value taken for what it is not can mean a file without end: 4 MiB ends it (SIGXFSZ).
    const Result r = run_shell("ulimit -f 4096; \"$WAVTOOL\" " + args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("dcr-wavtool: " + c.err, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(exists(wav));
    unlink(wav.c_str());
  }
  // What parses is taken as written: 4.5 s at 8000 Hz, 3 channels, and the CSV every 100th frame.
  Result r = run_shell("\"$WAVTOOL\" example " + wav + " --rate 8000 --channels 3 --seconds 4.5");
  ASSERT_EQ(r.status, 0) << r.err;
  SF_INFO info{};
  SNDFILE *sf = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr);
  sf_close(sf);
  EXPECT_EQ(info.samplerate, 8000);
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.frames, 36000);
  r = run_shell("\"$WAVTOOL\" csv " + wav + " " + path("wavtool.csv") + " --every 100");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = read_file(path("wavtool.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 360);
}
