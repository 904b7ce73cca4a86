// SPDX-License-Identifier: Apache-2.0
// dcr-filter's writing side: the samples at the rails and at the precision the format declares, the
// chunks that describe the audio (fact, PEAK, levl), the summary's census, and how the output file
// is committed (flushed, closed, renamed; its mode under the umask).
#include "filter_tool.h"

#include <sys/stat.h>

using namespace filter_tool;

namespace {

// The tool's fixture: a directory of its own for each suite.
using FilterOutput = Tool;

// Rounds words to `bits` as the tool is meant to: half up, saturating at the positive rail.
std::vector<int32_t> rounded(std::vector<int32_t> w, int bits) {
  const int shift = 32 - bits;
  for (int32_t &v : w)
    v = int32_t(std::min<int64_t>((int64_t(v) + (int64_t(1) << (shift - 1))) >> shift, (int64_t(1) << (bits - 1)) - 1) *
                (int64_t(1) << shift));
  return w;
}

int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

}  // namespace

// Output at the positive rail stays there (a square wave at full scale overshoots into the
// library's saturation, one step past what 24 bits hold), and a format that declares fewer bits
// than its container is rounded to them: 20 bits in a plain format chunk's 3-byte samples, 12
// valid bits of an extensible 16. From a file and through a pipe.
TEST_F(FilterOutput, SamplesAreRoundedToTheDeclaredBitsAndSaturateAtTheRails) {
  struct Case {
    std::string name, fmt;
    int bytes, bits;
  };
  const Case cases[] = {
      {"24-bit", fmt_body(1, 1, 24), 3, 24},
      {"20 bits in 3 bytes", fmt_body(1, 1, 20), 3, 20},
      {"12 valid bits of 16", fmt_body(0xFFFE, 1, 16, 12, 4), 2, 12},
      {"16-bit", fmt_body(1, 1, 16), 2, 16},
  };
  // Full scale, square, 240 frames a half period, on the declared grid.
  std::vector<int32_t> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = (i / 240) % 2 ? INT32_MIN : 0x7FFFFFFF;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> in = rounded(x, c.bits);
    const std::string file = riff_file("RIFF", chunk("fmt ", c.fmt), audio_bytes(in, c.bytes, false), "");
    write_file(path("rail-in.wav"), file);
    // The library on the container's samples, kept to the declared bits.
    const std::vector<int32_t> want =
        c.bytes == 2 ? rounded(filtered_words(path("rail-in.wav"), 16), c.bits) : filtered_words(path("rail-in.wav"), c.bits);
    ASSERT_EQ(want.size(), x.size());
    ASSERT_NE(std::count(want.begin(), want.end(), rounded({0x7FFFFFFF}, c.bits)[0]), 0) << "the rail must be reached";
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(pipe ? "pipe" : "file");
      Io io;
      io.inPipe = pipe ? &file : nullptr;
      const Result r = run_tool({"--quiet", pipe ? "-" : path("rail-in.wav"), path("rail-out.wav")}, io);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(words_in(path("rail-out.wav")), want);
    }
  }
}

// 16-bit samples on a path that takes words (--path first-order or high-precision, or above
// 48000 Hz) come back as 16-bit samples kept to the bits the format declares, as on the 16-bit
// path: 12 valid bits of an extensible 16.
TEST_F(FilterOutput, WidenedSixteenBitSamplesAreRoundedToTheDeclaredBitsToo) {
  std::vector<int32_t> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = int32_t(((i * 7919) % 4001) * 0x40000) - 0x10000000;
  x = rounded(x, 12);
  const std::string file = riff_file("RIFF", chunk("fmt ", fmt_body(0xFFFE, 1, 16, 12, 4)), audio_bytes(x, 2, false), "");
  write_file(path("widened-in.wav"), file);
  struct Case {
    const char *path;
    int32_t (*call)(DCR_State *, const int32_t *, uint32_t *, int32_t *, uint32_t *);
  } const cases[] = {{"first-order", DCR_Process_24}, {"high-precision", DCR_Process_24_High_Precision}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // The library on the widened samples in the tool's blocks of 10 ms, narrowed to 16 bits, then
    // to the 12 declared.
    alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
    DCR_State *h = DCR_Open(block, 1, 48000, 0);
    std::vector<int32_t> y = x;
    for (size_t at = 0; at < y.size(); at += 480) {
      uint32_t bytes = 480 * 4, room = bytes;
      c.call(h, &y[at], &bytes, &y[at], &room);
    }
    const std::vector<int32_t> want = rounded(rounded(y, 16), 12);
    ASSERT_NE(want, rounded(y, 16)) << "the model must tell 12 bits from 16";
    const Result r = run_tool({"--quiet", "--path", c.path, path("widened-in.wav"), path("widened-out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(words_in(path("widened-out.wav")), want);
  }
}

// The chunks that count the frames hold what was written, wherever they sit: a fact after the
// audio behind another chunk, a fact in RIFX (big-endian like the rest of its header), before and
// after the audio; into a file and into a pipe.
TEST_F(FilterOutput, FactChunksCountTheFramesWhereverTheySit) {
  const std::vector<int32_t> mono = test_signal(1, 48000, 41);
  const uint64_t frames = mono.size();
  const std::string list = chunk("LIST", "INFO" + chunk("ICMT", "odd")), cue = chunk("cue ", be(0, 4), true);
  const std::string fmt = chunk("fmt ", fmt_body(1, 1, 16)), fmtBig = chunk("fmt ", fmt_body(1, 1, 16, 0, 0, true), true);
  struct Case {
    std::string name;
    bool big;
    std::string before, after, wantBefore, wantAfter;
  };
  const Case cases[] = {
      {"fact after the audio, behind LIST", false, fmt, list + chunk("fact", le(0, 4)), fmt, list + chunk("fact", le(frames, 4))},
      {"RIFX fact before the audio", true, fmtBig + chunk("fact", be(7, 4), true) + cue, "",
       fmtBig + chunk("fact", be(frames, 4), true) + cue, ""},
      {"RIFX fact after the audio", true, fmtBig, cue + chunk("fact", be(7, 4), true), fmtBig, cue + chunk("fact", be(frames, 4), true)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = riff_file(c.big ? "RIFX" : "RIFF", c.before, audio_bytes(mono, 2, c.big), c.after, c.big);
    write_file(path("fact-in.wav"), in);
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(pipe ? "into a pipe" : "into a file");
      const std::string out = path("fact-out.wav");
      const Result r = pipe ? run_shell("\"$TOOL\" --quiet " + path("fact-in.wav") + " - | cat > " + out)
                            : run_tool({"--quiet", path("fact-in.wav"), out});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const std::string got = read_file(out);
      ASSERT_EQ(got.size(), in.size());
      EXPECT_EQ(got.substr(12, c.wantBefore.size()), c.wantBefore);
      EXPECT_EQ(got.substr(got.size() - c.wantAfter.size()), c.wantAfter);
    }
  }
}

// BWF's peak envelope describes the audio before filtering: it is not carried over, and the
// warning line names it (as it names an MD5 chunk), from a file and through a pipe.
TEST_F(FilterOutput, ALevlPeakEnvelopeIsDroppedAndNamed) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 42);
  const std::string bext = chunk("bext", std::string(602, 'b'));
  const std::string levl = chunk("levl", le(1, 4) + le(1, 4) + le(2, 4) + le(256, 4) + le(1, 4) + le(0, 4) + le(128, 4) +
                                             std::string(64, '\0') + std::string(384, '\x40'));
  const std::string in = riff_file("RIFF", chunk("fmt ", fmt_body(1, 2, 16)) + bext + levl, audio_bytes(stereo, 2, false), "");
  write_file(path("levl-in.wav"), in);
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    Io io;
    io.inPipe = pipe ? &in : nullptr;
    const Result r = run_tool({"--quiet", pipe ? "-" : path("levl-in.wav"), path("levl-out.wav")}, io);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "dcr-filter: " + std::string(pipe ? "standard input" : path("levl-in.wav")) +
                         ": warning: not carried over: the levl chunk (a peak envelope of the audio before filtering)\n");
    EXPECT_EQ(chunks_of(read_file(path("levl-out.wav"))), (std::vector<std::string>{chunk("fmt ", fmt_body(1, 2, 16)), bext, "data"}));
  }
}

// A PEAK chunk names the first frame where each channel's peak is reached, when the peak is
// reached again later: a full-scale square wave saturates the output at every edge.
TEST_F(FilterOutput, APeakPositionIsTheFirstOfTiedPeaks) {
  std::vector<int32_t> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = (i / 300) % 2 ? -32767 * 65536 : 32767 * 65536;
  const std::string peak = chunk("PEAK", le(1, 4) + le(0, 4) + le(0, 4) + le(0, 4));
  write_file(path("ties-in.wav"), riff_file("RIFF", chunk("fmt ", fmt_body(1, 1, 16)) + peak, audio_bytes(x, 2, false), ""));
  const Result r = run_tool({"--quiet", path("ties-in.wav"), path("ties-out.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int32_t> y = words_in(path("ties-out.wav"));
  int64_t most = 0;
  for (const int32_t v : y) most = std::max(most, magnitude(v));
  const auto first = std::find_if(y.begin(), y.end(), [&](int32_t v) { return magnitude(v) == most; });
  ASSERT_GT(std::count_if(first + 1, y.end(), [&](int32_t v) { return magnitude(v) == most; }), 0) << "a tie is needed";
  const std::string got = read_file(path("ties-out.wav"));
  const size_t at = got.find("PEAK");
  ASSERT_NE(at, std::string::npos);
  const float level = float(double(most) / 2147483648.0);
  uint32_t bits;
  memcpy(&bits, &level, 4);
  EXPECT_EQ(got.substr(at + 16, 8), le(bits, 4) + le(uint64_t(first - y.begin()), 4));
}

// The summary's census against what the library did, seen in its output: an instance that has
// gone idle copies silent blocks unchanged (here a small constant, within what counts as silence),
// while its tail filters and fades them. With blocks that divide the hold plus the fade (992
// frames at 48000 Hz: blocks of 16 and 32), and with blocks that do not.
TEST_F(FilterOutput, TheCensusCountsTheFramesTheLibraryBypassed) {
  std::vector<int32_t> x(48000, 50 * 256);
  std::mt19937 rng(43);
  for (size_t i = 0; i < 4000; ++i) x[i] = int32_t(rng() & 0xFFFFFF00u);
  write_file(path("census-in.wav"), riff_file("RIFF", chunk("fmt ", fmt_body(1, 1, 24)), audio_bytes(x, 3, false), ""));
  for (const char *ms : {"0.3333333", "0.6666667", "1.5", "10"}) {
    SCOPED_TRACE(ms);
    const Result r = run_tool({"--block-ms", ms, path("census-in.wav"), path("census-out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int32_t> y = words_in(path("census-out.wav"));
    ASSERT_EQ(y.size(), x.size());
    size_t same = 0;
    while (same < y.size() && y[y.size() - 1 - same] == x[x.size() - 1 - same]) ++same;
    ASSERT_GT(same, 0u);
    ASSERT_LT(same, 44000u);
    // The frames before the bypass are filtered or in the tail, as the library's silence test and
    // the census agree; the bypass is what the output shows.
    const std::string row = census_row(r.err, "frames: ");
    unsigned long long filtered = 0, tail = 0, bypassed = 0;
    ASSERT_EQ(sscanf(row.c_str(), "%llu filtered, %llu in a silence tail, %llu bypassed", &filtered, &tail, &bypassed), 3) << r.err;
    EXPECT_EQ(bypassed, same) << row;
    EXPECT_EQ(filtered + tail, x.size() - same) << row;
    EXPECT_GE(filtered, 4000u) << row;
  }
}

// A stream whose size is a placeholder and whose audio ends in a partial frame: the output holds
// the whole frames and the summary says what was dropped, from a file and through a pipe.
TEST_F(FilterOutput, APartialFrameAtThePlaceholderEndIsReported) {
  const std::vector<int16_t> s = to16(test_signal(2, 48000, 44));
  for (const uint32_t field : {0xFFFFFFFFu, 0x7FFFF000u}) {
    const std::string in = wav16(s, 2, 48000, "", field) + "\x01\x02\x03";
    write_file(path("partial-in.wav"), in);
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << field << (pipe ? " pipe" : " file"));
      Io io;
      io.inPipe = pipe ? &in : nullptr;
      const Result r = run_tool({pipe ? "-" : path("partial-in.wav"), path("partial-out.wav")}, io);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("\n3 trailing bytes (a partial frame) dropped: the output holds whole frames\n"), std::string::npos) << r.err;
      EXPECT_EQ(frames_in(path("partial-out.wav")), sf_count_t(s.size() / 2));
    }
  }
}

// The output file is committed whole: under `umask 077` it is private like any new file, and (by
// a shim that records the calls) its temporary copy is flushed, then closed, then renamed over
// OUT, and the directory flushed after.
TEST_F(FilterOutput, TheOutputIsFlushedClosedAndRenamedWithTheUmasksMode) {
  write_sound(path("commit-in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 45));
  for (const char *mask : {"077", "022", "002"}) {
    SCOPED_TRACE(mask);
    unlink(path("commit-out.wav").c_str());
    const Result r = run_shell(std::string("umask ") + mask + "; \"$TOOL\" --quiet " + path("commit-in.wav") + " " + path("commit-out.wav"));
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat(path("commit-out.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~unsigned(strtoul(mask, nullptr, 8)));
  }
  if (kSanitized) GTEST_SKIP() << "a preloaded shim cannot come before the sanitizer's runtime";
  const std::string log = path("commit-calls.txt");
  const Result r = run_shell("DCR_SHIM_LOG=" + log + " LD_PRELOAD=" DCR_COMMIT_SHIM_PATH " \"$TOOL\" --quiet " +
                             path("commit-in.wav") + " " + path("commit-out.wav"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream calls(read_file(log));
  std::vector<std::string> seen;
  for (std::string line; std::getline(calls, line);)
    if (line.find("/.commit-out.wav.dcr-filter-") != std::string::npos || line == "fsync " + g_dir)
      seen.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(seen, (std::vector<std::string>{"fsync", "close", "rename", "fsync"})) << read_file(log);
}

// A close that fails (a device's, a network file system's) is a failed run, named, for the
// temporary copy of a file before it is renamed over OUT and for a FIFO written as it goes; a
// file OUT is then left as it was.
TEST_F(FilterOutput, AFailedCloseOfTheOutputIsAFailure) {
  if (kSanitized) GTEST_SKIP() << "a preloaded shim cannot come before the sanitizer's runtime";
  write_sound(path("close-in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 4800, 46));
  const std::string fifo = path("close-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char *name;
    std::string out, fails, before;
  } const cases[] = {
      {"a file", path("close-out.wav"), "/.close-out.wav.dcr-filter-", "cat " + path("close-in.wav") + " > " + path("close-out.wav")},
      {"a FIFO", fifo, fifo, "cat " + fifo + " > " + path("close-copy") + " &"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run_shell(c.before + "\nDCR_SHIM_CLOSE_FAILS=" + c.fails + " LD_PRELOAD=" DCR_COMMIT_SHIM_PATH
                               " \"$TOOL\" --quiet " + path("close-in.wav") + " " + c.out + "; s=$?; wait; exit $s");
    EXPECT_EQ(r.status, 1) << r.err;
    // Under an emulator the host's loader sees the target's shim too and says it skips it; the
    // tool's own words are what is compared.
    std::string said;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      if (!kEmulated || line.rfind("ERROR: ld.so:", 0) != 0) said += line + "\n";
    EXPECT_EQ(said, "dcr-filter: " + c.out + ": closing failed: Input/output error\n");
    if (c.out != fifo) {
      EXPECT_EQ(read_file(c.out), read_file(path("close-in.wav"))) << "OUT as it was";
    }
  }
}

// Past 4 GiB a stream of unknown length becomes RF64 in a file: the ds64 takes the place of the
// JUNK the tool puts first, not that of the format chunk, when the stream's own JUNK comes after
// its format chunk; the stream's chunks follow it whole, and the sizes count what was written.
// (4.4e9 bytes through the tool into a file in the test's directory: about 15 s.)
TEST_F(FilterOutput, PastFourGigabytesTheDs64GoesFirstWhereverTheStreamsJunkIs) {
  if (kSanitized) GTEST_SKIP() << "4.4e9 bytes take minutes under a sanitizer";
  const uint64_t bytes = 4400000000;
  int toTool = -1;
  const pid_t gen = spawn_into_pipe({DCR_LONG_STREAM_PATH, "wav-junk", "0xFFFFFFFF", std::to_string(bytes)}, toTool);
  const std::string out = path("past4g.wav");
  const pid_t tool = spawn({"--quiet", "-", out}, toTool, -1, path("past4g-err.txt"));
  close(toTool);
  EXPECT_EQ(wait_status(tool), 0) << read_file(path("past4g-err.txt"));
  EXPECT_EQ(wait_status(gen), 0);

  std::ifstream f(out, std::ios::binary);
  std::string head(12 + 36 + 24 + 36 + 8, '\0');
  f.read(&head[0], std::streamsize(head.size()));
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  const std::string fmt = chunk("fmt ", le(1, 2) + le(2, 2) + le(48000, 4) + le(192000, 4) + le(4, 2) + le(16, 2));
  EXPECT_EQ(head, "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(uint64_t(st.st_size) - 8, 8) + le(bytes, 8) +
                      le(bytes / 4, 8) + le(0, 4) + fmt + chunk("JUNK", std::string(28, '\0')) + "data" + le(0xFFFFFFFF, 4));
  EXPECT_EQ(uint64_t(st.st_size), head.size() + bytes);
  // The first second of audio is the library's on the pattern.
  std::vector<int16_t> got(96000), in(96000);
  f.read(reinterpret_cast<char *>(got.data()), std::streamsize(got.size() * 2));
  for (size_t i = 0; i < in.size(); ++i) in[i] = long_stream::sample(uint32_t(i / 2), int(i % 2));
  alignas(8) unsigned char instance[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(instance, 2, long_stream::kRate, 0);
  for (size_t at = 0; at < in.size(); at += 960) {
    uint32_t n = 960 * 2, room = n;
    DCR_Process(h, &in[at], &n, &in[at], &room);
  }
  EXPECT_EQ(got, in);
  unlink(out.c_str());
}
