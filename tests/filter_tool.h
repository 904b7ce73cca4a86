// SPDX-License-Identifier: Apache-2.0
// What the tests of dcr-filter share: running the tool (and the other tools) in a directory of
// their own, writing and reading sound files, and building containers chunk by chunk.
#ifndef DCR_TESTS_FILTER_TOOL_H
#define DCR_TESTS_FILTER_TOOL_H

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <string.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "../tools/filter/wide_sum.h"
#include "container_bytes.h"
#include "float_words.h"
#include "dcr.h"
#include "long_stream.h"

namespace filter_tool {


#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// A cross build runs the tools under an emulator, which does not hold its guest to the
// address-space limit a case sets.
#if defined(DCR_TEST_EMULATED)
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

inline std::string g_dir;

inline std::string path(const std::string &name) { return g_dir + "/" + name; }

inline bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }

inline std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Where the tool's standard input comes from and its standard output goes.
struct Io {
  std::string inFile;              // stdin from this file
  const std::string *inPipe = nullptr;  // or these bytes through a pipe
  std::string outFile;             // stdout into this file (truncated, or appended to)
  bool outAppend = false;
  bool outPipe = false;            // or a pipe, collected into Result::out
  size_t memoryLimit = 0;          // bytes of address space for the tool (0: no limit)
  size_t fileSizeLimit = 0;        // bytes any file the tool writes may hold (0: no limit)
  bool withoutDacOverride = false; // root without the power to write files whatever their mode
};

struct Result {
  int status = -1;  // exit status, or -1 when a signal ended the tool
  std::string err, out;
};

constexpr int kClosed = -2;  // for spawn's `out`: standard output closed

// Starts the tool with the cleanup signals at their defaults, except those in `ignore`.
inline pid_t spawn(const std::vector<std::string> &args, int in, int out, const std::string &errPath, const Io &io = {},
            const std::vector<int> &ignore = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (io.memoryLimit > 0) {
      const rlimit r{io.memoryLimit, io.memoryLimit};
      setrlimit(RLIMIT_AS, &r);
    }
    if (io.fileSizeLimit > 0) {
      const rlimit r{io.fileSizeLimit, io.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &r);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG, as on a full disk
    }
    for (const int sig : {SIGPIPE, SIGINT, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
    for (const int sig : ignore) signal(sig, SIG_IGN);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    if (err != 2) close(err);
    if (out == kClosed) close(1);
    if (io.withoutDacOverride && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0) _exit(126);
    std::vector<char *> argv{const_cast<char *>(DCR_FILTER_PATH)};
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(DCR_FILTER_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

inline Result run_tool(const std::vector<std::string> &args, const Io &io = {}) {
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
  const pid_t pid = spawn(args, in, out, errPath, io);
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

// Runs `command` under /bin/sh with TOOL set to dcr-filter, GEN to long_stream, RESPONSE and
// WAVTOOL to dcr-response and dcr-wavtool; its standard
// error goes to Result::err, its status to Result::status (128 + N for a signal).
inline Result run_shell(const std::string &command) {
  const std::string errPath = path("shell-stderr.txt");
  const std::string full = "TOOL='" DCR_FILTER_PATH "' GEN='" DCR_LONG_STREAM_PATH "' RESPONSE='" DCR_RESPONSE_PATH
                           "' WAVTOOL='" DCR_WAVTOOL_PATH "' /bin/sh -c '" + command + "' 2>'" + errPath + "'";
  const int status = system(full.c_str());
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = read_file(errPath);
  return r;
}


// Sound with an offset, then silence, then sound again, as 32-bit words (left-justified).
inline std::vector<int32_t> test_signal(int channels, int rate, uint32_t seed) {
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

inline void write_sound(const std::string &p, int format, int channels, int rate, const std::vector<int32_t> &samples) {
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
inline std::string wav16(const std::vector<int16_t> &s, int channels, int rate, const std::string &before = "",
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

inline std::vector<int16_t> to16(const std::vector<int32_t> &w) {
  std::vector<int16_t> s(w.size());
  for (size_t i = 0; i < w.size(); ++i) s[i] = int16_t(w[i] >> 16);
  return s;
}

// A word as 24-bit output keeps it: rounded to 24 bits as the 16-bit narrowing rounds, saturating.
inline int32_t round24(int32_t y) { return int32_t(std::min<int64_t>((int64_t(y) + 128) >> 8, 0x7FFFFF) * 256); }

// What the library gives for a file's samples in blocks of `blockMs`, written back in the file's
// own format, on the path dcr-filter takes for `path` ("" for its default): 16-bit samples go
// through DCR_Process up to 48000 Hz by default, and are otherwise widened into a 32-bit call and
// rounded back.
inline void expected_output(const std::string &in, const std::string &out, double blockMs, const std::string &path = "") {
  SF_INFO info{};
  SNDFILE *f = sf_open(in.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  SNDFILE *o = sf_open(out.c_str(), SFM_WRITE, &info);
  ASSERT_NE(o, nullptr);
  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, info.channels, uint32_t(info.samplerate), 0);
  const sf_count_t frames = sf_count_t(llround(info.samplerate * blockMs / 1000.0));
  const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  const bool high = path.empty() ? info.samplerate > 48000 : path == "high-precision";
  const bool widen = pcm16 && (!path.empty() || info.samplerate > 48000);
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
      continue;
    }
    if (widen) {
      for (size_t i = 0; i < n; ++i) i32[i] = i16[i] * 65536;
    }
    if (high) {
      DCR_Process_24_High_Precision(h, i32.data(), &bytes, o32.data(), &room);
    } else {
      DCR_Process_24(h, i32.data(), &bytes, o32.data(), &room);
    }
    if (widen) {
      for (size_t i = 0; i < n; ++i) o16[i] = int16_t(std::min<int64_t>(32767, (int64_t(o32[i]) + 32768) >> 16));
      sf_writef_short(o, o16.data(), got);
    } else {
      if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24) {
        for (size_t i = 0; i < n; ++i) o32[i] = round24(o32[i]);  // the tool rounds where libsndfile would truncate
      }
      sf_writef_int(o, o32.data(), got);
    }
  }
  sf_close(f);
  sf_close(o);
}

inline sf_count_t frames_in(const std::string &p) {
  SF_INFO info{};
  SNDFILE *f = sf_open(p.c_str(), SFM_READ, &info);
  if (f == nullptr) return -1;
  sf_close(f);
  return info.frames;
}

// The tool's temporary outputs are named .OUT.dcr-filter-XXXXXX in the output's directory.
inline std::vector<std::string> temporaries() {
  DIR *d = opendir(g_dir.c_str());
  std::vector<std::string> found;
  for (dirent *e; (e = readdir(d)) != nullptr;) {
    if (e->d_name[0] == '.' && strstr(e->d_name, ".dcr-filter-") != nullptr) found.push_back(e->d_name);
  }
  closedir(d);
  return found;
}

inline bool no_temporaries() { return temporaries().empty(); }

// A file's samples as left-justified 32-bit words (16-bit samples x 65536), and its channels.
inline std::vector<int32_t> read_words(const std::string &p, int &channels) {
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
inline std::string expected_row(const std::vector<int32_t> &in, const std::vector<int32_t> &out, size_t width, size_t ch) {
  double dc[2], peak[2], rms[2];
  const std::vector<int32_t> *sides[2] = {&in, &out};
  for (int k = 0; k < 2; ++k) {
    const std::vector<int32_t> &v = *sides[k];
    const size_t frames = v.size() / width;
    int64_t sum = 0, most = 0;
    dcr_filter::WideSumSq sq = 0;
    for (size_t i = 0; i < frames; ++i) {
      const int64_t x = v[i * width + ch];
      sum += x;
      sq += dcr_filter::WideSumSq(uint64_t(x * x));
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
inline std::string summary_row(const std::string &err, const std::string &name) {
  const std::string key = "\n" + (name + std::string(8, ' ')).substr(0, std::max<size_t>(8, name.size()));
  const size_t at = err.find(key);
  return at == std::string::npos ? "(no row " + name + ")" : err.substr(at + key.size(), err.find('\n', at + 1) - at - key.size());
}
inline std::string census_row(const std::string &err, const std::string &lead) {
  const size_t at = err.find(lead);
  return at == std::string::npos ? "(no " + lead + ")" : err.substr(at + lead.size(), err.find('\n', at) - at - lead.size());
}

class Tool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);  // a tool that stops reading early must not end the test (spawn resets it)
    char tmpl[] = "/tmp/dcr-filter-test-XXXXXX";
    g_dir = mkdtemp(tmpl);
  }
  static void TearDownTestSuite() { if (system(("rm -rf '" + g_dir + "'").c_str()) != 0) ADD_FAILURE() << "cannot remove " << g_dir; }
};



using container_bytes::be;
using container_bytes::chunk;
using container_bytes::le;

inline const std::string kW64Tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);

// A Wave64 chunk: a GUID that begins with `id`, a size that counts its 24-byte header, padding to 8.
inline std::string w64_chunk(const std::string &id, const std::string &body) {
  return id + kW64Tail + le(24 + body.size(), 8) + body + std::string((8 - body.size() % 8) % 8, '\0');
}

inline std::string fmt_body(int tag, int channels, int bits, int valid = 0, uint32_t mask = 0, bool bigEndian = false) {
  auto n = [&](uint64_t v, int k) { return bigEndian ? be(v, k) : le(v, k); };
  const int align = channels * ((bits + 7) / 8);  // whole bytes per sample (20 bits in 3)
  std::string b = n(uint16_t(tag), 2) + n(uint16_t(channels), 2) + n(48000, 4) + n(uint32_t(48000 * align), 4) +
                  n(uint16_t(align), 2) + n(uint16_t(bits), 2);
  if (tag == 0xFFFE)
    b += n(22, 2) + n(uint16_t(valid), 2) + n(mask, 4) + std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  return b;
}

// The test signal's first `frames` frames as file bytes: 16 or 24 bits, either byte order.
inline std::string audio_bytes(const std::vector<int32_t> &w, int bytes, bool bigEndian) {
  std::string s;
  for (const int32_t x : w) {
    const uint32_t v = uint32_t(x) >> (32 - 8 * bytes);
    s += bigEndian ? be(v, bytes) : le(v, bytes);
  }
  return s;
}

inline std::string riff_file(const std::string &form, const std::string &before, const std::string &audio, const std::string &after,
                      bool bigEndian = false) {
  const std::string body = "WAVE" + before + chunk("data", audio, bigEndian) + after;
  return form + (bigEndian ? be(body.size(), 4) : le(body.size(), 4)) + body;
}

inline std::string rf64_file(const std::string &before, const std::string &audio, const std::string &after, uint64_t frames) {
  const std::string rest = before + "data" + le(0xFFFFFFFF, 4) + audio + (audio.size() % 2 ? std::string(1, '\0') : "") + after;
  const uint64_t total = 12 + 36 + rest.size();
  return "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + chunk("ds64", le(total - 8, 8) + le(audio.size(), 8) + le(frames, 8) + le(0, 4)) + rest;
}

inline std::string w64_file(const std::string &before, const std::string &audio, const std::string &after) {
  const std::string rest = "wave" + kW64Tail + before + w64_chunk("data", audio) + after;
  const std::string riffGuid("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
  return riffGuid + le(24 + rest.size(), 8) + rest;
}

// AIFF's COMM body; AIFC's names a compression type too.
inline std::string comm_body(int channels, uint32_t frames, int bits, const std::string &compression = "") {
  std::string b = be(uint16_t(channels), 2) + be(frames, 4) + be(uint16_t(bits), 2) + std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);
  if (!compression.empty()) b += compression + std::string("\x04", 1) + "name" + std::string(1, '\0');
  return b;
}

inline std::string aiff_file(const std::string &form, const std::string &before, const std::string &audio, const std::string &after) {
  const std::string body = form + before + chunk("SSND", be(0, 4) + be(0, 4) + audio, true) + after;
  return "FORM" + be(body.size(), 4) + body;
}

// The chunks of a WAV, RF64, Wave64 or AIFF file, whole, in order; the audio chunk as its id
// alone (its size and bytes are the audio's, checked apart), and no ds64 (made anew).
inline std::vector<std::string> chunks_of(const std::string &f) {
  std::vector<std::string> out;
  const bool w64 = f.compare(0, 4, "riff") == 0, aiff = f.compare(0, 4, "FORM") == 0, big = aiff || f.compare(0, 4, "RIFX") == 0;
  auto size_at = [&](size_t at) -> uint64_t {
    uint64_t v = 0;
    for (int i = 0; i < (w64 ? 8 : 4); ++i) {
      const int k = big ? i : (w64 ? 7 : 3) - i;
      v = v << 8 | (unsigned char)f[at + (w64 ? 16 : 4) + size_t(k)];
    }
    return v;
  };
  for (size_t at = w64 ? 40 : 12; at + (w64 ? 24 : 8) <= f.size();) {
    const std::string id = f.substr(at, 4);
    uint64_t size = size_at(at);
    if (!w64 && !aiff && id == "data" && size == 0xFFFFFFFF) {  // RF64's size in its ds64, or a stream's to the end
      size = f.compare(12, 4, "ds64") == 0 ? uint64_t((unsigned char)f[28]) | uint64_t((unsigned char)f[29]) << 8 |
                                                 uint64_t((unsigned char)f[30]) << 16 | uint64_t((unsigned char)f[31]) << 24
                                           : f.size() - at - 8;
    }
    const uint64_t whole = w64 ? (size + 7) / 8 * 8 : 8 + size + (size & 1);
    if (id == "data" || id == "SSND") {
      out.push_back(id);
    } else if (id != "ds64") {
      out.push_back(f.substr(at, size_t(whole)));
    }
    at += size_t(whole);
  }
  return out;
}

// What the tool's output holds, as libsndfile's 32-bit words.
inline std::vector<int32_t> words_in(const std::string &p) {
  SF_INFO info{};
  SNDFILE *f = sf_open(p.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<int32_t> w(size_t(info.frames * info.channels));
  sf_readf_int(f, w.data(), info.frames);
  sf_close(f);
  return w;
}

// The library's output for a file in 10 ms blocks, as words kept to `bits` (rounded as the tool
// rounds); 16-bit files through DCR_Process.
inline std::vector<int32_t> filtered_words(const std::string &in, int bits) {
  SF_INFO info{};
  SNDFILE *f = sf_open(in.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << in;
  if (f == nullptr) return {};
  const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, info.channels, uint32_t(info.samplerate), 0);
  const sf_count_t frames = info.samplerate / 100;
  std::vector<int32_t> out, w(size_t(frames * info.channels));
  std::vector<int16_t> s(w.size());
  for (sf_count_t got; (got = pcm16 ? sf_readf_short(f, s.data(), frames) : sf_readf_int(f, w.data(), frames)) > 0;) {
    const size_t n = size_t(got * info.channels);
    uint32_t bytes = uint32_t(n * (pcm16 ? 2 : 4)), room = bytes;
    if (pcm16) {
      DCR_Process(h, s.data(), &bytes, s.data(), &room);
      for (size_t i = 0; i < n; ++i) out.push_back(int32_t(s[i]) * 65536);
    } else {
      DCR_Process_24(h, w.data(), &bytes, w.data(), &room);
      const int shift = 32 - bits;
      for (size_t i = 0; i < n; ++i)
        out.push_back(int32_t(std::min<int64_t>((int64_t(w[i]) + (int64_t(1) << (shift - 1))) >> shift, (int64_t(1) << (bits - 1)) - 1) *
                              (int64_t(1) << shift)));
    }
  }
  sf_close(f);
  return out;
}

// Starts `argv` with its standard output on a new pipe, whose reading end is returned.
inline pid_t spawn_into_pipe(const std::vector<std::string> &argv, int &readEnd) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    std::vector<char *> a;
    for (const auto &s : argv) a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  close(p[1]);
  fcntl(p[0], F_SETPIPE_SZ, 1 << 20);  // fewer, larger hand-overs for the long streams
  readEnd = p[0];
  return pid;
}

inline int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads a WAV or RF64 stream from `fd`: the data chunk's declared size (RF64: ds64's) and its
// bytes, handed to `data` as they come. Returns the bytes of audio seen.
inline uint64_t read_wav_stream(int fd, uint64_t &declared, const std::function<void(const unsigned char *, size_t)> &data) {
  std::vector<unsigned char> buf(size_t(1) << 20);
  auto fill = [&](unsigned char *p, size_t n) {
    size_t done = 0;
    for (ssize_t got; done < n && (got = read(fd, p + done, n - done)) > 0;) done += size_t(got);
    return done == n;
  };
  auto le = [](const unsigned char *p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
  };
  unsigned char h[12];
  if (!fill(h, 12)) return 0;
  const bool rf64 = memcmp(h, "RF64", 4) == 0;
  uint64_t ds64 = 0;
  for (;;) {
    unsigned char c[8];
    if (!fill(c, 8)) return 0;
    const uint64_t size = le(c + 4, 4);
    if (memcmp(c, "data", 4) == 0) {
      declared = rf64 && size == 0xFFFFFFFF ? ds64 : size;
      break;
    }
    std::vector<unsigned char> body(size_t(size + (size & 1)));
    if (!fill(body.data(), body.size())) return 0;
    if (rf64 && memcmp(c, "ds64", 4) == 0) ds64 = le(body.data() + 8, 8);
  }
  uint64_t total = 0;
  for (ssize_t got; (got = read(fd, buf.data(), buf.size())) > 0;) {
    data(buf.data(), size_t(got));
    total += uint64_t(got);
  }
  return total;
}


}  // namespace filter_tool

#endif
