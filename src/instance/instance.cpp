// SPDX-License-Identifier: Apache-2.0
// Sizing, opening, reconfiguring and closing instances; the reset they all share.
#include "instance/state.h"

namespace {

// Row of the tail tables for a rate: an exact match, else the fallback row.
int32_t rate_row(uint32_t sampleRate) {
  constexpr uint32_t kRates[DCR_RATE_ROWS - 1] = {192000, 96000, 48000, 44100, 32000,
                                                  24000,  22050, 16000, 12000, 11025};
  for (int32_t i = 0; i < DCR_RATE_ROWS - 1; ++i) {
    if (kRates[i] == sampleRate) return i;
  }
  return DCR_RATE_ROWS - 1;
}

}  // namespace

void dcr::reset(DCR_State *state, int32_t channels, uint32_t sampleRate, int32_t reserved) {
  state->channels = channels;
  state->reserved = reserved;
  state->sampleRate = sampleRate;
  for (int c = 0; c < 2; ++c) {
    state->x1[c] = 0;
    state->x2[c] = 0;
    state->acc16[c] = 0;
    state->acc[c] = 0;
    state->y2[c] = 0;
  }
  state->tailGain = 0x7FFF;
  state->idle = 1;
  state->tailCount = 0;
  state->rateIndex = rate_row(sampleRate);
  // Both sets are written on every reset: the values are constants, so a path never runs on
  // coefficients the caller's block happened to hold.
  state->b0 = dcr::kB0;
  state->b1 = dcr::kB1;
  state->a1 = dcr::kA1;
  state->hpA1 = dcr::kHpA1;
  state->hpGain = dcr::kHpGain;
  state->hpA2 = dcr::kHpA2;
}

extern "C" {

DCR_API void DCR_GetBufferSize(int32_t *size) {
  if (size != nullptr) *size = DCR_INSTANCE_BYTES;
}

DCR_API DCR_State *DCR_Open(void *block, int32_t channels, uint32_t sampleRate, int32_t reserved) {
  if (block == nullptr) return nullptr;
  auto *state = static_cast<DCR_State *>(block);
  dcr::reset(state, channels, sampleRate, reserved);
  return state;
}

DCR_API DCR_State *DCR_ReConfig(DCR_State *handle, int32_t channels, uint32_t sampleRate,
                                int32_t reserved) {
  if (handle == nullptr) return nullptr;
  dcr::reset(handle, channels, sampleRate, reserved);
  return handle;
}

DCR_API void DCR_Close(DCR_State *) {}

}  // extern "C"
