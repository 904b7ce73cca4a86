// SPDX-License-Identifier: Apache-2.0
// The Android effect's process beside what it is made of: float stereo at 48000 Hz, periods of
// 240, 480 and 960 frames, the same samples through
//   effect     AELI's effect, configured as the audio server configures it, process(in, out)
//   library    the float conversion into words, the library's call, the conversion back: the
//              work the effect cannot avoid
// The wrapper's own share is effect / library - 1.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "channels.h"
#include "dcr_effect.h"
#include "effect_api.h"
#include "samples.h"

extern "C" const audio_effect_library_t AELI;

namespace {

constexpr uint32_t kRate = 48000;

std::vector<float> music(size_t frames) {
  std::vector<float> x(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    x[2 * f] = float(0.1 + 0.4 * sin(2 * M_PI * 440.0 * double(f) / kRate));
    x[2 * f + 1] = float(-0.05 + 0.3 * sin(2 * M_PI * 660.0 * double(f) / kRate));
  }
  return x;
}

void report(benchmark::State &state, size_t frames) {
  state.counters["time/frame"] = benchmark::Counter(double(frames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Effect(benchmark::State &state) {
  const size_t frames = size_t(state.range(0));
  std::vector<float> in = music(frames), out(frames * 2);
  const effect_uuid_t uuid = DCR_EFFECT_INSERT_UUID_INIT;
  effect_handle_t h = nullptr;
  if (AELI.create_effect(&uuid, 0, 1, &h) != 0) {
    state.SkipWithError("create_effect failed");
    return;
  }
  effect_config_t c{};
  for (buffer_config_t *b : {&c.inputCfg, &c.outputCfg}) {
    b->samplingRate = kRate;
    b->channels = AUDIO_CHANNEL_OUT_STEREO;
    b->format = AUDIO_FORMAT_PCM_FLOAT;
    b->mask = EFFECT_CONFIG_ALL;
    b->buffer.frameCount = frames;
  }
  c.inputCfg.accessMode = EFFECT_BUFFER_ACCESS_READ;
  int32_t st;
  uint32_t rs = sizeof st;
  (*h)->command(h, EFFECT_CMD_SET_CONFIG, sizeof c, &c, &rs, &st);
  rs = sizeof st;
  (*h)->command(h, EFFECT_CMD_ENABLE, 0, nullptr, &rs, &st);
  audio_buffer_t a{}, b{};
  a.frameCount = b.frameCount = frames;
  a.raw = in.data();
  b.raw = out.data();
  for (auto _ : state) {
    benchmark::DoNotOptimize((*h)->process(h, &a, &b));
    benchmark::ClobberMemory();
  }
  report(state, frames);
  AELI.release_effect(h);
}

void BM_Library(benchmark::State &state) {
  const size_t frames = size_t(state.range(0));
  std::vector<float> in = music(frames), out(frames * 2);
  std::vector<int32_t> words(frames * 2);
  dcr_host::Channels filter;
  filter.open(2, kRate);
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) words[i] = dcr_host::word_of_float(double(in[i]));
    benchmark::DoNotOptimize(filter.process(dcr_host::Call::FirstOrder32, words.data(), words.data(), frames, nullptr));
    for (size_t i = 0; i < in.size(); ++i) out[i] = dcr_host::float_of_word(words[i]);
    benchmark::ClobberMemory();
  }
  report(state, frames);
}

BENCHMARK(BM_Effect)->Arg(240)->Arg(480)->Arg(960);
BENCHMARK(BM_Library)->Arg(240)->Arg(480)->Arg(960);

}  // namespace

BENCHMARK_MAIN();
