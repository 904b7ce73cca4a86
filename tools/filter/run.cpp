// SPDX-License-Identifier: Apache-2.0
#include "run.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "channels.h"
#include "dcr.h"
#include "failure.h"
#include "pipeline.h"
#include "samples.h"
#include "workers.h"

namespace dcr_filter {
namespace {

// Chunks hold about a second of audio, and at most this many bytes of it in memory.
constexpr size_t kChunkBytesCap = size_t(8) << 20;

bool uses_words(Route r) { return r.call != dcr_host::Call::Pcm16; }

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

// Files with more than two channels, a chunk at a time: each channel's samples are gathered into a
// plane of their own and run block by block through that channel's instance, the channels spread
// over a few threads (each channel on one, in order); then the planes are interleaved back, each
// thread a range of frames. The planes are allocated once, for the longest chunk.
class SpreadChannels {
 public:
  SpreadChannels(dcr_host::Channels &dcr, dcr_host::Call call, size_t chunkFrames, size_t blockFrames)
      : dcr_(dcr), call_(call), channels_(dcr.channels()), chunkFrames_(chunkFrames), blockFrames_(blockFrames),
        planes_((size_t(channels_) * chunkFrames * dcr_host::sample_bytes(call) + 3) / 4),
        workers_(team(channels_)), failed_(size_t(workers_.size())),
        parts_(size_t(workers_.size()), Levels(channels_, 1.0)) {}

  // `frames` interleaved frames at `lib`, in place. With `levels`, the output's levels are added
  // to it too, each thread taking those of the frames it interleaved (while they are in its cache).
  void process(void *lib, size_t frames, Levels *levels) {
    if (call_ == dcr_host::Call::Pcm16) {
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
    static_assert(dcr_host::kMaxChannels == 8, "one case per channel count");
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

  dcr_host::Channels &dcr_;
  const dcr_host::Call call_;
  const int channels_;
  const size_t chunkFrames_, blockFrames_;
  std::vector<uint32_t> planes_;
  Workers workers_;
  std::vector<char> failed_;
  std::vector<Levels> parts_;  // each thread's share of the output's levels
};

}  // namespace

Route route_for(Sample sample, Path path, uint32_t rate) {
  Route r{};
  if (!dcr_host::choose_route(sample == Sample::Pcm16 ? dcr_host::Samples::Pcm16 : dcr_host::Samples::Words, path, rate, &r))
    throw Failure("--path 16 is for 16-bit input; 24-bit, 32-bit and float input have first-order and high-precision");
  return r;
}

const char *route_name(Route r) {
  switch (r.call) {
    case dcr_host::Call::Pcm16: return "16-bit first-order";
    case dcr_host::Call::FirstOrder32: return r.widened ? "16-bit through 32-bit first-order" : "32-bit first-order";
    default: return r.widened ? "16-bit through 32-bit high-precision" : "32-bit high-precision";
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
    : in(channels, uses_words(r) ? 2147483648.0 : 32768.0),
      out(channels, !uses_words(r) || r.widened ? 32768.0 : 2147483648.0),
      census(channels <= 2 ? 1 : size_t(channels), Census(rate)) {}

namespace {

// A chunk as read and written (with room for a trailing partial frame), and as 32-bit words
// where the library sees another form.
struct Chunk {
  std::vector<uint64_t> io;
  std::vector<int32_t> words;
  size_t got = 0, partial = 0;
};

// The three stages of the block loop, one chunk at a time. Reading converts to the library's form
// and takes the input's statistics; processing is the library alone; writing converts back and
// takes the output's statistics. Each stage runs on its own thread (pipeline.h) and touches its
// own part of the result.
class BlockLoop {
 public:
  BlockLoop(SoundIn &in, SoundOut &out, Route route, size_t blockFrames, RunResult &res)
      : in_(in), out_(out), route_(route), blockFrames_(blockFrames), res_(res), channels_(size_t(in.channels())),
        ioFrameBytes_(in.sampleBytes() * channels_),
        chunkFrames_(blockFrames * std::max<size_t>(1, std::min<size_t>(in.rate(), kChunkBytesCap / ioFrameBytes_) / blockFrames)),
        converted_(route.widened || in.sample() == Sample::Float) {
    if (!dcr_.open(in.channels(), in.rate()))
      throw Failure(format("%d channels: the library runs 1 to %d", in.channels(), dcr_host::kMaxChannels));
    if (channels_ > 2) spread_.reset(new SpreadChannels(dcr_, route.call, chunkFrames_, blockFrames));
    // 16-bit output is the library's samples as they are: beyond stereo, processing takes its
    // levels on its threads, off the writing thread.
    outLevelsHere_ = spread_ && !uses_words(route) && !out.rounds16();
    live_ = out.forwards() && in.identity() != nullptr && !S_ISREG(in.identity()->st_mode);
    liveFrames_ = std::min(chunkFrames_, std::max<size_t>(1, (in.rate() / 100 + blockFrames - 1) / blockFrames) * blockFrames);
    ask_ = live_ ? liveFrames_ : chunkFrames_;
  }

  // Four chunks in flight let the three stages overlap; a block longer than the cap gets one.
  std::vector<Chunk> chunks() const {
    std::vector<Chunk> chunks(chunkFrames_ * ioFrameBytes_ <= kChunkBytesCap ? 4 : 1);
    for (Chunk &c : chunks) {
      c.io.resize((chunkFrames_ * ioFrameBytes_ + ioFrameBytes_ + 7) / 8);
      c.words.resize(converted_ ? chunkFrames_ * channels_ : 0);
    }
    return chunks;
  }

  // The next chunk of IN in the library's form; false at the end of IN.
  bool read(Chunk &c) {
    const auto started = std::chrono::steady_clock::now();
    c.got = in_.read(c.io.data(), ask_, c.partial);
    // A live pipeline (a stream in, out into a pipe as it is made) reads about 10 ms at a time,
    // whole blocks, so that the first output follows the first input within about a block; a read
    // that did not wait for its input (a stream with more behind it) asks for twice as much next
    // time, up to a whole chunk, and one that waited goes back. Blocks stay where they are.
    if (live_)
      ask_ = std::chrono::steady_clock::now() - started < std::chrono::milliseconds(1) ? std::min(chunkFrames_, ask_ * 2) : liveFrames_;
    if (c.got == 0 && c.partial == 0) return false;
    to_library(c);
    count_input(c);
    return true;
  }

  // One library call per block and instance, in place. A trailing partial frame stays where it
  // is, as the library would copy it unchanged.
  void process(Chunk &c) {
    void *const lib = uses_words(route_) ? static_cast<void *>(lib32(c)) : static_cast<void *>(c.io.data());
    if (spread_) return spread_->process(lib, c.got, outLevelsHere_ ? &res_.out : nullptr);
    const size_t frameBytes = channels_ * dcr_host::sample_bytes(route_.call);
    for (size_t at = 0;; at += blockFrames_) {
      const size_t n = std::min(blockFrames_, c.got - at);
      void *const p = static_cast<unsigned char *>(lib) + at * frameBytes;
      if (!dcr_.process(route_.call, p, p, n, nullptr)) throw Failure(format("the library refused a block of %zu frames", n));
      if (at + n == c.got) break;
    }
  }

  // The chunk back in IN's form, with the output's statistics, ready for OUT.
  void from_library(Chunk &c) {
    const size_t samples = c.got * channels_;
    int16_t *const io16 = reinterpret_cast<int16_t *>(c.io.data());
    double *const ioDouble = reinterpret_cast<double *>(c.io.data());
    int32_t *const words = lib32(c);
    if (route_.widened) {
      for (size_t i = 0; i < samples; ++i) io16[i] = dcr_host::pcm16_of_word(words[i]);
      out_.round(io16, samples);  // to the valid bits the format declares, where fewer than 16
      res_.out.add(io16, c.got);
    } else if (in_.sample() == Sample::Float) {
      res_.out.add(words, c.got);
      for (size_t i = 0; i < samples; ++i) ioDouble[i] = dcr_host::double_of_word(words[i]);
    } else if (!uses_words(route_)) {
      out_.round(io16, samples);
      if (!outLevelsHere_) res_.out.add(io16, c.got);
    } else {
      out_.round(words, samples);  // to the bits the file keeps (24-bit PCM), so the summary counts what is written
      res_.out.add(words, c.got);
    }
  }

 private:
  int32_t *lib32(Chunk &c) const { return converted_ ? c.words.data() : reinterpret_cast<int32_t *>(c.io.data()); }

  void to_library(Chunk &c) {
    const size_t samples = c.got * channels_;
    int32_t *const words = lib32(c);
    if (route_.widened) {
      const int16_t *const io16 = reinterpret_cast<const int16_t *>(c.io.data());
      for (size_t i = 0; i < samples; ++i) words[i] = dcr_host::word_of_pcm16(io16[i]);
    } else if (in_.sample() == Sample::Float) {
      const double *const ioDouble = reinterpret_cast<const double *>(c.io.data());
      for (size_t i = 0; i < samples; ++i) {
        dcr_word_fate fate;
        words[i] = dcr_host::word_of_float(ioDouble[i], &fate);
        res_.fates.clipped += fate == DCR_WORD_CLIPPED;
        res_.fates.nan += fate == DCR_WORD_NAN;
      }
    }
  }

  // The input's levels and the census, block by block and instance by instance as the library
  // will see them.
  void count_input(Chunk &c) {
    const int16_t *const io16 = reinterpret_cast<const int16_t *>(c.io.data());
    const int32_t *const words = lib32(c);
    const bool pcm16 = !uses_words(route_);
    Range each[dcr_host::kMaxChannels];
    Range *const perChannel = res_.census.size() > 1 ? each : nullptr;
    for (size_t at = 0; at < c.got; at += blockFrames_) {
      const size_t n = std::min(blockFrames_, c.got - at);
      const Range r = pcm16 ? res_.in.add(io16 + at * channels_, n, perChannel) : res_.in.add(words + at * channels_, n, perChannel);
      for (size_t k = 0; k < res_.census.size(); ++k) {
        const Range &q = perChannel ? each[k] : r;
        res_.census[k].block(pcm16 ? q.min == 0 && q.max == 0 : q.min >= -65536 && q.max <= 65535, n);
      }
    }
  }

  SoundIn &in_;
  SoundOut &out_;
  const Route route_;
  const size_t blockFrames_;
  RunResult &res_;
  const size_t channels_, ioFrameBytes_, chunkFrames_;
  const bool converted_;
  bool outLevelsHere_ = false;
  bool live_ = false;
  size_t liveFrames_ = 0, ask_ = 0;  // the reading thread's alone
  dcr_host::Channels dcr_;
  std::unique_ptr<SpreadChannels> spread_;
};

}  // namespace

RunResult run(SoundIn &in, SoundOut &out, Route route, size_t blockFrames, bool progress,
              const std::function<void()> &afterChunk) {
  RunResult res(in.channels(), in.rate(), route);
  BlockLoop loop(in, out, route, blockFrames, res);
  std::vector<Chunk> chunks = loop.chunks();
  Progress bar(progress, in.declaredFrames() > int64_t(in.rate()) * 30 ? in.declaredFrames() : 0);
  auto read = [&](Chunk &c) { return loop.read(c); };
  auto process = [&](Chunk &c) { loop.process(c); };
  auto write = [&](Chunk &c) {
    loop.from_library(c);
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
