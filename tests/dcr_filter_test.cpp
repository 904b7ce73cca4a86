// SPDX-License-Identifier: Apache-2.0
// The WAV tool against the library: its output equals, byte for byte, what the library gives for
// the same samples in the same blocks; bad input fails cleanly and leaves no output behind;
// signals, FIFOs, symlinks and standard output get the whole output or none of it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tools/float_words.h"
#include "dcr.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string g_dir;

std::string path(const std::string &name) { return g_dir + "/" + name; }

bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }

std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Where the tool's standard input comes from and its standard output goes.
struct Io {
  std::string inFile;              // stdin from this file
  const std::string *inPipe = nullptr;  // or these bytes through a pipe
  std::string outFile;             // stdout into this file (truncated, or appended to)
  bool outAppend = false;
  bool outPipe = false;            // or a pipe, collected into Result::out
  size_t memoryLimit = 0;          // bytes of address space for the tool (0: no limit)
};

struct Result {
  int status = -1;  // exit status, or -1 when a signal ended the tool
  std::string err, out;
};

pid_t spawn(const std::vector<std::string> &args, int in, int out, const std::string &errPath, size_t memoryLimit = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (memoryLimit > 0) {
      const rlimit r{memoryLimit, memoryLimit};
      setrlimit(RLIMIT_AS, &r);
    }
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char *> argv{const_cast<char *>(DCR_FILTER_PATH)};
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(DCR_FILTER_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

Result run_tool(const std::vector<std::string> &args, const Io &io = {}) {
  const std::string errPath = path("stderr.txt");
  int in = -1, out = -1, feed = -1, drain = -1;
  if (!io.inFile.empty()) in = open(io.inFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (io.inPipe != nullptr) {
    int p[2];
    EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
    in = p[0];
    feed = p[1];
  }
  if (!io.outFile.empty()) out = open(io.outFile.c_str(), O_WRONLY | O_CREAT | (io.outAppend ? O_APPEND : O_TRUNC), 0644);
  if (io.outPipe) {
    int p[2];
    EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
    drain = p[0];
    out = p[1];
  }
  const pid_t pid = spawn(args, in, out, errPath, io.memoryLimit);
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  Result r;
  std::thread feeder([&] {
    if (feed < 0) return;
    signal(SIGPIPE, SIG_IGN);
    for (size_t at = 0; at < io.inPipe->size();) {
      const ssize_t n = write(feed, io.inPipe->data() + at, io.inPipe->size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
    close(feed);
  });
  if (drain >= 0) {
    char buf[65536];
    for (ssize_t n; (n = read(drain, buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
    close(drain);
  }
  feeder.join();
  int status = 0;
  waitpid(pid, &status, 0);
  r.err = read_file(errPath);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Sound with an offset, then silence, then sound again, as 32-bit words (left-justified).
std::vector<int32_t> test_signal(int channels, int rate, uint32_t seed) {
  std::mt19937 rng(seed);
  const int frames = rate / 2;
  std::vector<int32_t> v(size_t(frames) * size_t(channels), 0);
  for (int f = 0; f < frames; ++f) {
    const bool sound = f < frames / 3 || f > frames * 2 / 3;
    for (int c = 0; c < channels; ++c) {
      const double s = 0.3 * sin(0.01 * f * (c + 1)) + 0.05 + 0.01 * (double(rng() % 1000) / 1000 - 0.5);
      v[size_t(f) * size_t(channels) + size_t(c)] = sound ? int32_t(s * 2147483647.0) & ~0xFFFF : 0;
    }
  }
  return v;
}

void write_sound(const std::string &p, int format, int channels, int rate, const std::vector<int32_t> &samples) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = rate;
  SNDFILE *f = sf_open(p.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_int(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
  sf_close(f);
}

// A 16-bit WAV built by hand: `before` goes between the fmt and data chunks, `dataSize` replaces
// the data chunk's size (and the RIFF size follows it when it is a stream's sentinel).
std::string wav16(const std::vector<int16_t> &s, int channels, int rate, const std::string &before = "",
                  int64_t dataSize = -1) {
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); };
  const std::string data(reinterpret_cast<const char *>(s.data()), s.size() * 2);
  const std::string fmt = "fmt " + u32(16) + u16(1) + u16(uint16_t(channels)) + u32(uint32_t(rate)) +
                          u32(uint32_t(rate * channels * 2)) + u16(uint16_t(channels * 2)) + u16(16);
  const uint32_t size = dataSize < 0 ? uint32_t(data.size()) : uint32_t(dataSize);
  const std::string body = "WAVE" + fmt + before + "data" + u32(size) + data;
  return "RIFF" + u32(dataSize < 0 ? uint32_t(body.size()) : size) + body;
}

std::vector<int16_t> to16(const std::vector<int32_t> &w) {
  std::vector<int16_t> s(w.size());
  for (size_t i = 0; i < w.size(); ++i) s[i] = int16_t(w[i] >> 16);
  return s;
}

// What the library gives for a file's samples in blocks of `blockMs`, written back in the file's
// own format; `widen` runs 16-bit samples through the 32-bit first-order call as dcr-filter's
// --path first-order does.
void expected_output(const std::string &in, const std::string &out, double blockMs, bool widen = false) {
  SF_INFO info{};
  SNDFILE *f = sf_open(in.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  SNDFILE *o = sf_open(out.c_str(), SFM_WRITE, &info);
  ASSERT_NE(o, nullptr);
  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, info.channels, uint32_t(info.samplerate), 0);
  const sf_count_t frames = sf_count_t(llround(info.samplerate * blockMs / 1000.0));
  const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  std::vector<int16_t> i16(size_t(frames * info.channels)), o16(i16.size());
  std::vector<int32_t> i32(i16.size()), o32(i16.size());
  for (;;) {
    const sf_count_t got = pcm16 ? sf_readf_short(f, i16.data(), frames) : sf_readf_int(f, i32.data(), frames);
    if (got <= 0) break;
    const size_t n = size_t(got * info.channels);
    uint32_t bytes = uint32_t(n) * (pcm16 && !widen ? 2u : 4u), room = bytes;
    if (pcm16 && !widen) {
      DCR_Process(h, i16.data(), &bytes, o16.data(), &room);
      sf_writef_short(o, o16.data(), got);
    } else if (pcm16) {
      for (size_t i = 0; i < n; ++i) i32[i] = i16[i] * 65536;
      DCR_Process_24(h, i32.data(), &bytes, o32.data(), &room);
      for (size_t i = 0; i < n; ++i) o16[i] = int16_t(std::min<int64_t>(32767, (int64_t(o32[i]) + 32768) >> 16));
      sf_writef_short(o, o16.data(), got);
    } else {
      if (info.samplerate > 48000) {
        DCR_Process_24_High_Precision(h, i32.data(), &bytes, o32.data(), &room);
      } else {
        DCR_Process_24(h, i32.data(), &bytes, o32.data(), &room);
      }
      sf_writef_int(o, o32.data(), got);
    }
  }
  sf_close(f);
  sf_close(o);
}

sf_count_t frames_in(const std::string &p) {
  SF_INFO info{};
  SNDFILE *f = sf_open(p.c_str(), SFM_READ, &info);
  if (f == nullptr) return -1;
  sf_close(f);
  return info.frames;
}

// The tool's temporary outputs are named .dcr-filter-XXXXXX in the output's directory.
bool no_temporaries() {
  DIR *d = opendir(g_dir.c_str());
  bool none = true;
  for (dirent *e; (e = readdir(d)) != nullptr;) none = none && strncmp(e->d_name, ".dcr-filter-", 12) != 0;
  closedir(d);
  return none;
}

// A file's samples as left-justified 32-bit words (16-bit samples x 65536), and its channels.
std::vector<int32_t> read_words(const std::string &p, int &channels) {
  SF_INFO info{};
  SNDFILE *f = sf_open(p.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<int32_t> w(size_t(info.frames * info.channels));
  w.resize(size_t(sf_readf_int(f, w.data(), info.frames) * info.channels));
  sf_close(f);
  channels = info.channels;
  return w;
}

// What the summary's row for channel `ch` says of these words in and out: DC, peak and RMS, as
// fractions of full scale (2^31 for words; the same numbers for 16-bit samples as words).
std::string expected_row(const std::vector<int32_t> &in, const std::vector<int32_t> &out, size_t width, size_t ch) {
  double dc[2], peak[2], rms[2];
  const std::vector<int32_t> *sides[2] = {&in, &out};
  for (int k = 0; k < 2; ++k) {
    const std::vector<int32_t> &v = *sides[k];
    const size_t frames = v.size() / width;
    int64_t sum = 0, most = 0;
    unsigned __int128 sq = 0;
    for (size_t i = 0; i < frames; ++i) {
      const int64_t x = v[i * width + ch];
      sum += x;
      sq += (unsigned __int128)(x * x);
      most = std::max(most, x < 0 ? -x : x);
    }
    dc[k] = double(sum) / double(frames) / 2147483648.0;
    peak[k] = double(most) / 2147483648.0;
    rms[k] = sqrt(double(sq) / double(frames)) / 2147483648.0;
  }
  char row[200];
  snprintf(row, sizeof row, " %14.8f %14.8f %10.6f %10.6f %10.6f %10.6f", dc[0], dc[1], peak[0], peak[1], rms[0], rms[1]);
  return row;
}

// The summary's line that starts with `name` (padded to its column), without the name; and the
// census line, from its first count on.
std::string summary_row(const std::string &err, const std::string &name) {
  const std::string key = "\n" + (name + std::string(8, ' ')).substr(0, std::max<size_t>(8, name.size()));
  const size_t at = err.find(key);
  return at == std::string::npos ? "(no row " + name + ")" : err.substr(at + key.size(), err.find('\n', at + 1) - at - key.size());
}
std::string census_row(const std::string &err, const std::string &lead) {
  const size_t at = err.find(lead);
  return at == std::string::npos ? "(no " + lead + ")" : err.substr(at + lead.size(), err.find('\n', at) - at - lead.size());
}

class Tool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/dcr-filter-test-XXXXXX";
    g_dir = mkdtemp(tmpl);
  }
  static void TearDownTestSuite() { (void)system(("rm -rf '" + g_dir + "'").c_str()); }
};

}  // namespace

TEST_F(Tool, OutputEqualsTheLibraryInTheSameBlocks) {
  struct Case {
    int format, channels, rate;
    double blockMs;
    bool widen;  // 16-bit input with --path first-order
  };
  const Case cases[] = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 10, false},   {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2.5, false},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 37, false},   {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 10, false},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 96000, 10, false},   {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 32000, 21, false},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 192000, 5, false},   {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000, 10, false},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 10, true},    {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 3, true},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 2000, false},  // blocks longer than a chunk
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
    if (c.widen) args.insert(args.begin(), {"--path", "first-order"});
    const Result r = run_tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    expected_output(in, want, c.blockMs, c.widen);
    EXPECT_EQ(read_file(out), read_file(want));
    // The summary's levels against the samples (a 24-bit file holds the words cut to 24 bits,
    // which the summary's output levels do not see).
    int channels = 0;
    const std::vector<int32_t> inWords = read_words(in, channels), outWords = read_words(want, channels);
    for (int ch = 0; ch < c.channels && (c.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_24; ++ch)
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
  for (const Case c : {Case{SF_FORMAT_PCM_16, 3, 48000}, Case{SF_FORMAT_PCM_24, 6, 48000}, Case{SF_FORMAT_PCM_32, 8, 96000}}) {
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
      {{"--path", "high-precision", good, out}, 1, "16-bit has first-order", nullptr},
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
// tool by that signal and leave no temporary file and no OUT.
TEST_F(Tool, SignalsRemoveTheTemporaryFile) {
  const std::string header = wav16(to16(test_signal(2, 48000, 3)), 2, 48000, "", 48000 * 4 * 60);
  const std::string out = path("signalled.wav");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const pid_t pid = spawn({"-", out}, p[0], -1, path("stderr.txt"));
    close(p[0]);
    ASSERT_EQ(write(p[1], header.data(), header.size()), ssize_t(header.size()));
    for (int i = 0; i < 500 && no_temporaries(); ++i) usleep(10000);
    EXPECT_FALSE(no_temporaries());  // the run is under way
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(p[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(no_temporaries());
    EXPECT_FALSE(exists(out));
  }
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
