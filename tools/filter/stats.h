// SPDX-License-Identifier: Apache-2.0
// The summary's numbers: per channel the DC (mean), peak and RMS in exact integer sums, and a
// census of the frames the library filtered, held in a silence tail, or passed through idle.
#ifndef DCR_FILTER_STATS_H
#define DCR_FILTER_STATS_H

#include <stddef.h>
#include <stdint.h>

#include "channels.h"
#include "wide_sum.h"

namespace dcr_filter {

// Sums of one channel's samples, exact for any length a file can have.
struct ChannelSums {
  WideSum sum = 0;
  WideSumSq sumSq = 0;
  int64_t min = 0, max = 0;
  bool any = false;
};

// The smallest and largest sample of a block, over all channels.
struct Range {
  int32_t min, max;
};

class Levels {
 public:
  Levels(int channels, double fullScale) : channels_(channels), fullScale_(fullScale) {}

  // Adds `frames` interleaved frames; returns the block's range, and each channel's in `each`
  // (one per channel) unless it is NULL.
  Range add(const int16_t *s, size_t frames, Range *each = nullptr);
  Range add(const int32_t *s, size_t frames, Range *each = nullptr);

  // Adds another Levels' sums over other frames of the same channels (as if added here).
  void merge(const Levels &other);

  int channels() const { return channels_; }
  uint64_t frames() const { return frames_; }
  // As fractions of full scale.
  double dc(int c) const;
  double peak(int c) const;
  double rms(int c) const;

 private:
  int channels_;
  double fullScale_;
  uint64_t frames_ = 0;
  ChannelSums ch_[dcr_host::kMaxChannels];
};

// The library's idle / active / tail states mirrored from outside with the exported tail tables.
class Census {
 public:
  explicit Census(uint32_t rate);
  void block(bool silent, uint64_t frames);
  uint64_t bypassed = 0, filtered = 0, tail = 0;

 private:
  bool idle_ = true;
  int64_t tailFrames_ = 0, tailEnd_ = 0;
};

// What the float conversion did: samples clipped to the rail, and NaNs replaced by 0.
struct FloatFates {
  uint64_t clipped = 0, nan = 0;
};

}  // namespace dcr_filter

#endif
