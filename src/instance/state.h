// SPDX-License-Identifier: Apache-2.0
// The instance record and the one routine that configures and clears it.
#ifndef DCR_INSTANCE_STATE_H
#define DCR_INSTANCE_STATE_H

#include <stddef.h>
#include <stdint.h>

#include "dcr.h"

// Field order and widths are part of the interface: the record lives in the caller's block and
// must look the same to every build of the library (checked below for each target).
struct DCR_State {
  int32_t channels;    // as passed to open/reconfigure; processing accepts 1 and 2
  int32_t reserved;    // stored and handed back to every reset, otherwise unused
  uint32_t sampleRate; // Hz, as passed
  int32_t rateIndex;   // row 0..10 of the tail tables
  int32_t x1[2];       // previous input sample per channel (all paths)
  int32_t x2[2];       // input two samples back (second-order path)
  int32_t acc16[2];    // 16-bit path: 32-bit accumulator of the last sample
  int64_t acc[2];      // 32-bit first-order: accumulator of the last sample;
                       // second-order: Y[n-1], the previous output scaled by 2^30, unsaturated
  int64_t y2[2];       // second-order: Y[n-2], likewise
  int32_t b0;          // first-order coefficient on x[n], Q15
  int32_t b1;          // first-order coefficient on x[n-1], Q15
  int32_t a1;          // first-order feedback on y[n-1], Q15
  int32_t hpA1;        // second-order feedback on Y[n-1], Q30
  int32_t hpA2;        // second-order feedback on Y[n-2], Q30
  int32_t hpGain;      // second-order feed-forward gain, Q31
  int32_t idle;        // 1 after every reset, 0 once a block with sound arrives
  int32_t tailCount;   // frames of silence tail produced so far
  int32_t tailGain;    // running fade gain, Q15; its low 16 bits (signed) multiply samples
};

// Offsets checked at compile time on every target: with natural alignment they are the same on
// 32-bit ARM (EABI aligns 64-bit fields to 8), on AArch64 and on x86-64, and the record fits the
// caller's 128 bytes.
static_assert(offsetof(DCR_State, channels) == 0, "record layout");
static_assert(offsetof(DCR_State, reserved) == 4, "record layout");
static_assert(offsetof(DCR_State, sampleRate) == 8, "record layout");
static_assert(offsetof(DCR_State, rateIndex) == 12, "record layout");
static_assert(offsetof(DCR_State, x1) == 16, "record layout");
static_assert(offsetof(DCR_State, x2) == 24, "record layout");
static_assert(offsetof(DCR_State, acc16) == 32, "record layout");
static_assert(offsetof(DCR_State, acc) == 40, "record layout");
static_assert(offsetof(DCR_State, y2) == 56, "record layout");
static_assert(offsetof(DCR_State, b0) == 72, "record layout");
static_assert(offsetof(DCR_State, b1) == 76, "record layout");
static_assert(offsetof(DCR_State, a1) == 80, "record layout");
static_assert(offsetof(DCR_State, hpA1) == 84, "record layout");
static_assert(offsetof(DCR_State, hpA2) == 88, "record layout");
static_assert(offsetof(DCR_State, hpGain) == 92, "record layout");
static_assert(offsetof(DCR_State, idle) == 96, "record layout");
static_assert(offsetof(DCR_State, tailCount) == 100, "record layout");
static_assert(offsetof(DCR_State, tailGain) == 104, "record layout");
static_assert(sizeof(DCR_State) == 112, "record layout");
static_assert(sizeof(DCR_State) <= DCR_INSTANCE_BYTES, "record must fit the caller's block");
static_assert(alignof(DCR_State) <= DCR_INSTANCE_ALIGN, "documented block alignment");

namespace dcr {

// Stores the configuration, clears history and tail progress, makes the instance idle, picks the
// tail-table row from the rate and writes both coefficient sets.
void reset(DCR_State *state, int32_t channels, uint32_t sampleRate, int32_t reserved);

// Full-scale first-order coefficients (Q15) and second-order coefficients (Q30 feedback, Q31 gain).
constexpr int32_t kB0 = 32766;
constexpr int32_t kB1 = -32766;
constexpr int32_t kA1 = 32764;
constexpr int32_t kHpA1 = 0x7FFF781F;                 // 1.99996760 in Q30
constexpr int32_t kHpGain = 0x7FFF781F;               // 0.99998380 in Q31
constexpr int32_t kHpA2 = int32_t(-1073707040);       // -0.99996760 in Q30 (0xC00087E0)
}  // namespace dcr

#endif  // DCR_INSTANCE_STATE_H
