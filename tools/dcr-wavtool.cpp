// SPDX-License-Identifier: Apache-2.0
// Helpers for the main job and the tool tests: writes the example recording, and turns a sound
// file into CSV for plotting.
//
//   dcr-wavtool example OUT [--format pcm16|pcm24|pcm32|float] [--rate N] [--channels N] [--seconds S]
//       a tone on a DC offset between stretches of digital silence
//   dcr-wavtool csv IN OUT.csv [--every N]
//       time in seconds and each channel as a fraction of full scale, every N-th frame
//
// Every failure, a full disk among them, is one line on standard error and status 1.
#include <errno.h>
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string &msg) {
  fprintf(stderr, "dcr-wavtool: %s\n", msg.c_str());
  exit(1);
}

const char *option(int argc, char **argv, const char *name, const char *fallback) {
  for (int i = 0; i + 1 < argc; ++i)
    if (strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

int example(int argc, char **argv) {
  const std::string format = option(argc, argv, "--format", "pcm16");
  const int rate = atoi(option(argc, argv, "--rate", "48000"));
  const int channels = atoi(option(argc, argv, "--channels", "2"));
  const double seconds = atof(option(argc, argv, "--seconds", "3"));
  if (rate <= 0 || channels < 1 || channels > 8 || seconds <= 0) die("bad example settings");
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
  const sf_count_t frames = sf_count_t(seconds * rate);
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
  if (argc < 4) die("csv needs IN and OUT");
  const long every = atol(option(argc, argv, "--every", "1"));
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
