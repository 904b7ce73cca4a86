// SPDX-License-Identifier: Apache-2.0
// Runs one processing call `blocks` times in one regime, for counting the instructions a block
// costs under qemu-arm (bench/arm-insns). Everything but the number of blocks is the same from one
// run to the next, so the difference between two runs is the cost of the extra blocks.
//
// Usage: insns_driver PATH CHANNELS FRAMES REGIME BLOCKS
//   PATH    pcm16 | fo32 | hp32
//   REGIME  sound | idle_copy | idle_inplace | hold | ramp | zero
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dcr.h"
#include "instance/state.h"

namespace {

enum Path { kPcm16, kFo32, kHp32 };

int32_t call(Path p, DCR_State *h, const void *in, uint32_t bytes, void *out) {
  uint32_t inBytes = bytes, outBytes = bytes;
  switch (p) {
    case kPcm16:
      return DCR_Process(h, static_cast<const int16_t *>(in), &inBytes, static_cast<int16_t *>(out), &outBytes);
    case kFo32:
      return DCR_Process_24(h, static_cast<const int32_t *>(in), &inBytes, static_cast<int32_t *>(out), &outBytes);
    case kHp32:
      return DCR_Process_24_High_Precision(h, static_cast<const int32_t *>(in), &inBytes,
                                           static_cast<int32_t *>(out), &outBytes);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) return 2;
  const Path p = strcmp(argv[1], "pcm16") == 0 ? kPcm16 : strcmp(argv[1], "fo32") == 0 ? kFo32 : kHp32;
  const int channels = atoi(argv[2]);
  const uint32_t frames = uint32_t(atoi(argv[3]));
  const char *regime = argv[4];
  const int blocks = atoi(argv[5]);
  const uint32_t rate = p == kHp32 ? 96000 : 48000;
  const uint32_t samples = frames * uint32_t(channels);
  const uint32_t bytes = samples * (p == kPcm16 ? 2u : 4u);

  static uint32_t sound[2 * 8192], silence[2 * 8192], out[2 * 8192];
  uint32_t seed = 1;
  for (uint32_t i = 0; i < samples; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t v = int32_t(seed >> 18) - 8192 + 3000;  // noise on an offset, never saturating
    if (p == kPcm16) {
      reinterpret_cast<int16_t *>(sound)[i] = int16_t(v);
    } else {
      sound[i] = uint32_t(v) << 16;
    }
  }

  // The regime is decoded once: nothing but the calls themselves may grow with `blocks`.
  enum Regime { kSound, kIdleCopy, kIdleInPlace, kHold, kRamp, kZero };
  const char *const names[] = {"sound", "idle_copy", "idle_inplace", "hold", "ramp", "zero"};
  int r = 0;
  while (r < 6 && strcmp(regime, names[r]) != 0) ++r;
  if (r == 6) return 2;
  const Regime g = Regime(r);

  alignas(8) unsigned char block[DCR_INSTANCE_BYTES] = {};
  DCR_State *h = DCR_Open(block, channels, rate, 0);
  const int32_t hold = DC_Removal_Hold_Sample_Count_Table[h->rateIndex];
  const int32_t ramp = DC_Removal_Ramp_Sample_Count_Table[h->rateIndex];
  const bool tail = g == kHold || g == kRamp || g == kZero;
  // Place a tail block in the phase being measured: at the start of the hold, at the start of the
  // fade, or on the frame before the end of the fade (so the rest is zeros and a reset).
  const int32_t tailCount = g == kHold ? 0 : g == kRamp ? hold : hold + ramp - 1;
  if (tail) call(p, h, sound, bytes, out);  // history from sound, as a real tail has
  for (int b = 0; b < blocks; ++b) {
    switch (g) {
      case kSound:
        call(p, h, sound, bytes, out);
        break;
      case kIdleCopy:
        call(p, h, silence, bytes, out);
        break;
      case kIdleInPlace:  // the 16-bit and both 32-bit paths alike
        call(p, h, silence, bytes, silence);
        break;
      case kHold:
      case kRamp:
      case kZero:
        h->idle = 0;
        h->tailGain = 32767;
        h->tailCount = tailCount;
        call(p, h, silence, bytes, out);
        break;
    }
  }
  return 0;
}
