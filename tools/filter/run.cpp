// SPDX-License-Identifier: Apache-2.0
#include "run.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "../channels.h"
#include "../float_words.h"
#include "dcr.h"
#include "failure.h"
#include "pipeline.h"
#include "workers.h"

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

dcr_tools::Call call_of(Route r) {
  switch (r) {
    case Route::Pcm16: return dcr_tools::Call::Pcm16;
    case Route::Pcm16Widened:
    case Route::FirstOrder32: return dcr_tools::Call::FirstOrder32;
    default: return dcr_tools::Call::HighPrecision32;  // HighPrecision32, Pcm16WidenedHigh
  }
}

// Files with more than two channels, a chunk at a time: each channel's samples are gathered into a
// plane of their own and run block by block through that channel's instance, the channels spread
// over a few threads (each channel on one, in order); then the planes are interleaved back, each
// thread a range of frames. The planes are allocated once, for the longest chunk.
class SpreadChannels {
 public:
  SpreadChannels(dcr_tools::Channels &dcr, dcr_tools::Call call, size_t chunkFrames, size_t blockFrames)
      : dcr_(dcr), call_(call), channels_(dcr.channels()), chunkFrames_(chunkFrames), blockFrames_(blockFrames),
        planes_((size_t(channels_) * chunkFrames * dcr_tools::sample_bytes(call) + 3) / 4),
        workers_(team(channels_)), failed_(size_t(workers_.size())),
        parts_(size_t(workers_.size()), Levels(channels_, 1.0)) {}

  // `frames` interleaved frames at `lib`, in place. With `levels`, the output's levels are added
  // to it too, each thread taking those of the frames it interleaved (while they are in its cache).
  void process(void *lib, size_t frames, Levels *levels) {
    if (call_ == dcr_tools::Call::Pcm16) {
      run(static_cast<int16_t *>(lib), reinterpret_cast<int16_t *>(planes_.data()), frames, levels);
    } else {
      run(static_cast<int32_t *>(lib), reinterpret_cast<int32_t *>(planes_.data()), frames, levels);
    }
  }

 private:
  // Up to 4 threads (fewer on smaller machines), with the channels spread evenly: 6 channels on 3
  // threads of 2 rather than on 4 threads of 2, 2, 1, 1.
  static int team(int channels) {
    const int most = int(std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
    const int each = (channels + most - 1) / most;
    return (channels + each - 1) / each;
  }

  // The channel count as a template argument, so that the compiler sees the stride.
  template <class T>
  void run(T *lib, T *planes, size_t frames, Levels *levels) {
    switch (channels_) {
      case 3: return run<3>(lib, planes, frames, levels);
      case 4: return run<4>(lib, planes, frames, levels);
      case 5: return run<5>(lib, planes, frames, levels);
      case 6: return run<6>(lib, planes, frames, levels);
      case 7: return run<7>(lib, planes, frames, levels);
      default: return run<8>(lib, planes, frames, levels);
    }
  }

  template <int N, class T>
  void run(T *lib, T *planes, size_t frames, Levels *levels) {
    static_assert(dcr_tools::kMaxChannels == 8, "one case per channel count");
    const size_t k = size_t(workers_.size()), stride = chunkFrames_;
    workers_.run([&](int w) {
      for (size_t c = size_t(w); c < size_t(N); c += k) {
        gather<N>(lib + c, planes + c * stride, frames);
        for (size_t at = 0; at < frames; at += blockFrames_)
          if (!dcr_.process_channel(call_, int(c), planes + c * stride + at, std::min(blockFrames_, frames - at)))
            failed_[size_t(w)] = 1;
      }
    });
    workers_.run([&](int w) {
      const size_t from = frames * size_t(w) / k, to = frames * (size_t(w) + 1) / k;
      interleave<N>(planes + from, stride, lib + from * N, to - from);
      if (levels) {
        parts_[size_t(w)] = Levels(N, 1.0);
        parts_[size_t(w)].add(lib + from * N, to - from);
      }
    });
    for (size_t w = 0; levels && w < k; ++w) levels->merge(parts_[w]);
    for (char &f : failed_)
      if (f) throw Failure("the library refused a block");
  }

  template <int N, class T>
  static void gather(const T *__restrict in, T *__restrict plane, size_t frames) {
    for (size_t i = 0; i < frames; ++i) plane[i] = in[i * N];
  }
  template <int N, class T>
  static void interleave(const T *__restrict planes, size_t stride, T *__restrict out, size_t frames) {
    for (size_t i = 0; i < frames; ++i)
      for (size_t c = 0; c < size_t(N); ++c) out[i * N + c] = planes[c * stride + i];
  }

  dcr_tools::Channels &dcr_;
  const dcr_tools::Call call_;
  const int channels_;
  const size_t chunkFrames_, blockFrames_;
  std::vector<uint32_t> planes_;
  Workers workers_;
  std::vector<char> failed_;
  std::vector<Levels> parts_;  // each thread's share of the output's levels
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
  // Mono and stereo take a block in one call; more channels take one call per channel.
  const double bytes = frames * (channels <= 2 ? channels : 1) * (uses_words(route) ? 4 : 2);
  if (bytes > double(DCR_MAX_BLOCK_BYTES))
    throw Failure(format("--block-ms %g at %u Hz makes blocks of %.0f bytes; the library takes at most %u", blockMs, rate,
                         bytes, DCR_MAX_BLOCK_BYTES));
  return size_t(frames);
}

RunResult::RunResult(int channels, uint32_t rate, Route r)
    : in(channels, r == Route::Pcm16 ? 32768.0 : 2147483648.0),
      out(channels, r == Route::Pcm16 || widened16(r) ? 32768.0 : 2147483648.0),
      census(channels <= 2 ? 1 : size_t(channels), Census(rate)) {}

RunResult run(SoundIn &in, SoundOut &out, Route route, size_t blockFrames, bool progress,
              const std::function<void()> &afterChunk) {
  const size_t channels = size_t(in.channels());
  RunResult res(in.channels(), in.rate(), route);

  dcr_tools::Channels dcr;
  if (!dcr.open(in.channels(), in.rate())) throw Failure(format("%d channels: the library runs 1 to %d", in.channels(), dcr_tools::kMaxChannels));
  const dcr_tools::Call call = call_of(route);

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
  std::unique_ptr<SpreadChannels> spread;
  if (channels > 2) spread.reset(new SpreadChannels(dcr, call, chunkFrames, blockFrames));
  // 16-bit output is the library's samples as they are: beyond stereo, processing takes its
  // levels on its threads, off the writing thread.
  const bool outLevelsHere = spread && route == Route::Pcm16;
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
    // The input's levels and the census, block by block and instance by instance as the library
    // will see them.
    Range each[dcr_tools::kMaxChannels];
    Range *const perChannel = res.census.size() > 1 ? each : nullptr;
    for (size_t at = 0; at < c.got; at += blockFrames) {
      const size_t n = std::min(blockFrames, c.got - at);
      const bool pcm16 = route == Route::Pcm16;
      const Range r = pcm16 ? res.in.add(io16 + at * channels, n, perChannel) : res.in.add(lib32 + at * channels, n, perChannel);
      for (size_t k = 0; k < res.census.size(); ++k) {
        const Range &q = perChannel ? each[k] : r;
        res.census[k].block(pcm16 ? q.min == 0 && q.max == 0 : q.min >= -65536 && q.max <= 65535, n);
      }
    }
    return true;
  };
  // One library call per block and instance, in place. A trailing partial frame stays where it
  // is, as the library would copy it unchanged.
  auto process = [&](Chunk &c) {
    void *const lib = route == Route::Pcm16 ? static_cast<void *>(c.io.data()) : static_cast<void *>(lib32_of(c));
    if (spread) return spread->process(lib, c.got, outLevelsHere ? &res.out : nullptr);
    const size_t frameBytes = channels * libSampleBytes;
    for (size_t at = 0;; at += blockFrames) {
      const size_t n = std::min(blockFrames, c.got - at);
      void *const p = static_cast<unsigned char *>(lib) + at * frameBytes;
      if (!dcr.process(call, p, p, n, nullptr)) throw Failure(format("the library refused a block of %zu frames", n));
      if (at + n == c.got) break;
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
      if (!outLevelsHere) res.out.add(io16, c.got);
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
