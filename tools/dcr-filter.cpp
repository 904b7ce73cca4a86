// SPDX-License-Identifier: Apache-2.0
// dcr-filter: removes DC offset from a sound file with the dcr library, block by block, and
// prints a summary per channel.
//
//   dcr-filter [options] IN OUT        (IN or OUT may be "-" for standard input or output)
//
// The output keeps the input's rate, channels and sample format. It is written to a temporary
// file beside OUT and renamed into place only when everything succeeded, so a failed run never
// leaves a partial or corrupted OUT behind.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <sndfile.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dcr.h"

namespace {

const char *const kUsage =
    "usage: dcr-filter [options] IN OUT\n"
    "Removes DC offset from 16-, 24- or 32-bit PCM (or float) audio, mono or stereo.\n"
    "IN or OUT may be - for standard input or output.\n"
    "\n"
    "  --block-ms N          block length in milliseconds (default 10); silence is judged per block\n"
    "  --path P              first-order or high-precision, for 24/32-bit and float input\n"
    "                        (default: first-order up to 48000 Hz, high-precision above)\n"
    "  --raw                 headerless input and output; needs --format, --channels, --rate\n"
    "  --format s16|s32      raw sample format (native byte order)\n"
    "  --channels N          raw channel count (1 or 2)\n"
    "  --rate N              raw sample rate in Hz\n"
    "  --quiet               no progress bar and no summary\n"
    "  -h, --help            this text\n";

struct Options {
  std::string in, out;
  double blockMs = 10;
  std::string path;  // "", "first-order" or "high-precision"
  bool raw = false;
  std::string rawFormat;
  int rawChannels = 0;
  long rawRate = 0;
  bool quiet = false;
};

// The temporary output, removed by every exit that does not get to the rename.
std::string g_tempPath;

[[noreturn]] void die(const char *fmt, ...) {
  if (!g_tempPath.empty()) unlink(g_tempPath.c_str());
  va_list ap;
  va_start(ap, fmt);
  fputs("dcr-filter: ", stderr);
  vfprintf(stderr, fmt, ap);
  fputc('\n', stderr);
  va_end(ap);
  exit(1);
}

bool parse_number(const char *s, double &v) {
  char *end = nullptr;
  errno = 0;
  v = strtod(s, &end);
  return errno == 0 && end != s && *end == '\0' && isfinite(v);
}

Options parse(int argc, char **argv) {
  Options o;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char *name) -> const char * {
      if (i + 1 >= argc) die("%s needs a value", name);
      return argv[++i];
    };
    double v;
    if (a == "-h" || a == "--help") {
      fputs(kUsage, stdout);
      exit(0);
    } else if (a == "--block-ms") {
      const char *s = value("--block-ms");
      if (!parse_number(s, v) || v <= 0 || v > 10000) die("--block-ms must be a number of milliseconds above 0, not '%s'", s);
      o.blockMs = v;
    } else if (a == "--path") {
      o.path = value("--path");
      if (o.path != "first-order" && o.path != "high-precision") die("--path must be first-order or high-precision, not '%s'", o.path.c_str());
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "--format") {
      o.rawFormat = value("--format");
      if (o.rawFormat != "s16" && o.rawFormat != "s32") die("--format must be s16 or s32, not '%s'", o.rawFormat.c_str());
    } else if (a == "--channels") {
      const char *s = value("--channels");
      if (!parse_number(s, v) || v != floor(v) || v < 1 || v > 2) die("--channels must be 1 or 2, not '%s'", s);
      o.rawChannels = int(v);
    } else if (a == "--rate") {
      const char *s = value("--rate");
      if (!parse_number(s, v) || v != floor(v) || v < 1 || v > 4294967295.0) die("--rate must be a whole number of Hz above 0, not '%s'", s);
      o.rawRate = long(v);
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      die("unknown option '%s' (see --help)", a.c_str());
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    fputs(kUsage, stderr);
    exit(2);
  }
  o.in = files[0];
  o.out = files[1];
  if (o.raw && (o.rawFormat.empty() || o.rawChannels == 0 || o.rawRate == 0))
    die("--raw needs --format, --channels and --rate");
  if (!o.raw && (!o.rawFormat.empty() || o.rawChannels != 0 || o.rawRate != 0))
    die("--format, --channels and --rate describe --raw input; add --raw");
  return o;
}

const char *name_of(const std::string &file) { return file == "-" ? "standard input" : file.c_str(); }

// libsndfile reads a file whose header promises more audio than the file holds and notes it in
// its log ("data : 576000 (should be 29956)"); such a file is truncated.
bool header_promises_more(SNDFILE *f) {
  char log[8192] = {};
  sf_command(f, SFC_GET_LOG_INFO, log, sizeof log);
  for (const char *line = log; line != nullptr && *line != '\0';) {
    const char *end = strchr(line, '\n');
    const std::string l(line, end ? size_t(end - line) : strlen(line));
    if ((l.rfind("data", 0) == 0 || l.rfind("SSND", 0) == 0) && l.find("should be") != std::string::npos) return true;
    line = end ? end + 1 : nullptr;
  }
  return false;
}

// The sample representation the file is processed in.
enum class Kind { Pcm16, Word32 };

struct Stats {
  double sum = 0, sumSq = 0, peak = 0;
  void add(double v) {
    sum += v;
    sumSq += v * v;
    if (fabs(v) > peak) peak = fabs(v);
  }
};

// Mirrors the library's idle / active / tail states from the outside, with the exported tail
// tables, to report how many frames went which way.
struct Census {
  uint64_t bypassed = 0, filtered = 0, tail = 0;
  bool idle = true;
  int64_t tailFrames = 0, tailEnd = 0;
  explicit Census(uint32_t rate) {
    static const uint32_t kRates[] = {192000, 96000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025};
    int row = DCR_RATE_ROWS - 1;
    for (int i = 0; i < DCR_RATE_ROWS - 1; ++i)
      if (kRates[i] == rate) row = i;
    tailEnd = DC_Removal_Hold_Sample_Count_Table[row] + DC_Removal_Ramp_Sample_Count_Table[row];
  }
  void block(bool silent, uint64_t frames) {
    if (!silent) {
      filtered += frames;
      idle = false;
    } else if (idle) {
      bypassed += frames;
    } else {
      tail += frames;
      tailFrames += int64_t(frames);
      if (tailFrames >= tailEnd) {
        idle = true;
        tailFrames = 0;
      }
    }
  }
};

class Progress {
 public:
  Progress(bool on, sf_count_t total) : on_(on && total > 0), total_(total) {}
  void update(sf_count_t done) {
    if (!on_) return;
    const int percent = int(100 * done / total_);
    if (percent == last_) return;
    last_ = percent;
    char bar[41];
    const int filled = percent * 40 / 100;
    for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    fflush(stderr);
  }
  void finish() {
    if (on_ && last_ >= 0) fputs("\r\033[K", stderr);
  }

 private:
  bool on_;
  sf_count_t total_;
  int last_ = -1;
};

std::string directory_of(const std::string &file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

int main(int argc, char **argv) {
  const Options o = parse(argc, argv);

  // Open the input.
  SF_INFO info{};
  if (o.raw) {
    info.format = SF_FORMAT_RAW | (o.rawFormat == "s16" ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_32);
    info.channels = o.rawChannels;
    info.samplerate = int(o.rawRate > 0x7FFFFFFF ? 0x7FFFFFFF : o.rawRate);
  }
  SNDFILE *in = o.in == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, 0) : sf_open(o.in.c_str(), SFM_READ, &info);
  if (in == nullptr) die("%s: %s", name_of(o.in), sf_strerror(nullptr));

  if (!o.raw && header_promises_more(in)) die("%s: truncated: the file ends before the audio its header declares", name_of(o.in));
  if (info.channels < 1 || info.channels > 2)
    die("%s: %d channels; only mono and stereo are supported", name_of(o.in), info.channels);
  if (info.samplerate <= 0) die("%s: sample rate of %d Hz", name_of(o.in), info.samplerate);
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  Kind kind;
  bool floatInput = false;
  switch (subtype) {
    case SF_FORMAT_PCM_16: kind = Kind::Pcm16; break;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: kind = Kind::Word32; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
      kind = Kind::Word32;
      floatInput = true;
      sf_command(in, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // float to 32-bit words saturates
      break;
    default:
      die("%s: unsupported sample format (16-, 24- or 32-bit PCM, or float, is needed)", name_of(o.in));
  }
  const uint32_t rate = uint32_t(info.samplerate);
  const bool highPrecision = kind == Kind::Word32 && (o.path.empty() ? rate > 48000 : o.path == "high-precision");
  if (kind == Kind::Pcm16 && !o.path.empty() && o.path != "first-order")
    die("%s: 16-bit audio has only the first-order path", name_of(o.in));

  // Refuse to overwrite the input with its own output.
  struct stat inStat, outStat;
  if (o.in != "-" && o.out != "-" && stat(o.in.c_str(), &inStat) == 0 && stat(o.out.c_str(), &outStat) == 0 &&
      inStat.st_dev == outStat.st_dev && inStat.st_ino == outStat.st_ino)
    die("%s: the output would overwrite the input", o.out.c_str());

  // Open the output: a temporary file beside OUT, or standard output.
  SNDFILE *out;
  SF_INFO outInfo = info;
  if (o.out == "-") {
    out = sf_open_fd(STDOUT_FILENO, SFM_WRITE, &outInfo, 0);
  } else {
    std::string pattern = directory_of(o.out) + "/.dcr-filter-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) die("%s: cannot create a file in %s: %s", o.out.c_str(), directory_of(o.out).c_str(), strerror(errno));
    g_tempPath = buf.data();
    const mode_t mask = umask(0);  // mkstemp makes the file private; give it the usual mode
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    out = sf_open_fd(fd, SFM_WRITE, &outInfo, SF_TRUE);
  }
  if (out == nullptr) die("%s: %s", o.out == "-" ? "standard output" : o.out.c_str(), sf_strerror(nullptr));

  // The instance, in memory this program owns.
  int32_t instanceBytes = 0;
  DCR_GetBufferSize(&instanceBytes);
  std::vector<uint64_t> block((size_t(instanceBytes) + 7) / 8);  // 8-byte aligned
  DCR_State *dcr = DCR_Open(block.data(), info.channels, rate, 0);

  const sf_count_t blockFrames = sf_count_t(llround(double(rate) * o.blockMs / 1000.0));
  if (blockFrames < 1) die("--block-ms %g is shorter than one frame at %u Hz", o.blockMs, rate);
  const size_t channels = size_t(info.channels);
  std::vector<int16_t> in16, out16;
  std::vector<int32_t> in32, out32;
  if (kind == Kind::Pcm16) {
    in16.resize(size_t(blockFrames) * channels);
    out16.resize(in16.size());
  } else {
    in32.resize(size_t(blockFrames) * channels);
    out32.resize(in32.size());
  }

  std::vector<Stats> before(channels), after(channels);
  Census census(rate);
  const bool seekable = info.seekable && info.frames > 0;
  Progress progress(!o.quiet && isatty(STDERR_FILENO) && seekable && info.frames > sf_count_t(rate) * 30, info.frames);
  const double scale = kind == Kind::Pcm16 ? 32768.0 : 2147483648.0;
  sf_count_t total = 0;
  for (;;) {
    const sf_count_t got = kind == Kind::Pcm16 ? sf_readf_short(in, in16.data(), blockFrames)
                                               : sf_readf_int(in, in32.data(), blockFrames);
    if (got <= 0) break;
    const uint32_t bytes = uint32_t(size_t(got) * channels * (kind == Kind::Pcm16 ? 2 : 4));
    uint32_t inBytes = bytes, outBytes = bytes;
    int32_t done;
    bool silent = true;
    if (kind == Kind::Pcm16) {
      for (size_t i = 0; i < size_t(got) * channels; ++i) silent = silent && in16[i] == 0;
      done = DCR_Process(dcr, in16.data(), &inBytes, out16.data(), &outBytes);
    } else {
      for (size_t i = 0; i < size_t(got) * channels; ++i) silent = silent && in32[i] >= -65536 && in32[i] <= 65535;
      done = highPrecision ? DCR_Process_24_High_Precision(dcr, in32.data(), &inBytes, out32.data(), &outBytes)
                           : DCR_Process_24(dcr, in32.data(), &inBytes, out32.data(), &outBytes);
    }
    if (done != int32_t(bytes)) die("the library refused a block (%d of %u bytes)", done, bytes);
    census.block(silent, uint64_t(got));
    for (size_t i = 0; i < size_t(got) * channels; ++i) {
      before[i % channels].add(kind == Kind::Pcm16 ? in16[i] / scale : in32[i] / scale);
      after[i % channels].add(kind == Kind::Pcm16 ? out16[i] / scale : out32[i] / scale);
    }
    const sf_count_t put = kind == Kind::Pcm16 ? sf_writef_short(out, out16.data(), got) : sf_writef_int(out, out32.data(), got);
    if (put != got) die("%s: write failed: %s", o.out == "-" ? "standard output" : o.out.c_str(), sf_strerror(out));
    total += got;
    progress.update(total);
  }
  progress.finish();
  if (sf_error(in) != SF_ERR_NO_ERROR) die("%s: read failed: %s", name_of(o.in), sf_strerror(in));
  if (seekable && total < info.frames)
    die("%s: truncated: %lld of %lld frames could be read", name_of(o.in), (long long)total, (long long)info.frames);
  if (!o.raw && total == 0 && info.frames != 0) die("%s: no audio could be read", name_of(o.in));
  sf_close(in);
  if (sf_close(out) != 0) die("%s: closing the output failed", o.out.c_str());
  if (o.out != "-") {
    if (rename(g_tempPath.c_str(), o.out.c_str()) != 0) die("%s: %s", o.out.c_str(), strerror(errno));
    g_tempPath.clear();
  }

  if (!o.quiet) {
    const char *path = kind == Kind::Pcm16 ? "16-bit first-order" : highPrecision ? "32-bit high-precision" : "32-bit first-order";
    fprintf(stderr, "%s: %lld frames, %d Hz, %zu channel%s, %s path, blocks of %lld frames (%g ms)\n",
            name_of(o.in), (long long)total, info.samplerate, channels, channels == 1 ? "" : "s", path,
            (long long)blockFrames, o.blockMs);
    if (floatInput) fputs("float samples were converted to 32-bit integers (clipped) and back\n", stderr);
    fprintf(stderr, "%-8s %14s %14s %10s %10s %10s %10s\n", "channel", "DC before", "DC after", "peak in", "peak out",
            "RMS in", "RMS out");
    const double n = total > 0 ? double(total) : 1.0;
    for (size_t c = 0; c < channels; ++c) {
      fprintf(stderr, "%-8s %14.8f %14.8f %10.6f %10.6f %10.6f %10.6f\n", channels == 1 ? "mono" : c == 0 ? "left" : "right",
              before[c].sum / n, after[c].sum / n, before[c].peak, after[c].peak, sqrt(before[c].sumSq / n),
              sqrt(after[c].sumSq / n));
    }
    fprintf(stderr, "frames: %llu filtered, %llu in a silence tail, %llu bypassed (silent and idle)\n",
            (unsigned long long)census.filtered, (unsigned long long)census.tail, (unsigned long long)census.bypassed);
    fputs("(levels as fractions of full scale)\n", stderr);
  }
  return 0;
}
