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
#include "route.h"
#include "sound_io.h"
#include "sound_out.h"
#include "stats.h"

namespace dcr_filter {

// Which library call processes the samples, and whether 16-bit samples are widened to words for
// it: the hosts' one rule (route.h), with the tool's refusal of --path 16 for wider samples.
using dcr_host::Route;
Route route_for(Sample sample, Path path, uint32_t rate);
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
