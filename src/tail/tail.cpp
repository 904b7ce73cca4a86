// SPDX-License-Identifier: Apache-2.0
#include "tail/tail.h"

#include <string.h>

#include "fixed_point.h"
#include "tail/fade_neon.h"

// Rows by rate index: 192000, 96000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025 Hz,
// fallback. The hold is 10 ms at the row's rate (the fallback's at 8000 Hz); in every row
// ramp * step = -32768, so a full fade walks the Q15 gain from 32767 down to -1.
extern "C" {
const int32_t DC_Removal_Hold_Sample_Count_Table[DCR_RATE_ROWS] = {
    1920, 960, 480, 441, 320, 240, 221, 160, 120, 110, 80};
const int32_t DC_Removal_Ramp_Sample_Count_Table[DCR_RATE_ROWS] = {
    2048, 1024, 512, 512, 512, 256, 256, 256, 128, 128, 128};
const int32_t DC_Removal_Gain_Step_Table[DCR_RATE_ROWS] = {
    -16, -32, -64, -64, -64, -128, -128, -128, -256, -256, -256};
}

namespace {

constexpr int32_t clamp_range(int64_t v, int32_t lo, int32_t hi) {
  return int32_t(v < lo ? lo : v > hi ? hi : v);
}

// 16-bit fade: the 32-bit product shifted arithmetically by 15, kept as 16 bits.
inline int16_t fade16(int16_t sample, int16_t gain) {
  return dcr::low16(dcr::mul16x16(sample, gain) >> 15);
}

// 32-bit fade: the 48-bit product shifted arithmetically by 16, then doubled (its low bit is 0).
inline int32_t fade32(int32_t sample, int16_t gain) {
  return dcr::wrap_shl32(int32_t(dcr::mul32x32(sample, gain) >> 16), 1);
}

// Fades `frames` frames starting at gain `gain` (Q15), falling by `step` a frame; both channels of
// a stereo frame share one gain. The gain of frame i is formed directly rather than carried from
// frame to frame, so the loop has no dependency between frames and vectorises.
template <int Channels, typename Sample, Sample (*Fade)(Sample, int16_t)>
void fade(Sample *p, int32_t frames, int32_t gain, int32_t step) {
  for (int32_t i = dcr::fade_vector<Channels>(p, frames, gain, step); i < frames; ++i) {
    // |i * step| <= 32768; the record's gain may be anything, so the sum wraps on purpose.
    const int16_t g = dcr::low16(dcr::wrap_add32(gain, i * step));
#pragma GCC unroll 2
    for (int c = 0; c < Channels; ++c) p[i * Channels + c] = Fade(p[i * Channels + c], g);
  }
}

template <typename Sample, Sample (*Fade)(Sample, int16_t)>
void tail_block(DCR_State *state, Sample *out, int32_t frames) {
  const int32_t row = state->rateIndex;
  const int32_t hold = DC_Removal_Hold_Sample_Count_Table[row];
  const int32_t ramp = DC_Removal_Ramp_Sample_Count_Table[row];
  const int32_t step = DC_Removal_Gain_Step_Table[row];
  const dcr::TailSplit split = dcr::split_tail(state->tailCount, hold, ramp, frames);
  const size_t channels = size_t(state->channels);

  Sample *p = out + size_t(split.holdFrames) * channels;
  if (channels == 1) {
    fade<1, Sample, Fade>(p, split.rampFrames, state->tailGain, step);
  } else {
    fade<2, Sample, Fade>(p, split.rampFrames, state->tailGain, step);
  }
  state->tailGain = dcr::wrap_add32(state->tailGain, split.rampFrames * step);
  p += size_t(split.rampFrames) * channels;
  if (split.zeroFrames > 0) memset(p, 0, size_t(split.zeroFrames) * channels * sizeof(Sample));

  if (split.done) {
    dcr::reset(state, state->channels, state->sampleRate, state->reserved);
  } else {
    state->tailCount += frames;  // below hold + ramp, as the block did not reach the end
  }
}

}  // namespace

dcr::TailSplit dcr::split_tail(int32_t count, int32_t hold, int32_t ramp, int32_t frames) {
  TailSplit s;
  s.holdFrames = clamp_range(int64_t(hold) - count, 0, frames);
  s.rampFrames = clamp_range(int64_t(hold) + ramp - (count > hold ? count : hold), 0,
                             frames - s.holdFrames);
  s.zeroFrames = frames - s.holdFrames - s.rampFrames;
  s.done = int64_t(count) + frames >= int64_t(hold) + ramp;
  return s;
}

void dcr::apply_tail16(DCR_State *state, int16_t *out, int32_t frames) {
  tail_block<int16_t, fade16>(state, out, frames);
}

void dcr::apply_tail32(DCR_State *state, int32_t *out, int32_t frames) {
  tail_block<int32_t, fade32>(state, out, frames);
}
