// SPDX-License-Identifier: Apache-2.0
// The pattern long_stream writes: 16-bit stereo at 48000 Hz, periodic, with a DC offset.
#ifndef DCR_TESTS_LONG_STREAM_H
#define DCR_TESTS_LONG_STREAM_H

#include <stdint.h>

namespace long_stream {

constexpr int kChannels = 2;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kFrameBytes = 4;
constexpr uint32_t kPeriodFrames = 65536;  // 256 KiB of stream

// Frame `f` of the period, channel `c`: a ramp of sound on an offset of 3000.
inline int16_t sample(uint32_t f, int c) {
  const uint32_t f2 = f % kPeriodFrames;
  return int16_t(3000 + int32_t((f2 * (c == 0 ? 7u : 13u)) % 8192) - 4096);
}

}  // namespace long_stream

#endif
