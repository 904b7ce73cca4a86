// SPDX-License-Identifier: Apache-2.0
// The WAV tool against the library: its output equals, byte for byte, what the library gives for
// the same samples in the same blocks; bad input fails cleanly and leaves no output behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dcr.h"

namespace {

std::string g_dir;

std::string path(const std::string &name) { return g_dir + "/" + name; }

bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }

std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the tool with stdin and stdout redirected from/to files (empty: inherit); returns the
// exit status and fills `err` with what it printed on standard error.
int run_tool(const std::vector<std::string> &args, std::string &err, const std::string &in = "",
             const std::string &out = "") {
  const std::string errPath = path("stderr.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    if (!in.empty()) dup2(open(in.c_str(), O_RDONLY), 0);
    if (!out.empty()) dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char *> argv{const_cast<char *>(DCR_FILTER_PATH)};
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(DCR_FILTER_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  err = read_file(errPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// What the library gives for a file's samples in blocks of `blockFrames`, written back in the
// file's own format.
void expected_output(const std::string &in, const std::string &out, double blockMs) {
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
    uint32_t bytes = uint32_t(got * info.channels) * (pcm16 ? 2u : 4u), room = bytes;
    if (pcm16) {
      DCR_Process(h, i16.data(), &bytes, o16.data(), &room);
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

// The tool's temporary outputs are named .dcr-filter-XXXXXX in the output's directory.
bool no_temporaries() {
  return system(("ls -a '" + g_dir + "' | grep -q '^\\.dcr-filter-'").c_str()) != 0;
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
  };
  const Case cases[] = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 10},  {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2.5},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 37},  {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 10},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 96000, 10},  {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 32000, 21},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 192000, 5},
  };
  int i = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    const std::string in = path("in" + std::to_string(i) + ".wav"), out = path("out" + std::to_string(i) + ".wav"),
                      want = path("want" + std::to_string(i) + ".wav");
    write_sound(in, c.format, c.channels, c.rate, test_signal(c.channels, c.rate, uint32_t(i)));
    std::ostringstream ms;
    ms << c.blockMs;
    std::string err;
    ASSERT_EQ(run_tool({"--block-ms", ms.str(), in, out}, err), 0) << err;
    expected_output(in, want, c.blockMs);
    EXPECT_EQ(read_file(out), read_file(want));
    EXPECT_NE(err.find("DC before"), std::string::npos) << err;
    ++i;
  }
}

TEST_F(Tool, RawModeWorksInAPipe) {
  const auto samples = test_signal(2, 48000, 9);
  std::vector<int16_t> s16(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) s16[i] = int16_t(samples[i] >> 16);
  const std::string in = path("in.raw"), out = path("out.raw");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(s16.data()), std::streamsize(s16.size() * 2));
  std::string err;
  ASSERT_EQ(run_tool({"--raw", "--format", "s16", "--channels", "2", "--rate", "48000", "--quiet", "-", "-"}, err, in, out), 0) << err;
  EXPECT_TRUE(err.empty()) << err;

  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, 2, 48000, 0);
  std::vector<int16_t> want(s16.size());
  for (size_t pos = 0; pos < s16.size(); pos += 960) {
    uint32_t bytes = uint32_t(std::min<size_t>(960, s16.size() - pos) * 2), room = bytes;
    DCR_Process(h, &s16[pos], &bytes, &want[pos], &room);
  }
  EXPECT_EQ(read_file(out), std::string(reinterpret_cast<const char *>(want.data()), want.size() * 2));
}

TEST_F(Tool, FloatInputIsConvertedAndSaysSo) {
  std::vector<int32_t> s = test_signal(1, 48000, 4);
  const std::string in = path("float.wav"), out = path("float-out.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, s);
  std::string err;
  ASSERT_EQ(run_tool({in, out}, err), 0) << err;
  EXPECT_NE(err.find("converted"), std::string::npos) << err;
  SF_INFO info{};
  SNDFILE *f = sf_open(out.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
  sf_close(f);
}

// Each bad input: a non-zero exit, a one-line message naming the file and the problem, and no
// output file (nor a temporary one) left behind.
TEST_F(Tool, BadInputFailsCleanly) {
  const std::string good = path("good.wav");
  write_sound(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 1));
  std::ofstream(path("text.wav")) << "this is not audio\n";
  const std::string bytes = read_file(good);
  std::ofstream(path("truncated.wav"), std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  write_sound(path("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 48000, test_signal(3, 48000, 1));
  write_sound(path("u8.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 48000, test_signal(1, 48000, 1));
  std::string zeroRate = bytes.substr(0, 4096);
  zeroRate.replace(24, 4, std::string(4, '\0'));  // the fmt chunk's sample rate
  std::ofstream(path("rate0.wav"), std::ios::binary) << zeroRate;

  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  const std::string out = path("out.wav");
  const Case cases[] = {
      {{path("missing.wav"), out}, "missing.wav"},
      {{path("text.wav"), out}, "text.wav"},
      {{path("truncated.wav"), out}, "truncated"},
      {{path("three.wav"), out}, "3 channels"},
      {{path("u8.wav"), out}, "unsupported sample format"},
      {{path("rate0.wav"), out}, "rate0.wav"},
      {{good, good}, "overwrite"},
      {{"--raw", "--format", "s16", "--channels", "2", "--rate", "0", good, out}, "--rate"},
      {{"--raw", "--format", "s16", "--channels", "3", "--rate", "48000", good, out}, "--channels"},
      {{"--block-ms", "0", good, out}, "--block-ms"},
      {{"--path", "sideways", good, out}, "--path"},
      {{good, path("no/such/dir/out.wav")}, "no/such/dir"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    std::string err;
    EXPECT_NE(run_tool(c.args, err), 0);
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("dcr-filter: ", 0), 0u) << err;
    EXPECT_FALSE(exists(out));
    EXPECT_TRUE(no_temporaries());
  }
  EXPECT_EQ(read_file(good), bytes);  // the refused overwrite left the input as it was
}
