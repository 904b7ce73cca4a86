// SPDX-License-Identifier: Apache-2.0
// dcr-filter's reader on the files capture tools write: every sample layout a format chunk can
// describe is read as the audio it holds (checked against the same samples in a plain file) or
// refused on one line, and the same bytes give the same result from a file and from a pipe. Files
// come from arecord, sox and ffmpeg where they are installed, or are built byte by byte here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <sndfile.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "container_bytes.h"

namespace {

std::string g_dir;

std::string path(const std::string &name) { return g_dir + "/" + name; }

std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }

bool have(const char *tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

struct Result {
  int status = -1;
  std::string err;
};

// `sh -c command` with $TOOL set; its standard error collected.
Result shell(const std::string &command) {
  const std::string err = path("stderr.txt");
  const std::string full = "TOOL='" DCR_FILTER_PATH "' HOME='" + g_dir + "' /bin/sh -c '" + command + "' 2>'" + err + "'";
  const int s = system(full.c_str());
  Result r;
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.err = read_file(err);
  return r;
}

// The tool on `in`, into `out`: from the file, or from a pipe (cat) into standard output.
Result filter(const std::string &in, const std::string &out, bool viaPipe) {
  return viaPipe ? shell("cat \"" + in + "\" | \"$TOOL\" --quiet - - > \"" + out + "\"")
                 : shell("\"$TOOL\" --quiet \"" + in + "\" \"" + out + "\"");
}

// Samples as libsndfile reads them (32-bit words, left-justified).
std::vector<int32_t> words(const std::string &p, int *channels = nullptr) {
  SF_INFO info{};
  SNDFILE *f = sf_open(p.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<int32_t> w(size_t(info.frames) * size_t(info.channels));
  w.resize(size_t(sf_readf_int(f, w.data(), info.frames)) * size_t(info.channels));
  if (channels != nullptr) *channels = info.channels;
  sf_close(f);
  return w;
}

// A plain file of `samples` (words) that every reader reads alike.
void write_plain(const std::string &p, int format, int channels, const std::vector<int32_t> &samples) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = 48000;
  SNDFILE *f = sf_open(p.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
    std::vector<float> v(samples.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = float(samples[i]) / 2147483648.0f;
    sf_writef_float(f, v.data(), sf_count_t(v.size()) / channels);
  } else {
    sf_writef_int(f, samples.data(), sf_count_t(samples.size()) / channels);
  }
  sf_close(f);
}

using container_bytes::be;
using container_bytes::chunk;
using container_bytes::le;

// A WAV format chunk's body: format tag 1 or 3, or 0xFFFE with `validBits` and that sub-format.
std::string fmt_body(int tag, int channels, int bits, int blockAlign, int validBits = 0, int subFormat = 1) {
  std::string b = le(uint64_t(tag), 2) + le(uint64_t(channels), 2) + le(48000, 4) + le(48000u * uint32_t(blockAlign), 4) +
                  le(uint64_t(blockAlign), 2) + le(uint64_t(bits), 2);
  if (tag == 0xFFFE)
    b += le(22, 2) + le(uint64_t(validBits), 2) + le(0, 4) + le(uint64_t(subFormat), 2) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return b;
}

std::string riff(const std::string &chunks) { return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks; }

// A 440 Hz tone at half scale with a DC offset, `channels` interleaved, as 32-bit words.
std::vector<int32_t> tone(int channels, size_t frames) {
  std::vector<int32_t> w(frames * size_t(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      w[i * size_t(channels) + size_t(c)] = int32_t(0.45 * 2147483647.0 * sin(6.283185307 * 440.0 * double(i + 7 * size_t(c)) / 48000.0)) + (1 << 26);
  return w;
}

// Words kept to their top `bits` bits.
std::vector<int32_t> top(const std::vector<int32_t> &w, int bits) {
  std::vector<int32_t> t(w);
  for (int32_t &v : t) v = int32_t(uint32_t(v) & ~((uint32_t(1) << (32 - bits)) - 1));
  return t;
}

// The samples packed little-endian: `bytes` per sample in `container` bytes, from the low end
// (`low`) or from the top of the container; `fill` goes into the container's unused bytes.
std::string pack(const std::vector<int32_t> &w, int bits, int container, bool low, unsigned char fill = 0) {
  std::string s;
  for (int32_t v : w) {
    const uint32_t u = uint32_t(v) >> (32 - bits);  // the sample's `bits` bits, at the bottom
    std::string c(size_t(container), static_cast<char>(fill));
    const uint64_t placed = low ? u : uint64_t(u) << (8 * container - bits);
    for (int i = 0; i < container; ++i) {
      const int bit0 = 8 * i;
      if (low && bit0 >= bits) continue;  // above the sample: what the writer left there
      c[size_t(i)] = char(placed >> bit0);
    }
    s += c;
  }
  return s;
}

class Containers : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char t[] = "/tmp/dcr-containers-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    g_dir = t;
  }
  static void TearDownTestSuite() { (void)!system(("rm -rf '" + g_dir + "'").c_str()); }

  // The tool's output for `in`, from a file and from a pipe, equals its output for the same
  // samples in a plain file of `plainFormat`.
  static void expect_read_as(const std::string &name, const std::string &in, int channels, const std::vector<int32_t> &samples,
                             int plainFormat) {
    const std::string plain = path(name + ".plain"), plainOut = path(name + ".plain-out");
    write_plain(plain, plainFormat, channels, samples);
    const Result p = filter(plain, plainOut, false);
    ASSERT_EQ(p.status, 0) << p.err;
    const std::vector<int32_t> want = words(plainOut);
    ASSERT_FALSE(want.empty());
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(name + (viaPipe ? " through a pipe" : " from a file"));
      const std::string out = path(name + (viaPipe ? ".pipe-out" : ".file-out"));
      const Result r = filter(in, out, viaPipe);
      ASSERT_EQ(r.status, 0) << r.err;
      int outChannels = 0;
      EXPECT_EQ(words(out, &outChannels), want);
      EXPECT_EQ(outChannels, channels);
      // A WAV written in a narrower container than the input's (24 bits from 4-byte samples) has
      // a format chunk that holds together: the byte rate is the rate times the block align.
      const std::string o = read_file(out);
      const size_t f = o.find("fmt ");
      if (o.compare(0, 4, "RIFF") == 0 && f != std::string::npos && f + 24 <= o.size()) {
        auto u = [&](size_t at, int n) {
          uint64_t v = 0;
          for (int i = 0; i < n; ++i) v |= uint64_t(uint8_t(o[at + size_t(i)])) << (8 * i);
          return v;
        };
        EXPECT_EQ(u(f + 10, 2), uint64_t(channels));
        EXPECT_EQ(u(f + 16, 4), u(f + 12, 4) * u(f + 20, 2)) << "the byte rate";
        EXPECT_EQ(u(f + 20, 2) % uint64_t(channels), 0u) << "the block align";
      }
    }
  }
};

// The layouts arecord writes from ALSA's formats, through a file PCM on random bytes: the unused
// top byte of S24_LE's four holds whatever the source had, and must not reach the audio.
TEST_F(Containers, ArecordLayoutsAreReadAsTheSamplesTheyHold) {
  if (!have("arecord")) GTEST_SKIP() << "arecord is not installed";
  write_file(path(".asoundrc"),
             "pcm.src {\n @args [ IN ]\n @args.IN { type string }\n type file\n slave.pcm null\n file \"/dev/null\"\n"
             " infile $IN\n format raw\n}\n");
  std::mt19937 rng(7);
  std::string raw(2 * 4 * 4800, '\0');
  for (char &c : raw) c = char(rng());
  write_file(path("raw.bin"), raw);
  struct Case {
    const char *format;
    int containerBytes, bits;
    bool isFloat;
    int plain;
  } const cases[] = {
      {"S16_LE", 2, 16, false, SF_FORMAT_WAV | SF_FORMAT_PCM_16}, {"S24_LE", 4, 24, false, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"S24_3LE", 3, 24, false, SF_FORMAT_WAV | SF_FORMAT_PCM_24}, {"S32_LE", 4, 32, false, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {"FLOAT_LE", 4, 32, true, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    const std::string in = path(std::string("arecord-") + c.format + ".wav");
    const size_t frames = raw.size() / (2 * size_t(c.containerBytes)) / 2;
    ASSERT_EQ(shell(std::string("arecord -q -D \"src:IN=") + path("raw.bin") + "\" -f " + c.format + " -c 2 -r 48000 -s " +
                    std::to_string(frames) + " \"" + in + "\"")
                  .status,
              0);
    // The samples as ALSA defines the format, from the same bytes.
    std::vector<int32_t> samples(frames * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      uint32_t u = 0;
      for (int b = 0; b < c.containerBytes; ++b) u |= uint32_t(uint8_t(raw[i * size_t(c.containerBytes) + size_t(b)])) << (8 * b);
      if (c.isFloat) {
        float f;
        memcpy(&f, &u, 4);
        if (!(f >= -1.0f && f <= 1.0f)) f = 0;  // random bytes make NaNs and huge values: the plain file gets 0
        samples[i] = int32_t(double(f) * 2147483648.0 >= 2147483647.0 ? 2147483647 : double(f) * 2147483648.0);
        u = 0;
      } else {
        samples[i] = int32_t(u << (32 - c.bits));  // ALSA's samples sit in the low bits
      }
    }
    if (c.isFloat) {
      // Random floats are no audio: rewrite the capture with the tone's floats in arecord's header.
      const std::vector<int32_t> t = tone(2, frames);
      std::string bytes = read_file(in);
      const size_t dataAt = bytes.find("data") + 8;
      std::string audio;
      for (int32_t v : t) {
        const float f = float(v) / 2147483648.0f;
        uint32_t u;
        memcpy(&u, &f, 4);
        audio += le(u, 4);
      }
      bytes.replace(dataAt, audio.size(), audio);
      write_file(in, bytes);
      samples = t;
    }
    expect_read_as(std::string("arecord-") + c.format, in, 2, samples, c.plain);
  }
}

// Byte-built layouts: each read exactly, from a file and from a pipe.
TEST_F(Containers, FormatChunkLayoutsAreReadAsTheSamplesTheyHold) {
  const std::vector<int32_t> mono = tone(1, 4801), stereo = tone(2, 2400), three = tone(3, 1600);
  struct Case {
    std::string name, bytes;
    int channels;
    std::vector<int32_t> samples;
    int plain;
  };
  const std::vector<Case> cases = {
      // ALSA's S24_LE with sign bits above, and with rubbish above.
      {"s24le-sign.wav", riff(chunk("fmt ", fmt_body(1, 2, 24, 8)) + chunk("data", pack(stereo, 24, 4, true, 0))), 2,
       top(stereo, 24), SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"s24le-rubbish.wav", riff(chunk("fmt ", fmt_body(1, 1, 24, 4)) + chunk("data", pack(mono, 24, 4, true, 0xA5))), 1,
       top(mono, 24), SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      // Extensible: 24 valid bits in 32, from the top; 24 bits in 4-byte containers, from the bottom.
      {"ext-24-of-32.wav", riff(chunk("fmt ", fmt_body(0xFFFE, 3, 32, 12, 24)) + chunk("data", pack(three, 24, 4, false))), 3,
       top(three, 24), SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"ext-24-in-4.wav", riff(chunk("fmt ", fmt_body(0xFFFE, 2, 24, 8, 24)) + chunk("data", pack(stereo, 24, 4, true, 0x5A))),
       2, top(stereo, 24), SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      // Extensible float.
      {"ext-float.wav", riff(chunk("fmt ", fmt_body(0xFFFE, 1, 32, 4, 32, 3)) + chunk("data", [&] {
                               std::string s;
                               for (int32_t v : mono) {
                                 const float f = float(v) / 2147483648.0f;
                                 uint32_t u;
                                 memcpy(&u, &f, 4);
                                 s += le(u, 4);
                               }
                               return s;
                             }())),
       1, mono, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
  };
  for (const Case &c : cases) {
    write_file(path(c.name), c.bytes);
    expect_read_as(c.name, path(c.name), c.channels, c.samples, c.plain);
  }
}

// Little-endian AIFF-C as libsndfile writes it (24-bit: `42n1`; 16-bit: `sowt`), and as ffmpeg
// and sox write their own files, against the same samples in a plain big-endian AIFF or WAV.
TEST_F(Containers, LittleEndianAifcAndOtherWritersAreReadAsTheirSamples) {
  const std::vector<int32_t> stereo = tone(2, 4800);
  for (const int sub : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32}) {
    SCOPED_TRACE(sub);
    const std::string in = path("le-" + std::to_string(sub) + ".aifc");
    write_plain(in, SF_FORMAT_AIFF | sub | SF_ENDIAN_LITTLE, 2, stereo);
    const int bits = sub == SF_FORMAT_PCM_16 ? 16 : sub == SF_FORMAT_PCM_24 ? 24 : 32;
    if (sub == SF_FORMAT_PCM_24) {
      EXPECT_NE(read_file(in).find("42n1"), std::string::npos);
    }
    expect_read_as("le-" + std::to_string(sub), in, 2, top(stereo, bits), SF_FORMAT_AIFF | sub);
  }
  // CAF, read by the tool itself: little-endian integers and float.
  for (const int format : {SF_FORMAT_CAF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, SF_FORMAT_CAF | SF_FORMAT_PCM_16,
                           SF_FORMAT_CAF | SF_FORMAT_FLOAT}) {
    SCOPED_TRACE(format);
    const std::string in = path("caf-" + std::to_string(format) + ".caf");
    write_plain(in, format, 2, stereo);
    int channels = 0;
    const std::vector<int32_t> samples = words(in, &channels);
    expect_read_as("caf-" + std::to_string(format), in, 2, samples, (format & ~SF_FORMAT_ENDMASK & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_CAF);
  }
  if (have("ffmpeg")) {
    // ffmpeg writes 24-bit audio of more than two channels as an extensible WAV.
    const std::string in = path("ffmpeg-6ch.wav");
    ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:d=0.2:r=48000 -af \"pan=5.1|c0=c0|c1=0.5*c0|c2=0.3*c0|c3=0.2*c0|c4=0.6*c0|c5=0.7*c0\" -c:a pcm_s24le \"" + in + "\"").status, 0);
    int channels = 0;
    const std::vector<int32_t> samples = words(in, &channels);
    ASSERT_EQ(channels, 6);
    expect_read_as("ffmpeg-6ch", in, 6, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  }
  if (have("sox")) {
    const std::string in = path("sox-20.aiff");
    ASSERT_EQ(shell("sox -n -r 48000 -b 24 -c 3 \"" + in + "\" synth 0.2 sine 440 2>/dev/null").status, 0);
    int channels = 0;
    const std::vector<int32_t> samples = words(in, &channels);
    expect_read_as("sox-24", in, channels, samples, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
  }
}

// Layouts the tool does not read are refused on one line, the same from a file and a pipe, and
// leave no output.
TEST_F(Containers, LayoutsNotReadAreRefusedOnOneLine) {
  const std::string audio(4800, '\x11');
  std::string ambisonic = fmt_body(0xFFFE, 1, 16, 2, 16, 1);
  ambisonic.replace(32, 8, std::string(8, '\x01'));
  const std::string unsupported = "unsupported sample format (16-, 24- or 32-bit PCM, or float, is needed)";
  struct Case {
    std::string name, fmt, message;
  } const cases[] = {
      {"odd-align", fmt_body(1, 2, 16, 5), "a frame of 5 bytes (nBlockAlign) does not divide among 2 channels"},
      {"short-align", fmt_body(1, 2, 24, 4), "24-bit samples in 2 bytes each (nBlockAlign 4): a layout the tool does not read"},
      {"wide-16", fmt_body(1, 1, 16, 4), "16-bit samples in 4 bytes each (nBlockAlign 4): a layout the tool does not read"},
      {"float-24", fmt_body(3, 1, 24, 3), "24-bit float in 3 bytes a sample"},
      {"adpcm", fmt_body(2, 1, 4, 256), unsupported},
      {"ambisonic", ambisonic, unsupported},
      {"8-bit", fmt_body(1, 1, 8, 1), unsupported},
  };
  for (const Case &c : cases) {
    const std::string in = path(c.name + ".wav"), out = path(c.name + "-out.wav");
    write_file(in, riff(chunk("fmt ", c.fmt) + chunk("data", audio)));
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.name + (viaPipe ? " through a pipe" : ""));
      const Result r = viaPipe ? shell("cat \"" + in + "\" | \"$TOOL\" --quiet - \"" + out + "\"")
                               : shell("\"$TOOL\" --quiet \"" + in + "\" \"" + out + "\"");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "dcr-filter: " + (viaPipe ? std::string("standard input") : in) + ": " + c.message + "\n");
      EXPECT_NE(access(out.c_str(), F_OK), 0);
    }
  }
}

std::string aiff_rate48000() { return std::string("\x40\x0E\xBB\x80\x00\x00\x00\x00\x00\x00", 10); }

// Legal orderings and sizes, and the cases where a file and a pipe used to part: each gives the
// same output and the same warning from a file and from a pipe, and the audio of the plain file
// with the same samples.
TEST_F(Containers, TheSameBytesGiveTheSameResultFromAFileAndAPipe) {
  const std::vector<int32_t> stereo = tone(2, 4800);
  std::string le16, be16;
  for (int32_t v : stereo) {
    le16 += le(uint32_t(v) >> 16, 2);
    be16 += be(uint32_t(v) >> 16, 2);
  }
  const std::string fmt = chunk("fmt ", fmt_body(1, 2, 16, 4));
  const std::string list = chunk("LIST", "INFOISFT" + le(2, 4) + std::string("x\0", 2));
  const std::string comm = chunk("COMM", be(2, 2) + be(4800, 4) + be(16, 2) + aiff_rate48000(), true);
  auto form = [](const std::string &chunks) { return "FORM" + be(4 + chunks.size(), 4) + "AIFF" + chunks; };
  // RF64 with an odd-sized chunk and its pad byte before the audio.
  std::string rf64 = "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + chunk("ds64", std::string(28, '\0')) + fmt + chunk("odd ", "abc") +
                     "data" + le(0xFFFFFFFF, 4) + le16;
  rf64.replace(20, 24, le(rf64.size() - 8, 8) + le(le16.size(), 8) + le(4800, 8));
  std::string shortRiff = riff(fmt + chunk("data", le16) + list);
  shortRiff.replace(4, 4, le(100, 4));  // a RIFF size that ends inside the audio, a LIST after it
  struct Case {
    std::string name, bytes, warning;  // "": none
  } const cases[] = {
      {"fmt-after-data.wav", riff(chunk("data", le16) + list + fmt), ""},
      {"two-data.wav", riff(fmt + chunk("data", le16) + chunk("data", le16.substr(0, 400))),
       "not carried over: a second 'data' chunk after the audio"},
      {"short-riff.wav", shortRiff, "not carried over: anything after the audio (the container's size ends inside it)"},
      {"odd-chunk.rf64", rf64, ""},
      {"ssnd-first.aiff", form(chunk("SSND", be(0, 8) + be16, true) + comm), ""},
      {"ssnd-offset.aiff", form(comm + chunk("SSND", be(6, 4) + be(0, 4) + std::string(6, '\x7F') + be16, true)), ""},
  };
  const std::string plainOut = path("same-plain-out.wav");
  write_plain(path("same-plain.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, stereo);
  ASSERT_EQ(filter(path("same-plain.wav"), plainOut, false).status, 0);
  const std::vector<int32_t> want = words(plainOut);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = path(c.name), fileOut = path("file-" + c.name), pipeOut = path("pipe-" + c.name);
    write_file(in, c.bytes);
    const Result f = filter(in, fileOut, false), p = filter(in, pipeOut, true);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(p.status, 0) << p.err;
    if (f.status != 0 || p.status != 0) continue;
    EXPECT_EQ(f.err, c.warning.empty() ? "" : "dcr-filter: " + in + ": warning: " + c.warning + "\n");
    EXPECT_EQ(p.err, c.warning.empty() ? "" : "dcr-filter: standard input: warning: " + c.warning + "\n");
    EXPECT_EQ(read_file(fileOut), read_file(pipeOut));
    if (c.name.find(".rf64") != std::string::npos) {
      // libsndfile reads no RF64 with odd-sized chunks: the output's audio bytes are the plain one's.
      const std::string got = read_file(fileOut), plain = read_file(plainOut);
      EXPECT_EQ(got.substr(got.find("data") + 8), plain.substr(plain.find("data") + 8));
    } else {
      EXPECT_EQ(words(fileOut), want);
    }
  }
  // The format chunk found after the audio is carried before it, and the LIST between them too.
  const std::string out = read_file(path("file-fmt-after-data.wav"));
  EXPECT_LT(out.find("fmt "), out.find("data"));
  EXPECT_NE(out.find("LIST"), std::string::npos);
  // The audio chunk before its COMM: the output is the plain order.
  EXPECT_EQ(read_file(path("file-ssnd-first.aiff")).substr(0, 12 + comm.size()).substr(12), comm);
}

// sox on a pipe leaves 0x7F000000 bytes rounded down to whole frames as its AIFF size (0x7F000004
// for 6-byte frames, 0x7F000007 for 3): a stream of unknown length, read to its end.
TEST_F(Containers, SoxAiffPlaceholdersOfEveryFrameSizeAreReadToTheEnd) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  for (const char *layout : {"-b 24 -c 1", "-b 24 -c 2", "-b 16 -c 3", "-b 32 -c 5"}) {
    SCOPED_TRACE(layout);
    const std::string out = path("sox-placeholder.aiff");
    const Result r = shell(std::string("sox -n -r 48000 ") + layout + " -t aiff - synth 0.5 sine 440 2>/dev/null | \"$TOOL\" --quiet - \"" + out + "\"");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(words(out).size() % 24000, 0u);
    SF_INFO info{};
    SNDFILE *f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 24000);
    sf_close(f);
  }
}

// A CAF's channel layout and info strings, which the output does not carry, are named.
TEST_F(Containers, CafChannelLayoutAndInfoAreNamedWhenDropped) {
  if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string in = path("ffmpeg.caf");
  ASSERT_EQ(shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:d=0.2:r=48000 -ac 2 -c:a pcm_s16le \"" + in + "\"").status, 0);
  ASSERT_NE(read_file(in).find("chan"), std::string::npos);
  for (const bool viaPipe : {false, true}) {
    const Result r = filter(in, path("ffmpeg-out.caf"), viaPipe);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: not carried over: the CAF chunk 'chan'"), std::string::npos) << r.err;
  }
}

// A format chunk after more audio than the tool holds of a stream's front: read from a file; from
// a pipe, which cannot seek back to the audio, refused on one line that says why.
TEST_F(Containers, AFormatChunkFarPastTheAudioIsReadFromAFileAndRefusedFromAPipe) {
  const std::string in = path("far-fmt.wav"), out = path("far-fmt-out.wav");
  write_file(in, riff(chunk("data", std::string(size_t(17) << 20, '\x02')) + chunk("fmt ", fmt_body(1, 2, 16, 4))));
  const Result f = filter(in, out, false);
  EXPECT_EQ(f.status, 0) << f.err;
  const Result p = shell("cat \"" + in + "\" | \"$TOOL\" --quiet - \"" + out + ".pipe\"");
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "dcr-filter: standard input: the format chunk comes after the audio, further into the stream than the tool "
                   "holds (16 MiB); read it from a file\n");
  // A CAF's parse looks past audio of known length for the chunks after it: a longer stream is
  // read all the same.
  const std::string caf = path("long.caf");
  write_plain(caf, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, std::vector<int32_t>(size_t(5) << 20, 1 << 24));
  const Result c = filter(caf, caf + ".out", true);
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(words(caf + ".out").size(), size_t(5) << 20);
}

}  // namespace
