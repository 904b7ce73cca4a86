// SPDX-License-Identifier: Apache-2.0
// Helpers for the main job and the tool tests: writes the example recording, and turns a sound
// file into CSV for plotting.
//
//   dcr-wavtool example OUT [--format pcm16|pcm24|pcm32|float] [--rate N] [--channels N] [--seconds S]
//       a tone on a DC offset between stretches of digital silence
//   dcr-wavtool csv IN OUT.csv [--every N]
//       time in seconds and each channel as a fraction of full scale, every N-th frame
//
// Every failure, a full disk or a value that does not parse among them, is one line on standard
// error and status 1; an unknown option, or one without its value, is status 2, as the usage is.
#include <errno.h>
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "filter/options.h"

namespace {

const double kMaxSeconds = 86400;  // a day of audio at most

[[noreturn]] void die(const std::string &msg, int status = 1) {
  fprintf(stderr, "dcr-wavtool: %s\n", msg.c_str());
  exit(status);
}

// The options after the command's file names: each one known, each with a value. A name this
// tool does not know, or one without its value, is a wrong command line (status 2); a value
// that does not parse is refused by the caller (status 1).
std::map<std::string, std::string> options(int argc, char **argv, int first,
                                           std::initializer_list<const char *> known) {
  std::map<std::string, std::string> given;
  for (int i = first; i < argc; ++i) {
    const std::string name = argv[i];
    bool ok = false;
    for (const char *k : known) ok = ok || name == k;
    if (!ok) die("unknown option or argument '" + name + "' (see the usage: dcr-wavtool with no arguments)", 2);
    if (i + 1 >= argc) die(name + " needs a value", 2);
    given[name] = argv[++i];
  }
  return given;
}

std::string value(const std::map<std::string, std::string> &given, const char *name, const char *fallback) {
  const auto it = given.find(name);
  return it == given.end() ? fallback : it->second;
}

// Whole numbers and decimals are read as dcr-filter reads its own: plain decimal digits only.
uint64_t whole_number(const std::string &s, const char *name, uint64_t lo, uint64_t hi) {
  uint64_t n = 0;
  if (!dcr_filter::parse_decimal_integer(s, hi, n) || n < lo)
    die(std::string(name) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
        ", not '" + s + "'");
  return n;
}

int example(int argc, char **argv) {
  const auto given = options(argc, argv, 3, {"--format", "--rate", "--channels", "--seconds"});
  const std::string format = value(given, "--format", "pcm16");
  const int rate = int(whole_number(value(given, "--rate", "48000"), "--rate", 1, 2147483647));
  const int channels = int(whole_number(value(given, "--channels", "2"), "--channels", 1, 8));
  const std::string secondsText = value(given, "--seconds", "3");
  double seconds = 0;
  if (!dcr_filter::parse_decimal_number(secondsText, seconds) || !(seconds > 0) || seconds > kMaxSeconds)
    die("--seconds must be a number of seconds above 0 and up to " + std::to_string(int(kMaxSeconds)) + ", not '" +
        secondsText + "'");
  const sf_count_t frames = sf_count_t(seconds * rate);
  if (frames < 1) die("--seconds " + secondsText + " at " + std::to_string(rate) + " Hz is not one frame");
  int subtype;
  if (format == "pcm16") {
    subtype = SF_FORMAT_PCM_16;
  } else if (format == "pcm24") {
    subtype = SF_FORMAT_PCM_24;
  } else if (format == "pcm32") {
    subtype = SF_FORMAT_PCM_32;
  } else if (format == "float") {
    subtype = SF_FORMAT_FLOAT;
  } else {
    die("--format must be pcm16, pcm24, pcm32 or float, not '" + format + "'");
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE *f = sf_open(argv[2], SFM_WRITE, &info);
  if (f == nullptr) die(std::string(argv[2]) + ": " + sf_strerror(nullptr));
  std::vector<double> frame(static_cast<size_t>(channels));
  const double pi = 3.14159265358979323846;
  for (sf_count_t n = 0; n < frames; ++n) {
    const double t = double(n) / rate;
    // Silence for the first sixth, a tone with an offset until two thirds, then silence again.
    const bool sound = n >= frames / 6 && n < frames * 2 / 3;
    for (int c = 0; c < channels; ++c) {
      const double offset = c % 2 ? -0.05 : 0.1;
      const double f0 = c % 2 ? 220.0 : 440.0;
      frame[size_t(c)] = sound ? offset + 0.4 * sin(2 * pi * f0 * t) : 0.0;
    }
    if (sf_writef_double(f, frame.data(), 1) != 1) die(std::string(argv[2]) + ": write failed: " + sf_strerror(f));
  }
  if (sf_close(f) != 0) die(std::string(argv[2]) + ": finishing the file failed");
  return 0;
}

int csv(int argc, char **argv) {
  const auto given = options(argc, argv, 4, {"--every"});
  const long every = long(whole_number(value(given, "--every", "1"), "--every", 1, 2147483647));
  SF_INFO info{};
  SNDFILE *f = sf_open(argv[2], SFM_READ, &info);
  if (f == nullptr) die(std::string(argv[2]) + ": " + sf_strerror(nullptr));
  FILE *out = fopen(argv[3], "w");
  if (out == nullptr) die(std::string(argv[3]) + ": cannot write");
  std::vector<double> frame(static_cast<size_t>(info.channels));
  for (sf_count_t n = 0; sf_readf_double(f, frame.data(), 1) == 1; ++n) {
    if (every > 1 && n % every != 0) continue;
    fprintf(out, "%.6f", double(n) / info.samplerate);
    for (double v : frame) fprintf(out, ",%.6f", v);
    fputc('\n', out);
  }
  const bool failed = ferror(out) != 0;
  if (fclose(out) != 0 || failed) die(std::string(argv[3]) + ": write failed: " + strerror(errno));
  sf_close(f);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && strcmp(argv[1], "example") == 0) return example(argc, argv);
  if (argc >= 4 && strcmp(argv[1], "csv") == 0) return csv(argc, argv);
  fputs("usage: dcr-wavtool example OUT [--format pcm16|pcm24|pcm32|float] [--rate N] [--channels N] [--seconds S]\n"
        "       dcr-wavtool csv IN OUT.csv [--every N]\n", stderr);
  return 2;
}
