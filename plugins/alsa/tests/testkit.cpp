// SPDX-License-Identifier: Apache-2.0
// dcr-alsa-testkit: the test signals of the ALSA plugin's tests, and the conversions that take
// dcr-filter's raw and WAV forms to and from the plugin's formats.
//
//   signal FORMAT CHANNELS FRAMES UNIT OUT   FORMAT: s16 s32 s24 float. In units of UNIT frames,
//       segment k mod 6 is: sound with a DC offset (0, 1, 3, 5), digital silence (2), and below the
//       library's silence threshold (4: zero for s16, low-level noise otherwise). With 3 channels
//       or more, channel 2 stays below the threshold throughout. Each channel has a DC, frequency
//       and level of its own; now and then the sound steps from the negative rail to the positive
//       one, past which the filter overshoots; s24 carries changing garbage in the container's top
//       byte; float has the odd sample beyond +-1, infinite or NaN in the sound.
//   float-wav CHANNELS RATE IN OUT   raw 32-bit floats -> an IEEE-float WAV file
//   s24-wav CHANNELS RATE IN OUT     S24 containers -> a 24-bit PCM WAV file of their low three
//                                    bytes (the top byte dropped, nothing computed)
//   s24-unpack IN OUT         packed 24-bit samples -> S24 containers, sign-extended
//   wav-data IN OUT           a WAV file's data chunk, raw
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &why) {
  fprintf(stderr, "dcr-alsa-testkit: %s\n", why.c_str());
  exit(1);
}

std::vector<unsigned char> load(const std::string &name) {
  FILE *f = fopen(name.c_str(), "rb");
  if (f == nullptr) fail("cannot read " + name);
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  for (size_t got; (got = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + got);
  fclose(f);
  return bytes;
}

void save(const std::string &name, const void *data, size_t n) {
  FILE *f = fopen(name.c_str(), "wb");
  if (f == nullptr || fwrite(data, 1, n, f) != n || fclose(f) != 0) fail("cannot write " + name);
}

long number(const char *s) {
  char *end;
  const long v = strtol(s, &end, 10);
  if (*end != '\0' || v < 0) fail(std::string("not a count: ") + s);
  return v;
}

// Channel c's sample at frame i as a 32-bit word, and whether it is meant to be below the
// threshold (where s16 has zero).
int32_t word_at(size_t i, int c, int channels, size_t unit, bool &quiet) {
  const size_t segment = (i / unit) % 6;
  quiet = segment == 2 || segment == 4 || (channels >= 3 && c == 2);
  // A fixed pseudo-random sequence for the bits below 16 and for the low-level noise.
  uint32_t h = uint32_t(i) * 2654435761u ^ uint32_t(c + 1) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  if (quiet) return segment == 2 ? 0 : int32_t(h % 100001u) - 50000;
  if (i % 1009 == 0) return INT32_MIN;
  if (i % 1009 == 1) return INT32_MAX;
  const double level = 2500.0 + 700.0 * c + 7000.0 * sin(2.0 * M_PI * (0.004 + 0.003 * c) * double(i));
  return int32_t(uint32_t(int32_t(lrint(level))) << 16 | (h & 0xFFFFu));
}

void signal(const std::string &format, int channels, size_t frames, size_t unit, const std::string &out) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      bool quiet;
      const int32_t w = word_at(i, c, channels, unit, quiet);
      unsigned char b[4];
      size_t n = 4;
      if (format == "s16") {
        const int16_t s = quiet ? 0 : int16_t(w >> 16);
        memcpy(b, &s, n = 2);
      } else if (format == "s32") {
        memcpy(b, &w, 4);
      } else if (format == "s24") {
        // 24 bits of the word's top 24 (below the threshold: a quarter of them, within +-255 once
        // widened back), garbage above.
        const int32_t v = quiet ? w / 256 / 4 : w >> 8;
        const uint32_t container = (uint32_t(v) & 0xFFFFFFu) | uint32_t((i * 37 + size_t(c)) & 0xFF) << 24;
        memcpy(b, &container, 4);
      } else if (format == "float") {
        float x = float(double(w) / 2147483648.0);
        // Now and then in the sound, values the conversion clamps or zeroes.
        if (!quiet && i % 997 == 5) x = i % 3 == 0 ? 1.5f : i % 3 == 1 ? -INFINITY : NAN;
        memcpy(b, &x, 4);
      } else {
        fail("unknown format " + format);
      }
      bytes.insert(bytes.end(), b, b + n);
    }
  }
  save(out, bytes.data(), bytes.size());
}

void put32(std::vector<unsigned char> &v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void put16(std::vector<unsigned char> &v, uint32_t x) {
  for (int i = 0; i < 2; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A WAV file of `data`: format tag 1 (PCM) or 3 (IEEE float), `bytes` per sample.
void write_wav(unsigned tag, unsigned bytes, int channels, uint32_t rate, const std::vector<unsigned char> &data,
               const std::string &out) {
  std::vector<unsigned char> w = {'R', 'I', 'F', 'F'};
  put32(w, uint32_t(36 + data.size()));
  for (char ch : std::string("WAVEfmt ")) w.push_back(uint8_t(ch));
  put32(w, 16);
  put16(w, tag);
  put16(w, uint32_t(channels));
  put32(w, rate);
  put32(w, rate * uint32_t(channels) * bytes);
  put16(w, uint32_t(channels) * bytes);
  put16(w, 8 * bytes);
  for (char ch : std::string("data")) w.push_back(uint8_t(ch));
  put32(w, uint32_t(data.size()));
  w.insert(w.end(), data.begin(), data.end());
  save(out, w.data(), w.size());
}

void float_wav(int channels, uint32_t rate, const std::string &in, const std::string &out) {
  write_wav(3, 4, channels, rate, load(in), out);
}

void s24_wav(int channels, uint32_t rate, const std::string &in, const std::string &out) {
  const std::vector<unsigned char> c = load(in);
  std::vector<unsigned char> packed;
  for (size_t at = 0; at + 4 <= c.size(); at += 4) packed.insert(packed.end(), c.begin() + long(at), c.begin() + long(at + 3));
  write_wav(1, 3, channels, rate, packed, out);
}

void s24_unpack(const std::string &in, const std::string &out) {
  const std::vector<unsigned char> p = load(in);
  std::vector<unsigned char> c;
  for (size_t at = 0; at + 3 <= p.size(); at += 3) {
    c.insert(c.end(), p.begin() + long(at), p.begin() + long(at + 3));
    c.push_back(p[at + 2] & 0x80 ? 0xFF : 0x00);
  }
  save(out, c.data(), c.size());
}

void wav_data(const std::string &in, const std::string &out) {
  const std::vector<unsigned char> w = load(in);
  if (w.size() < 12 || memcmp(w.data(), "RIFF", 4) != 0 || memcmp(w.data() + 8, "WAVE", 4) != 0)
    fail(in + " is not a WAV file");
  for (size_t at = 12; at + 8 <= w.size();) {
    const uint32_t n = uint32_t(w[at + 4]) | uint32_t(w[at + 5]) << 8 | uint32_t(w[at + 6]) << 16 | uint32_t(w[at + 7]) << 24;
    if (memcmp(w.data() + at, "data", 4) == 0) {
      if (at + 8 + n > w.size()) fail(in + ": the data chunk is cut short");
      save(out, w.data() + at + 8, n);
      return;
    }
    at += 8 + n + (n & 1);
  }
  fail(in + " has no data chunk");
}

}  // namespace

int main(int argc, char **argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "signal" && argc == 7) {
    signal(argv[2], int(number(argv[3])), size_t(number(argv[4])), size_t(number(argv[5])), argv[6]);
  } else if (cmd == "s24-wav" && argc == 6) {
    s24_wav(int(number(argv[2])), uint32_t(number(argv[3])), argv[4], argv[5]);
  } else if (cmd == "s24-unpack" && argc == 4) {
    s24_unpack(argv[2], argv[3]);
  } else if (cmd == "float-wav" && argc == 6) {
    float_wav(int(number(argv[2])), uint32_t(number(argv[3])), argv[4], argv[5]);
  } else if (cmd == "wav-data" && argc == 4) {
    wav_data(argv[2], argv[3]);
  } else {
    fail("usage: signal|float-wav|s24-wav|s24-unpack|wav-data ... (see the source)");
  }
  return 0;
}
