// SPDX-License-Identifier: Apache-2.0
// Throughput of the three processing calls in each regime, beside yardsticks measured in the
// same run: memcpy of the same bytes, the bare first-order feedback chain (the speed limit of a
// first-order filter: each output waits for the previous one), and a straightforward per-sample
// second-order filter.
//
// The hosts' sample conversions (host/samples.h) run beside them: float to words and back, the
// 16- and 24-bit widenings and narrowings, on 10 ms of 48 kHz stereo.
//
// Every case reports samples per second and ns per sample (a sample is one channel's value).
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "dcr.h"
#include "fixed_point.h"
#include "samples.h"

namespace {

// Registers and runs timed cases for the processing calls and their yardsticks. In a processing
// case, BM_Process builds its input with sound_block, opens an Instance, sends every block through
// call() and gives report() the samples handled per iteration. The instance lives through all
// iterations of a case, so the filter state left by one block is what the next one starts from.
// Path and Regime values also index their name arrays, so an enumerator and its name must keep the
// same position.
enum class Path { Pcm16, FirstOrder32, HighPrecision };
const char *const kPathNames[] = {"pcm16", "fo32", "hp32"};
enum class Regime { Sound, IdleCopy, IdleInPlace, Tail, Alternating };
const char *const kRegimeNames[] = {"sound", "idle_copy", "idle_inplace", "tail", "alternating"};

// Call this after the timing loop, when state.iterations() is final. The library divides a rate
// counter by elapsed time, and kInvert turns that into seconds per sample: 8192 samples over 1000
// iterations in 10 ms gives 819.2 M/s and about 1.22 ns.
void report(benchmark::State &state, double samplesPerIteration) {
  const double samples = samplesPerIteration * double(state.iterations());
  state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["time/sample"] =
      benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Member order matters: block is zeroed first and only then handed to DCR_Open. With h declared
// first, the zeroing would run after the open and wipe whatever it had set up. A copy would still
// hold the h obtained from the original's block.
struct Instance {
  alignas(DCR_INSTANCE_ALIGN) unsigned char block[DCR_INSTANCE_BYTES] = {};
  DCR_State *h;
  Instance(int channels, uint32_t rate) : h(DCR_Open(block, channels, rate, 0)) {}
};

int32_t call(Path p, DCR_State *h, const void *in, uint32_t bytes, void *out) {
  // The counts go in by address, so each call gets fresh locals and a count written back cannot
  // change the size of the caller's next block.
  uint32_t inBytes = bytes, outBytes = bytes;
  switch (p) {
    case Path::Pcm16:
      return DCR_Process(h, static_cast<const int16_t *>(in), &inBytes, static_cast<int16_t *>(out), &outBytes);
    case Path::FirstOrder32:
      return DCR_Process_24(h, static_cast<const int32_t *>(in), &inBytes, static_cast<int32_t *>(out), &outBytes);
    case Path::HighPrecision:
      return DCR_Process_24_High_Precision(h, static_cast<const int32_t *>(in), &inBytes,
                                           static_cast<int32_t *>(out), &outBytes);
  }
  return 0;
}

// Noise of a quarter of full scale on a DC offset: sound that never saturates.
std::vector<uint32_t> sound_block(Path p, size_t samples) {
  std::mt19937 rng(42);
  // One 32-bit word per sample on every path; 16-bit samples fill only the first half, and the
  // caller's byte count keeps the rest from being read.
  std::vector<uint32_t> words(samples);
  auto *s16 = reinterpret_cast<int16_t *>(words.data());
  for (size_t i = 0; i < samples; ++i) {
    // The remainder is 0..16000, so v lies in -5000..11000, which fits 16 bits and, shifted up by
    // 16, also fits 32 bits.
    const int32_t v = int32_t(rng() % 16001) - 8000 + 3000;
    if (p == Path::Pcm16) {
      s16[i] = int16_t(v);
    } else {
      words[i] = uint32_t(v) << 16;
    }
  }
  return words;
}

void BM_Process(benchmark::State &state, Path p, int channels, uint32_t frames, Regime r) {
  const uint32_t rate = p == Path::HighPrecision ? 96000 : 48000;
  const size_t samples = size_t(frames) * size_t(channels);
  // For 240 stereo frames of pcm16: 480 samples, 960 bytes, and 4 bytes per frame.
  const uint32_t bytes = uint32_t(samples * (p == Path::Pcm16 ? 2 : 4));
  const uint32_t frameBytes = bytes / frames;
  const std::vector<uint32_t> sound = sound_block(p, samples);
  std::vector<uint32_t> silence(samples, 0), out(samples, 0);
  Instance inst(channels, rate);
  double perIteration = double(samples);
  switch (r) {
    case Regime::Sound:
      for (auto _ : state) {
        call(p, inst.h, sound.data(), bytes, out.data());
        benchmark::ClobberMemory();
      }
      break;
    case Regime::IdleCopy:
      for (auto _ : state) {
        call(p, inst.h, silence.data(), bytes, out.data());
        benchmark::ClobberMemory();
      }
      break;
    case Regime::IdleInPlace:
      for (auto _ : state) {
        // out starts as zeros, so the first input is silence; after that each iteration reads what
        // the previous one wrote.
        call(p, inst.h, out.data(), bytes, out.data());
        benchmark::ClobberMemory();
      }
      break;
    case Regime::Tail: {
      // One frame of sound, then silent blocks through hold, fade and zeros until idle again.
      uint32_t blocks = 0;
      for (auto _ : state) {
        call(p, inst.h, sound.data(), frameBytes, out.data());
        // Restarted for each iteration, so after the loop it holds the last iteration's count,
        // which stands for all of them in the report.
        blocks = 0;
        do {
          call(p, inst.h, silence.data(), bytes, out.data());
          ++blocks;
          // Word 24 is byte offset 96 of the block, so this index must follow any change in the
          // record's layout. The clobber above makes the compiler reload it on each pass.
          benchmark::ClobberMemory();
        } while (reinterpret_cast<const int32_t *>(inst.block)[24] == 0);  // the record's idle flag
      }
      // The single frame of sound adds one sample per channel: 10 silent blocks of 240 stereo
      // frames make 2 + 10 * 480 = 4802.
      perIteration = double(channels) + double(blocks) * double(samples);
      break;
    }
    case Regime::Alternating:
      for (auto _ : state) {
        call(p, inst.h, sound.data(), bytes, out.data());
        call(p, inst.h, silence.data(), bytes, out.data());
        benchmark::ClobberMemory();
      }
      perIteration = 2.0 * double(samples);
      break;
  }
  report(state, perIteration);
}

void BM_Memcpy(benchmark::State &state, size_t bytes) {
  std::vector<unsigned char> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  // The 3840-byte case counts as 1920 samples, so a 32-bit path compares with twice this time per
  // sample.
  report(state, double(bytes) / 2.0);  // as 16-bit samples
  state.SetLabel(std::to_string(bytes) + " bytes");
}

// Expects v to be out of range already: anything not above max becomes the lower limit, such as
// -32768 for 32767. Keeping it out of line leaves only the test in the hot loop.
template <typename Acc>
[[gnu::noinline, gnu::cold]] Acc saturate(Acc v, Acc max) { return v > max ? max : -max - 1; }

// The bare feedback chain y = clamp((a1 * y + c[n]) >> 15) with the clamp as a predicted branch,
// one chain per channel, the channels interleaved: what no first-order kernel can beat.
template <typename Acc, int Channels>
void BM_BareChain(benchmark::State &state) {
  constexpr size_t kFrames = 4096;
  // Acc is twice as wide as the samples it models: int32_t for 16-bit, int64_t for 32-bit.
  constexpr Acc kMax = sizeof(Acc) == 4 ? 32767 : INT32_MAX;
  std::vector<Acc> c(kFrames * Channels);
  std::mt19937 rng(1);
  for (auto &v : c) v = Acc(int32_t(rng() % 20000) - 10000) << (sizeof(Acc) == 4 ? 15 : 31);
  std::vector<Acc> out(c.size());
  Acc y[Channels] = {};
  for (auto _ : state) {
    for (size_t f = 0; f < kFrames; ++f) {
#pragma GCC unroll 2
      for (int ch = 0; ch < Channels; ++ch) {
        // The 32-bit sum cannot overflow: at most 32764 * 32767 + 9999 * 32768 = 1401225220, below
        // 2^31.
        Acc v = (Acc(32764) * y[ch] + c[f * Channels + ch]) >> 15;
        if (__builtin_expect(v > kMax || v < -kMax - 1, 0)) v = saturate(v, kMax);
        y[ch] = v;
        out[f * Channels + ch] = v;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, double(kFrames * Channels));
}

// A straightforward per-sample second-order filter: state read and written in a record on every
// sample, the feedback products from 32 x 32 partial products.
struct HpRecord {
  int32_t x1, x2;
  int64_t y1, y2;
};
// The high half is signed and the low half unsigned. For y = -1 and a = 8 the parts are -8 and 7,
// giving -1, the floor of -8 / 2^32.
int64_t partial_mulshr(int64_t y, int32_t a) {  // floor(y * a / 2^32), y = yh * 2^32 + yl
  return dcr::wrap_add64(dcr::mul32x32(a, int32_t(y >> 32)), dcr::mulhi32xu32(a, uint32_t(uint64_t(y))));
}
__attribute__((noinline)) int32_t hp_sample(HpRecord *r, int32_t x) {
  // Second difference x - 2 * x1 + x2, zero for a constant input. Dropping 3 bits from each term
  // first bounds the sum by 4 * 2^28 = 2^30, so it fits 32 bits.
  const int32_t d = (x >> 3) - (r->x1 >> 3) - (r->x1 >> 3) + (r->x2 >> 3);
  const int64_t s = dcr::wrap_add64(dcr::wrap_add64(dcr::mul32x32(0x7FFF781F, d),
                                                    partial_mulshr(r->y1, 0x7FFF781F)),
                                    partial_mulshr(r->y2, int32_t(0xC00087E0)));
  // s already holds the old history, and each older value must be saved before the newer one
  // overwrites it. The shift by 2 against the division by 2^32 makes the feedback coefficients act
  // as about 1.99997 and -0.99997.
  r->y2 = r->y1;
  r->y1 = dcr::wrap_shl64(s, 2);
  r->x2 = r->x1;
  r->x1 = x;
  // From empty history, x = 8000 gives d = 1000 and s of about 1000 * 2^31; doubling and shifting
  // by 29 divides by 2^28, which returns 8000.
  return dcr::clamp32(dcr::round_shift64(dcr::wrap_shl64(s, 1), 29));
}

void BM_StraightforwardSecondOrder(benchmark::State &state, int channels) {
  const size_t samples = 4096 * size_t(channels);
  const auto in = sound_block(Path::HighPrecision, samples);
  std::vector<int32_t> out(samples);
  // One record per channel, picked by i % channels, so channels must not exceed 2. History carries
  // over from one iteration to the next.
  HpRecord rec[2] = {};
  for (auto _ : state) {
    for (size_t i = 0; i < samples; ++i) out[i] = hp_sample(&rec[i % size_t(channels)], int32_t(in[i]));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, double(samples));
}

// Audio for the conversions: noise up to 1.2 of full scale (so a few samples clip), with a NaN, an
// infinity and exact halves of a word among it.
std::vector<double> float_audio(size_t samples) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.2, 1.2);
  std::vector<double> x(samples);
  for (double &v : x) v = u(rng);
  x[samples / 3] = NAN;
  x[samples / 2] = INFINITY;
  for (size_t i = 5; i < samples; i += 97) x[i] = (double(int32_t(rng() % 2000000)) + 0.5) / 2147483648.0;
  return x;
}

enum class Conversion { FloatToWords, DoubleToWords, WordsToFloat, Pcm16Round, S24Round };
const char *const kConversionNames[] = {"float_to_words", "double_to_words", "words_to_float", "words_to_pcm16",
                                        "words_to_s24"};

void BM_Convert(benchmark::State &state, Conversion c, size_t samples) {
  const std::vector<double> x = float_audio(samples);
  std::vector<float> f(samples);
  std::vector<int32_t> w(samples);
  std::vector<int16_t> s16(samples);
  for (size_t i = 0; i < samples; ++i) {
    f[i] = float(x[i]);
    w[i] = dcr_host::word_of_float(x[i]);
  }
  for (auto _ : state) {
    switch (c) {
      case Conversion::FloatToWords:
        for (size_t i = 0; i < samples; ++i) w[i] = dcr_host::word_of_float(double(f[i]));
        break;
      case Conversion::DoubleToWords:
        for (size_t i = 0; i < samples; ++i) w[i] = dcr_host::word_of_float(x[i]);
        break;
      case Conversion::WordsToFloat:
        for (size_t i = 0; i < samples; ++i) f[i] = dcr_host::float_of_word(w[i]);
        break;
      case Conversion::Pcm16Round:
        for (size_t i = 0; i < samples; ++i) s16[i] = dcr_host::pcm16_of_word(w[i]);
        break;
      case Conversion::S24Round:
        for (size_t i = 0; i < samples; ++i) w[i] = dcr_host::s24_in_32_of_word(w[i]);
        break;
    }
    benchmark::DoNotOptimize(w.data());
    benchmark::DoNotOptimize(f.data());
    benchmark::DoNotOptimize(s16.data());
    benchmark::ClobberMemory();
  }
  report(state, double(samples));
}

void register_all() {
  for (uint32_t frames : {240u, 4096u}) {
    for (int channels : {1, 2}) {
      for (Path p : {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision}) {
        for (Regime r : {Regime::Sound, Regime::IdleCopy, Regime::IdleInPlace, Regime::Tail, Regime::Alternating}) {
          const std::string name = std::string("process/") + kPathNames[int(p)] + "/" +
                                   (channels == 1 ? "mono" : "stereo") + "/" + std::to_string(frames) + "/" +
                                   kRegimeNames[int(r)];
          benchmark::RegisterBenchmark(name.c_str(), BM_Process, p, channels, frames, r);
        }
      }
      for (size_t w : {2u, 4u}) {
        const size_t bytes = size_t(frames) * size_t(channels) * w;
        benchmark::RegisterBenchmark(("memcpy/" + std::to_string(bytes)).c_str(), BM_Memcpy, bytes);
      }
    }
  }
  // 3840-byte blocks (20 ms of 16-bit stereo, 10 ms of 32-bit stereo at 48000 Hz) while idle.
  for (auto [p, frames] : {std::pair{Path::Pcm16, 960u}, std::pair{Path::FirstOrder32, 480u}}) {
    for (Regime r : {Regime::IdleCopy, Regime::IdleInPlace}) {
      const std::string name = std::string("process/") + kPathNames[int(p)] + "/stereo/" + std::to_string(frames) +
                               "/" + kRegimeNames[int(r)];
      benchmark::RegisterBenchmark(name.c_str(), BM_Process, p, 2, frames, r);
    }
  }
  benchmark::RegisterBenchmark("memcpy/3840", BM_Memcpy, size_t(3840));
  benchmark::RegisterBenchmark("bare_chain/16/mono", BM_BareChain<int32_t, 1>);
  benchmark::RegisterBenchmark("bare_chain/16/stereo", BM_BareChain<int32_t, 2>);
  benchmark::RegisterBenchmark("bare_chain/32/mono", BM_BareChain<int64_t, 1>);
  benchmark::RegisterBenchmark("bare_chain/32/stereo", BM_BareChain<int64_t, 2>);
  benchmark::RegisterBenchmark("straightforward_hp32/mono/4096", BM_StraightforwardSecondOrder, 1);
  benchmark::RegisterBenchmark("straightforward_hp32/stereo/4096", BM_StraightforwardSecondOrder, 2);
  for (Conversion c : {Conversion::FloatToWords, Conversion::DoubleToWords, Conversion::WordsToFloat,
                       Conversion::Pcm16Round, Conversion::S24Round})
    benchmark::RegisterBenchmark((std::string("convert/") + kConversionNames[int(c)] + "/960").c_str(), BM_Convert, c,
                                 size_t(960));
}

}  // namespace

int main(int argc, char **argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so whatever remains is an error and stops the
  // program before any case runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
