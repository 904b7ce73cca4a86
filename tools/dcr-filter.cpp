// SPDX-License-Identifier: Apache-2.0
// dcr-filter: removes DC offset from a sound file with the dcr library, block by block, and
// prints a summary per channel.
//
//   dcr-filter [options] [--] IN OUT        (IN or OUT may be "-" for standard input or output)
//
// The output keeps the input's rate, channels and sample format. It reaches OUT whole or not at
// all (filter/output.h says how); every failure is one line on standard error and a non-zero
// status. The parts: filter/options (command line), filter/sound_io and filter/declared (reading
// with the truncation checks; filter/pcm_source reads a container's audio past its header),
// filter/chunks and filter/sound_out (the container's chunks, and writing), filter/output (the
// commit), filter/stats (the summary's sums) and filter/run (the block loop).
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "dcr.h"
#include "filter/failure.h"
#include "filter/options.h"
#include "filter/output.h"
#include "filter/run.h"
#include "filter/sound_io.h"

using namespace dcr_filter;

namespace {

void print_summary(const SoundIn &in, const RunResult &r, Route route, size_t blockFrames, double blockMs) {
  const int channels = in.channels();
  fprintf(stderr, "%s: %llu frames, %u Hz, %d channel%s, %s path, blocks of %zu frames (%g ms)\n", in.name().c_str(),
          (unsigned long long)r.frames, in.rate(), channels, channels == 1 ? "" : "s", route_name(route), blockFrames, blockMs);
  if (in.sample() == Sample::Float)
    fprintf(stderr, "float samples went through the library as 32-bit words: %llu clipped to full scale, %llu NaN replaced by 0\n",
            (unsigned long long)r.fates.clipped, (unsigned long long)r.fates.nan);
  if (r.partialBytes > 0)
    fprintf(stderr, "%zu trailing byte%s (a partial frame) copied unchanged\n", r.partialBytes, r.partialBytes == 1 ? "" : "s");
  if (in.droppedBytes() > 0)
    fprintf(stderr, "%llu trailing byte%s (a partial frame) dropped: the output holds whole frames\n",
            (unsigned long long)in.droppedBytes(), in.droppedBytes() == 1 ? "" : "s");
  fprintf(stderr, "%-8s %14s %14s %10s %10s %10s %10s\n", "channel", "DC before", "DC after", "peak in", "peak out", "RMS in",
          "RMS out");
  bool dcLeft = false;
  for (int c = 0; c < channels; ++c) {
    char number[12];
    snprintf(number, sizeof number, "%d", c + 1);
    fprintf(stderr, "%-8s %14.8f %14.8f %10.6f %10.6f %10.6f %10.6f\n",
            channels == 1 ? "mono" : channels > 2 ? number : c == 0 ? "left" : "right", r.in.dc(c), r.out.dc(c), r.in.peak(c), r.out.peak(c), r.in.rms(c), r.out.rms(c));
    dcLeft = dcLeft || (fabs(r.in.dc(c)) >= 1.0 / 32768 && fabs(r.out.dc(c)) >= fabs(r.in.dc(c)) / 2);
  }
  // One line per library instance: mono and stereo have one, more channels one per channel.
  for (size_t k = 0; k < r.census.size(); ++k) {
    const Census &n = r.census[k];
    if (r.census.size() == 1) {
      fputs("frames: ", stderr);
    } else {
      fprintf(stderr, "frames of channel %zu: ", k + 1);
    }
    fprintf(stderr, "%llu filtered, %llu in a silence tail, %llu bypassed (silent and idle)\n", (unsigned long long)n.filtered,
            (unsigned long long)n.tail, (unsigned long long)n.bypassed);
  }
  fputs("(levels as fractions of full scale)\n", stderr);
  if (route.call == dcr_host::Call::Pcm16 && dcLeft)
    fputs("most of the DC is left: the 16-bit path keeps offsets below about 4096 (-18 dBFS); "
          "--path first-order removes them\n", stderr);
}

// IN, for the messages of failures caught outside the parts that know it.
std::string g_inName;

// Which of standard input, output and error were closed when the tool started.
bool g_closed[3];

int filter(const std::vector<std::string> &args) {
  const Options o = parse_options(args);
  g_inName = o.in == "-" ? "standard input" : o.in;
  if (g_closed[STDIN_FILENO] && (o.in == "-" || o.in == "/dev/stdin" || o.in == "/dev/fd/0"))
    throw Failure("standard input is closed");
  if (g_closed[STDOUT_FILENO] && (o.help || o.version || output_descriptor(o.out) == STDOUT_FILENO))
    throw Failure("standard output is closed");
  if (o.help) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (o.version) {
    printf("dcr-filter with the dcr library %d.%d.%d\n", DCR_VERSION_MAJOR, DCR_VERSION_MINOR, DCR_VERSION_PATCH);
    return 0;
  }
  SoundIn in(o);
  const Route route = route_for(in.sample(), o.path, in.rate());
  const size_t blockFrames = block_frames(o.blockMs, in.rate(), in.channels(), route);
  Output out(o.out, o.raw, in.identity(), SoundOut::writes_forwards(in));
  RunResult result = [&] {
    SoundOut encoder(in, out.fd(), out.writer_name(), out.seekable());
    RunResult r = run(in, encoder, route, blockFrames, !o.quiet && isatty(STDERR_FILENO), [&] { out.write_behind(); });
    in.finish(r.frames);
    encoder.close();
    return r;
  }();
  if (result.frames != in.framesRead())
    throw Failure(format("%s: %llu frames read but %llu written", out.name().c_str(), (unsigned long long)in.framesRead(),
                         (unsigned long long)result.frames));
  out.commit();
  if (!o.quiet) print_summary(in, result, route, blockFrames, o.blockMs);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Standard input, output and error before anything is opened: a closed one is noted and the
  // null device put in its place, so that no file opened later takes its number (a temporary
  // file on descriptor 1 would receive what is meant for standard output).
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    g_closed[fd] = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    if (g_closed[fd] && open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return 1;
  }
  if (g_closed[STDERR_FILENO]) return 1;  // a run whose failures could not be reported is not started
  install_signal_cleanup();
  const char *line = nullptr;  // for the failures that must not allocate to be reported
  int status = 1;
  std::string message;
  try {
    return filter(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure &f) {
    message = f.what();
    status = f.status();
  } catch (const std::bad_alloc &) {
    line = "out of memory";
  } catch (const std::exception &e) {
    message = std::string("unexpected failure: ") + e.what();
  } catch (...) {
    line = "unexpected failure";
  }
  remove_temporary();
  if (line != nullptr) {
    fprintf(stderr, "dcr-filter: %s%s%s\n", g_inName.c_str(), g_inName.empty() ? "" : ": ", line);
  } else {
    fprintf(stderr, "dcr-filter: %s\n", message.c_str());
  }
  return status;
}
