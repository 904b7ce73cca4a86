// SPDX-License-Identifier: Apache-2.0
// The block loop: reads IN in chunks of about a second, hands the library one --block-ms block
// at a time, and writes each chunk out.
#ifndef DCR_FILTER_RUN_H
#define DCR_FILTER_RUN_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "options.h"
#include "sound_io.h"
#include "sound_out.h"
#include "stats.h"

namespace dcr_filter {

// Which library call processes the samples, and in which form.
enum class Route {
  Pcm16,          // DCR_Process on the 16-bit samples
  Pcm16Widened,   // 16-bit samples as words (x * 65536) through DCR_Process_24, rounded back
  Pcm16WidenedHigh,  // the same through DCR_Process_24_High_Precision (16-bit above 48000 Hz)
  FirstOrder32,   // DCR_Process_24
  HighPrecision32 // DCR_Process_24_High_Precision
};

// 16-bit input takes DCR_Process up to 48000 Hz, for which it is designed, and is widened into
// the high-precision call above; --path first-order or high-precision widens it at any rate.
Route choose_route(Sample sample, Path path, uint32_t rate);
bool widened16(Route r);       // 16-bit samples widened to words and rounded back
bool high_precision(Route r);  // DCR_Process_24_High_Precision
const char *route_name(Route r);

// Frames per library block for `blockMs` at `rate`; throws when that is under one frame or over
// the library's largest block.
size_t block_frames(double blockMs, uint32_t rate, int channels, Route route);

struct RunResult {
  uint64_t frames = 0;
  size_t partialBytes = 0;  // a trailing partial frame of headerless input, copied unchanged
  Levels in, out;
  std::vector<Census> census;  // one per library instance: one for mono and stereo, else per channel
  FloatFates fates;
  RunResult(int channels, uint32_t rate, Route r);
};

// `afterChunk` runs after each chunk has been written.
RunResult run(SoundIn &in, SoundOut &out, Route route, size_t blockFrames, bool progress,
              const std::function<void()> &afterChunk);

}  // namespace dcr_filter

#endif
