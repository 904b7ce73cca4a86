// SPDX-License-Identifier: Apache-2.0
// The silence tail: after sound, silent input is held, faded linearly to zero, then zeroed, and at
// the end of the fade the instance resets itself to idle.
#ifndef DCR_TAIL_H
#define DCR_TAIL_H

#include <stdint.h>

#include "instance/state.h"

namespace dcr {

// How the frames of one silent block fall into the hold, fade and zero phases, given `count`
// frames of tail already produced.
struct TailSplit {
  bool done;           // the block reaches or passes the end of the fade
  int32_t holdFrames;  // left as the filter wrote them
  int32_t rampFrames;  // faded
  int32_t zeroFrames;  // set to 0
};

TailSplit split_tail(int32_t count, int32_t hold, int32_t ramp, int32_t frames);

// Apply the tail to the `frames` frames just written to `out` (interleaved when stereo), advance
// the tail progress and reset the instance when the fade ends. The 16-bit form fades with
// (sample * g) >> 15; the 32-bit form, shared by both 32-bit paths, with ((sample * g) >> 16) * 2.
void apply_tail16(DCR_State *state, int16_t *out, int32_t frames);
void apply_tail32(DCR_State *state, int32_t *out, int32_t frames);

}  // namespace dcr

#endif  // DCR_TAIL_H
