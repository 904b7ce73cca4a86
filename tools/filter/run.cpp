// SPDX-License-Identifier: Apache-2.0
#include "run.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "../float_words.h"
#include "dcr.h"
#include "failure.h"
#include "pipeline.h"

namespace dcr_filter {
namespace {

// Chunks hold about a second of audio, and at most this many bytes of it in memory.
constexpr size_t kChunkBytesCap = size_t(8) << 20;

bool uses_words(Route r) { return r != Route::Pcm16; }

class Progress {
 public:
  Progress(bool on, int64_t total) : on_(on && total > 0), total_(total) {}
  void update(uint64_t done) {
    if (!on_) return;
    const int percent = int(100 * std::min<uint64_t>(done, uint64_t(total_)) / uint64_t(total_));
    if (percent == last_) return;
    last_ = percent;
    char bar[41];
    for (int i = 0; i < 40; ++i) bar[i] = i < percent * 40 / 100 ? '#' : '.';
    bar[40] = '\0';
    fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    fflush(stderr);
  }
  ~Progress() {
    if (on_ && last_ >= 0) fputs("\r\033[K", stderr);
  }

 private:
  bool on_;
  int64_t total_;
  int last_ = -1;
};

int16_t narrow(int32_t y) {
  const int64_t v = (int64_t(y) + 32768) >> 16;
  return int16_t(v > 32767 ? 32767 : v);
}

}  // namespace

Route choose_route(Sample sample, Path path, uint32_t rate) {
  if (sample == Sample::Pcm16) {
    if (path == Path::Pcm16) return Route::Pcm16;
    if (path == Path::Default) return rate > 48000 ? Route::Pcm16WidenedHigh : Route::Pcm16;
    return path == Path::FirstOrder ? Route::Pcm16Widened : Route::Pcm16WidenedHigh;
  }
  if (path == Path::Pcm16) throw Failure("--path 16 is for 16-bit input; 24-bit, 32-bit and float input have first-order and high-precision");
  const bool high = path == Path::Default ? rate > 48000 : path == Path::HighPrecision;
  return high ? Route::HighPrecision32 : Route::FirstOrder32;
}

bool widened16(Route r) { return r == Route::Pcm16Widened || r == Route::Pcm16WidenedHigh; }
bool high_precision(Route r) { return r == Route::HighPrecision32 || r == Route::Pcm16WidenedHigh; }

const char *route_name(Route r) {
  switch (r) {
    case Route::Pcm16: return "16-bit first-order";
    case Route::Pcm16Widened: return "16-bit through 32-bit first-order";
    case Route::Pcm16WidenedHigh: return "16-bit through 32-bit high-precision";
    case Route::FirstOrder32: return "32-bit first-order";
    default: return "32-bit high-precision";
  }
}

size_t block_frames(double blockMs, uint32_t rate, int channels, Route route) {
  const double frames = nearbyint(double(rate) * blockMs / 1000.0);
  if (frames < 1) throw Failure(format("--block-ms %g is shorter than one frame at %u Hz", blockMs, rate));
  const double bytes = frames * channels * (uses_words(route) ? 4 : 2);
  if (bytes > double(DCR_MAX_BLOCK_BYTES))
    throw Failure(format("--block-ms %g at %u Hz makes blocks of %.0f bytes; the library takes at most %u", blockMs, rate,
                         bytes, DCR_MAX_BLOCK_BYTES));
  return size_t(frames);
}

RunResult::RunResult(int channels, uint32_t rate, Route r)
    : in(channels, r == Route::Pcm16 ? 32768.0 : 2147483648.0),
      out(channels, r == Route::Pcm16 || widened16(r) ? 32768.0 : 2147483648.0),
      census(rate) {}

RunResult run(SoundIn &in, SoundOut &out, Route route, size_t blockFrames, bool progress,
              const std::function<void()> &afterChunk) {
  const size_t channels = size_t(in.channels());
  RunResult res(in.channels(), in.rate(), route);

  alignas(8) unsigned char instance[DCR_INSTANCE_BYTES];
  DCR_State *dcr = DCR_Open(instance, in.channels(), in.rate(), 0);

  const size_t ioFrameBytes = in.sampleBytes() * channels;
  const size_t perChunk = std::max<size_t>(1, std::min<size_t>(in.rate(), kChunkBytesCap / ioFrameBytes) / blockFrames);
  const size_t chunkFrames = perChunk * blockFrames;
  const bool converted = widened16(route) || in.sample() == Sample::Float;
  const size_t libSampleBytes = uses_words(route) ? 4 : 2;

  // A chunk as read and written (with room for a trailing partial frame), and as 32-bit words
  // where the library sees another form.
  struct Chunk {
    std::vector<uint64_t> io;
    std::vector<int32_t> words;
    size_t got = 0, partial = 0;
  };
  // Four chunks in flight let the three stages overlap; a block longer than the cap gets one.
  std::vector<Chunk> chunks(chunkFrames * ioFrameBytes <= kChunkBytesCap ? 4 : 1);
  for (Chunk &c : chunks) {
    c.io.resize((chunkFrames * ioFrameBytes + ioFrameBytes + 7) / 8);
    c.words.resize(converted ? chunkFrames * channels : 0);
  }

  // Reading converts to the library's form and takes the input's statistics; processing is the
  // library alone; writing converts back and takes the output's statistics. Each runs on its own
  // thread, each touches its own part of `res`.
  Progress bar(progress, in.declaredFrames() > int64_t(in.rate()) * 30 ? in.declaredFrames() : 0);
  auto lib32_of = [&](Chunk &c) { return converted ? c.words.data() : reinterpret_cast<int32_t *>(c.io.data()); };
  auto read = [&](Chunk &c) {
    c.got = in.read(c.io.data(), chunkFrames, c.partial);
    if (c.got == 0 && c.partial == 0) return false;
    const size_t samples = c.got * channels;
    int16_t *const io16 = reinterpret_cast<int16_t *>(c.io.data());
    const double *const ioDouble = reinterpret_cast<const double *>(c.io.data());
    int32_t *const lib32 = lib32_of(c);
    if (widened16(route)) {
      for (size_t i = 0; i < samples; ++i) lib32[i] = int32_t(io16[i]) * 65536;
    } else if (in.sample() == Sample::Float) {
      for (size_t i = 0; i < samples; ++i) {
        dcr_word_fate fate;
        lib32[i] = dcr_word_from_float(ioDouble[i], &fate);
        res.fates.clipped += fate == DCR_WORD_CLIPPED;
        res.fates.nan += fate == DCR_WORD_NAN;
      }
    }
    // The input's levels and the census, block by block as the library will see them.
    for (size_t at = 0; at < c.got; at += blockFrames) {
      const size_t n = std::min(blockFrames, c.got - at);
      if (route == Route::Pcm16) {
        const Range r = res.in.add(io16 + at * channels, n);
        res.census.block(r.min == 0 && r.max == 0, n);
      } else {
        const Range r = res.in.add(lib32 + at * channels, n);
        res.census.block(r.min >= -65536 && r.max <= 65535, n);
      }
    }
    return true;
  };
  // One library call per block, in place; a trailing partial frame rides with the last one (the
  // library copies it unchanged), unless the library sees converted words.
  auto process = [&](Chunk &c) {
    int16_t *const io16 = reinterpret_cast<int16_t *>(c.io.data());
    int32_t *const lib32 = lib32_of(c);
    for (size_t at = 0;; at += blockFrames) {
      const size_t n = std::min(blockFrames, c.got - at);
      const bool last = at + n == c.got;
      const uint32_t want = uint32_t(n * channels * libSampleBytes + (last && !converted ? c.partial : 0));
      uint32_t bytes = want, room = want;
      int32_t done;
      if (route == Route::Pcm16) {
        int16_t *p = io16 + at * channels;
        done = DCR_Process(dcr, p, &bytes, p, &room);
      } else {
        int32_t *p = lib32 + at * channels;
        done = high_precision(route) ? DCR_Process_24_High_Precision(dcr, p, &bytes, p, &room)
                                               : DCR_Process_24(dcr, p, &bytes, p, &room);
      }
      if (done < 0 || uint32_t(done) != want) throw Failure(format("the library refused a block (%d of %u bytes)", done, want));
      if (last) break;
    }
  };
  auto write = [&](Chunk &c) {
    const size_t samples = c.got * channels;
    int16_t *const io16 = reinterpret_cast<int16_t *>(c.io.data());
    double *const ioDouble = reinterpret_cast<double *>(c.io.data());
    int32_t *const lib32 = lib32_of(c);
    if (widened16(route)) {
      for (size_t i = 0; i < samples; ++i) io16[i] = narrow(lib32[i]);
      res.out.add(io16, c.got);
    } else if (in.sample() == Sample::Float) {
      res.out.add(lib32, c.got);
      for (size_t i = 0; i < samples; ++i) ioDouble[i] = dcr_float_from_word(lib32[i]);
    } else if (route == Route::Pcm16) {
      res.out.add(io16, c.got);
    } else {
      out.round(lib32, samples);  // to the bits the file keeps (24-bit PCM), so the summary counts what is written
      res.out.add(lib32, c.got);
    }
    out.write(c.io.data(), c.got, c.partial);
    afterChunk();
    res.frames += c.got;
    res.partialBytes += c.partial;
    bar.update(res.frames);
  };
  Pipeline<Chunk>::run(chunks, read, process, write);
  return res;
}

}  // namespace dcr_filter
