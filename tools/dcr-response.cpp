// SPDX-License-Identifier: Apache-2.0
// dcr-response: measures what the shipped fixed-point code does, through the public API: the
// magnitude response of each path at each rate with settings of its own (sine waves from 0.1 Hz
// to Nyquist), the -3 dB corner next to the corner of the ideal filter with the same
// coefficients, the step response and the envelope of the silence tail.
//
//   dcr-response OUTDIR     writes CSV files into OUTDIR, an existing directory (tools/plot-response.gp
//                           plots them)
//   dcr-response --integration
//                           prints the integration tables of docs/integrators.md: the DC the 16-bit path leaves
//                           against 16-bit samples widened into DCR_Process_24, and the offset
//                           that passes after DCR_ReConfig
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "dcr.h"

namespace {

const double kPi = 3.14159265358979323846;

enum class Path { Pcm16, FirstOrder32, HighPrecision };
const char *path_name(Path p) { return p == Path::Pcm16 ? "pcm16" : p == Path::FirstOrder32 ? "fo32" : "hp32"; }

// Runs `x` (as fractions of full scale) through a fresh instance in 10 ms blocks.
std::vector<double> run(Path p, uint32_t rate, const std::vector<double> &x) {
  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, 1, rate, 0);
  const size_t blockFrames = rate / 100;
  std::vector<double> y(x.size());
  std::vector<int16_t> i16(blockFrames), o16(blockFrames);
  std::vector<int32_t> i32(blockFrames), o32(blockFrames);
  for (size_t pos = 0; pos < x.size(); pos += blockFrames) {
    const size_t n = std::min(blockFrames, x.size() - pos);
    if (p == Path::Pcm16) {
      for (size_t i = 0; i < n; ++i) i16[i] = int16_t(lrint(std::max(-32768.0, std::min(32767.0, x[pos + i] * 32768.0))));
      uint32_t bytes = uint32_t(n * 2), room = bytes;
      DCR_Process(h, i16.data(), &bytes, o16.data(), &room);
      for (size_t i = 0; i < n; ++i) y[pos + i] = o16[i] / 32768.0;
    } else {
      for (size_t i = 0; i < n; ++i)
        i32[i] = int32_t(llrint(std::max(-2147483648.0, std::min(2147483647.0, x[pos + i] * 2147483648.0))));
      uint32_t bytes = uint32_t(n * 4), room = bytes;
      if (p == Path::FirstOrder32) {
        DCR_Process_24(h, i32.data(), &bytes, o32.data(), &room);
      } else {
        DCR_Process_24_High_Precision(h, i32.data(), &bytes, o32.data(), &room);
      }
      for (size_t i = 0; i < n; ++i) y[pos + i] = o32[i] / 2147483648.0;
    }
  }
  return y;
}

// Samples a filter needs to settle: several time constants of its pole radius.
size_t settle_samples(Path p) { return p == Path::HighPrecision ? 8 * 61700 : 8 * 8192; }

// Gain in dB at frequency f: a sine through the filter, compared with its input by the DFT at f
// over whole periods once the filter has settled.
double gain_db(Path p, uint32_t rate, double f) {
  const double periodSamples = rate / f;
  const size_t periods = size_t(std::max(1.0, ceil(0.2 * rate / periodSamples)));
  const size_t measure = size_t(llround(periods * periodSamples));
  const size_t settle = settle_samples(p);
  std::vector<double> x(settle + measure);
  for (size_t n = 0; n < x.size(); ++n) x[n] = 0.5 * sin(2 * kPi * f * double(n) / rate + 0.25 * kPi);
  const std::vector<double> y = run(p, rate, x);
  std::complex<double> X = 0, Y = 0;
  for (size_t n = settle; n < x.size(); ++n) {
    const std::complex<double> w = std::polar(1.0, -2 * kPi * f * double(n) / rate);
    X += x[n] * w;
    Y += y[n] * w;
  }
  return 20 * log10(std::abs(Y) / std::abs(X));
}

// The ideal filter with the same coefficients, in double precision.
double ideal_gain_db(Path p, uint32_t rate, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / rate);
  std::complex<double> h;
  if (p == Path::HighPrecision) {
    const double g = 2147448863.0 / 2147483648.0, a1 = 2147448863.0 / 1073741824.0, a2 = -1073707040.0 / 1073741824.0;
    h = g * (1.0 - z1) * (1.0 - z1) / (1.0 - a1 * z1 - a2 * z1 * z1);
  } else {
    h = (32766.0 / 32768.0) * (1.0 - z1) / (1.0 - (32764.0 / 32768.0) * z1);
  }
  return 20 * log10(std::abs(h));
}

template <typename Gain>
double corner(Gain gain) {
  const double target = -10 * log10(2.0);
  double lo = 0.02, hi = 20;  // gain(lo) < target < gain(hi)
  for (int i = 0; i < 30; ++i) {
    const double mid = sqrt(lo * hi);
    (gain(mid) < target ? lo : hi) = mid;
  }
  return sqrt(lo * hi);
}

[[noreturn]] void die(const std::string &msg) {
  fprintf(stderr, "dcr-response: %s\n", msg.c_str());
  exit(1);
}

// The files open_csv opened, by their paths, for the message when writing one fails (a full disk
// shows at close).
std::map<FILE *, std::string> g_paths;

void close_csv(FILE *f) {
  const bool failed = ferror(f) != 0;
  if (fclose(f) != 0 || failed) die("cannot write " + g_paths[f] + ": " + strerror(errno));
  g_paths.erase(f);
}

FILE *open_csv(const std::string &dir, const std::string &name, const char *header) {
  const std::string p = dir + "/" + name;
  FILE *f = fopen(p.c_str(), "w");
  if (f == nullptr) {
    fprintf(stderr, "dcr-response: cannot write %s\n", p.c_str());
    exit(1);
  }
  fprintf(f, "%s\n", header);
  g_paths[f] = p;
  return f;
}

// 16-bit samples: an offset plus a 1 kHz sine at `levelDbfs` (none below -150), 48000 Hz mono.
std::vector<int16_t> offset_and_tone(int32_t offset, double levelDbfs, size_t frames) {
  const double amplitude = levelDbfs < -150 ? 0 : 32768.0 * pow(10.0, levelDbfs / 20);
  std::vector<int16_t> x(frames);
  for (size_t n = 0; n < frames; ++n) {
    const double v = offset + amplitude * sin(2 * kPi * 1000 * double(n) / 48000);
    x[n] = int16_t(lrint(std::max(-32768.0, std::min(32767.0, v))));
  }
  return x;
}

// 16-bit input through DCR_Process, or widened (x * 65536) through one of the 32-bit calls and
// narrowed back by the same factor, in 10 ms blocks, with a DCR_ReConfig before the block at
// `reconfigAt` if it is given; the output in 16-bit units.
std::vector<double> run16(Path p, uint32_t rate, const std::vector<int16_t> &x, size_t reconfigAt = SIZE_MAX) {
  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, 1, rate, 0);
  const size_t blockFrames = rate / 100;
  std::vector<double> y(x.size());
  std::vector<int16_t> o16(blockFrames);
  std::vector<int32_t> i32(blockFrames), o32(blockFrames);
  for (size_t pos = 0; pos < x.size(); pos += blockFrames) {
    if (pos == reconfigAt) DCR_ReConfig(h, 1, rate, 0);
    const size_t n = std::min(blockFrames, x.size() - pos);
    if (p == Path::Pcm16) {
      uint32_t bytes = uint32_t(n * 2), room = bytes;
      DCR_Process(h, x.data() + pos, &bytes, o16.data(), &room);
      for (size_t i = 0; i < n; ++i) y[pos + i] = o16[i];
    } else {
      for (size_t i = 0; i < n; ++i) i32[i] = int32_t(uint32_t(x[pos + i]) << 16);
      uint32_t bytes = uint32_t(n * 4), room = bytes;
      if (p == Path::FirstOrder32) {
        DCR_Process_24(h, i32.data(), &bytes, o32.data(), &room);
      } else {
        DCR_Process_24_High_Precision(h, i32.data(), &bytes, o32.data(), &room);
      }
      for (size_t i = 0; i < n; ++i) y[pos + i] = o32[i] / 65536.0;
    }
  }
  return y;
}

double mean(const std::vector<double> &y, size_t from, size_t to) {
  double sum = 0;
  for (size_t n = from; n < to; ++n) sum += y[n];
  return sum / double(to - from);
}

void integration_tables() {
  const size_t seconds10 = 10 * 48000;
  printf("DC left after 10 s (mean of the 10th second, 16-bit units), 48000 Hz mono, an offset alone or\n"
         "with a 1 kHz sine at -60 or -20 dBFS:\n\n");
  printf("| offset | DCR_Process: alone | -60 dBFS | -20 dBFS | widened into DCR_Process_24: alone | -60 dBFS"
         " | -20 dBFS |\n|---|---|---|---|---|---|---|\n");
  for (int32_t offset : {100, 1000, 3000, 4000, 4200, 6000, 10000}) {
    printf("| %d", offset);
    for (Path p : {Path::Pcm16, Path::FirstOrder32}) {
      for (double level : {-200.0, -60.0, -20.0}) {
        const auto y = run16(p, 48000, offset_and_tone(offset, level, seconds10));
        printf(p == Path::Pcm16 ? " | %.0f" : " | %.2f", mean(y, seconds10 - 48000, seconds10));
      }
    }
    printf(" |\n");
  }

  // After a reconfiguration the history is clear, so the filter starts over: how long the output
  // keeps more than a given share of a settled constant offset.
  printf("\nAfter DCR_ReConfig at 10 s, constant offset 8000 (16-bit units, widened for the 32-bit calls),\n"
         "mono: time after which the output stays below a share of the offset (10 s observed):\n\n");
  printf("| path | rate (Hz) | first output | 90%% | 50%% | 10%% | 1%% |\n|---|---|---|---|---|---|---|\n");
  for (const auto &c : {std::pair<Path, uint32_t>{Path::Pcm16, 48000}, {Path::FirstOrder32, 48000},
                        {Path::HighPrecision, 96000}}) {
    const uint32_t rate = c.second;
    const size_t at = 10 * size_t(rate);
    const std::vector<int16_t> x(2 * at, int16_t(8000));
    const auto y = run16(c.first, rate, x, at);
    printf("| %s | %u | %.0f", path_name(c.first), rate, y[at]);
    for (double share : {0.9, 0.5, 0.1, 0.01}) {
      // from the end of the run back to the last sample still at or above the share: the second-
      // order path swings below zero on the way, so the first crossing would be too early
      size_t n = y.size();
      while (n > at && fabs(y[n - 1]) < share * 8000) --n;
      if (n == y.size()) {
        printf(" | never");
      } else {
        printf(" | %.1f ms", 1000.0 * double(n - at) / rate);
      }
    }
    printf(" |\n");
  }
}

}  // namespace

const char kUsage[] =
    "usage: dcr-response OUTDIR | --integration | --help\n"
    "  OUTDIR         writes the response, step and tail curves there as CSV\n"
    "  --integration  prints the integration tables\n";

int main(int argc, char **argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    fputs(kUsage, stdout);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--integration") {
    integration_tables();
    return 0;
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {  // an option this tool does not have
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = argv[1];
  // The files go into a directory that is there: an empty name would put them into the root.
  if (dir.empty()) {
    fputs("dcr-response: an empty directory name\n", stderr);
    return 2;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) die(dir + ": " + strerror(errno));
  if (!S_ISDIR(st.st_mode)) die(dir + ": not a directory");
  struct Curve {
    Path path;
    uint32_t rate;
  };
  std::vector<Curve> curves;
  for (Path p : {Path::Pcm16, Path::FirstOrder32})
    for (uint32_t r : {11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u}) curves.push_back({p, r});
  curves.push_back({Path::HighPrecision, 96000});
  curves.push_back({Path::HighPrecision, 192000});

  FILE *corners = open_csv(dir, "corners.csv", "path,rate,measured_hz,ideal_hz");
  for (const Curve &c : curves) {
    const std::string name = std::string("response-") + path_name(c.path) + "-" + std::to_string(c.rate) + ".csv";
    FILE *f = open_csv(dir, name, "freq_hz,gain_db,ideal_db");
    const double nyquist = c.rate / 2.0;
    for (double e = -1; ; e += 0.125) {  // eight points a decade from 0.1 Hz
      const double freq = std::min(pow(10.0, e), 0.98 * nyquist);
      fprintf(f, "%.6g,%.4f,%.4f\n", freq, gain_db(c.path, c.rate, freq), ideal_gain_db(c.path, c.rate, freq));
      if (freq >= 0.98 * nyquist) break;
    }
    close_csv(f);
    const double measured = corner([&](double fr) { return gain_db(c.path, c.rate, fr); });
    const double ideal = corner([&](double fr) { return ideal_gain_db(c.path, c.rate, fr); });
    fprintf(corners, "%s,%u,%.4f,%.4f\n", path_name(c.path), c.rate, measured, ideal);
    printf("%-6s %6u Hz: -3 dB at %.3f Hz (ideal filter %.3f Hz)\n", path_name(c.path), c.rate, measured, ideal);
    fflush(stdout);
  }
  close_csv(corners);

  // Step response: 0 to half scale at t = 0, for four seconds.
  for (const Curve &c : {Curve{Path::Pcm16, 48000}, Curve{Path::FirstOrder32, 48000}, Curve{Path::HighPrecision, 96000},
                         Curve{Path::HighPrecision, 192000}}) {
    std::vector<double> x(size_t(4 * c.rate), 0.5);
    const auto y = run(c.path, c.rate, x);
    FILE *f = open_csv(dir, std::string("step-") + path_name(c.path) + "-" + std::to_string(c.rate) + ".csv", "t_s,y");
    for (size_t n = 0; n < y.size(); n += c.rate / 1000) fprintf(f, "%.4f,%.6f\n", double(n) / c.rate, y[n] / 0.5);
    close_csv(f);
  }

  // The silence tail: a tone on an offset for half a second, then digital silence; the output
  // over the first 40 ms of silence shows the hold, the linear fade and the zeros.
  for (const Curve &c : {Curve{Path::Pcm16, 48000}, Curve{Path::FirstOrder32, 44100}, Curve{Path::HighPrecision, 96000}}) {
    const size_t sound = c.rate / 2, silence = c.rate / 25;
    std::vector<double> x(sound + silence, 0.0);
    for (size_t n = 0; n < sound; ++n) x[n] = 0.25 + 0.2 * sin(2 * kPi * 50 * double(n) / c.rate);
    const auto y = run(c.path, c.rate, x);
    FILE *f = open_csv(dir, std::string("tail-") + path_name(c.path) + "-" + std::to_string(c.rate) + ".csv", "t_ms,y");
    for (size_t n = sound - c.rate / 200; n < x.size(); ++n)
      fprintf(f, "%.4f,%.6f\n", 1000.0 * (double(n) - double(sound)) / c.rate, y[n]);
    close_csv(f);
  }
  return 0;
}
