// SPDX-License-Identifier: Apache-2.0
#include "stats.h"

#include <math.h>

#include <algorithm>
#include <type_traits>

#include "dcr.h"

namespace dcr_filter {
namespace {

// One block of a fixed channel count, summed in locals (64-bit sums of squares for 16-bit
// samples; a block holds at most DCR_MAX_BLOCK_BYTES, so none of these can overflow) and added
// to the totals once.
template <int C, class T, class Sq>
Range accumulate(const T *s, size_t frames, ChannelSums *ch, Range *each) {
  int64_t sum[C] = {};
  Sq sq[C] = {};
  int32_t mn[C], mx[C];
  for (int c = 0; c < C; ++c) mn[c] = mx[c] = frames ? s[c] : 0;
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < C; ++c) {
      const int32_t v = s[f * C + size_t(c)];
      sum[c] += v;
      sq[c] += Sq(int64_t(v) * v);
      mn[c] = v < mn[c] ? v : mn[c];
      mx[c] = v > mx[c] ? v : mx[c];
    }
  }
  Range r{mn[0], mx[0]};
  for (int c = 0; each != nullptr && c < C; ++c) each[c] = {mn[c], mx[c]};
  for (int c = 0; c < C; ++c) {
    if (frames == 0) break;
    ch[c].sum += sum[c];
    ch[c].sumSq += sq[c];
    ch[c].min = ch[c].any && ch[c].min < mn[c] ? ch[c].min : mn[c];
    ch[c].max = ch[c].any && ch[c].max > mx[c] ? ch[c].max : mx[c];
    ch[c].any = true;
    r.min = mn[c] < r.min ? mn[c] : r.min;
    r.max = mx[c] > r.max ? mx[c] : r.max;
  }
  return r;
}

// The 16-bit form, shaped so that the compiler vectorises it: 16-bit minimum and maximum, and
// 32-bit sums over runs short enough not to overflow (4096 * 32768 < 2^31).
template <int C>
Range accumulate16(const int16_t *s, size_t frames, ChannelSums *ch, Range *each) {
  if (frames == 0) {
    for (int c = 0; each != nullptr && c < C; ++c) each[c] = {0, 0};
    return {0, 0};
  }
  int64_t sum[C] = {};
  uint64_t sq[C] = {};
  int16_t mn[C], mx[C];
  for (int c = 0; c < C; ++c) mn[c] = mx[c] = s[c];
  for (size_t start = 0; start < frames; start += 4096) {
    const size_t end = std::min(frames, start + 4096);
    int32_t runSum[C] = {};
    for (size_t f = start; f < end; ++f) {
      for (int c = 0; c < C; ++c) {
        const int16_t v = s[f * C + size_t(c)];
        runSum[c] += v;
        sq[c] += uint32_t(int32_t(v) * v);
        mn[c] = v < mn[c] ? v : mn[c];
        mx[c] = v > mx[c] ? v : mx[c];
      }
    }
    for (int c = 0; c < C; ++c) sum[c] += runSum[c];
  }
  Range r{mn[0], mx[0]};
  for (int c = 0; each != nullptr && c < C; ++c) each[c] = {mn[c], mx[c]};
  for (int c = 0; c < C; ++c) {
    ch[c].sum += sum[c];
    ch[c].sumSq += sq[c];
    ch[c].min = ch[c].any && ch[c].min < mn[c] ? ch[c].min : mn[c];
    ch[c].max = ch[c].any && ch[c].max > mx[c] ? ch[c].max : mx[c];
    ch[c].any = true;
    r.min = std::min<int32_t>(mn[c], r.min);
    r.max = std::max<int32_t>(mx[c], r.max);
  }
  return r;
}

// The 16-bit form for channel counts that are not powers of two (3, 5, 6, 7), where accumulate16
// does not vectorise (2.5 times slower at -O3): the block as groups of lcm(C, 16) samples, each
// sample position a lane of its own, the lanes folded into their channels at the end and the
// frames after the last whole group added by accumulate16. For 1, 2, 4 and 8 channels
// accumulate16 is as fast or faster.
constexpr int lcm16(int c) { return c % 16 == 0 ? c : c % 8 == 0 ? 2 * c : c % 4 == 0 ? 4 * c : c % 2 == 0 ? 8 * c : 16 * c; }

template <int C>
Range accumulate16_lanes(const int16_t *s, size_t frames, ChannelSums *ch, Range *each) {
  constexpr int P = lcm16(C);
  constexpr size_t G = size_t(P / C);  // frames per group
  if (frames < G) return accumulate16<C>(s, frames, ch, each);
  const size_t groups = frames / G;
  int64_t sum[P] = {};
  uint64_t sq[P] = {};
  int16_t mn[P], mx[P];
  for (int j = 0; j < P; ++j) mn[j] = mx[j] = s[j];
  for (size_t start = 0; start < groups; start += 4096) {
    const size_t end = std::min(groups, start + 4096);
    int32_t runSum[P] = {};
    for (size_t g = start; g < end; ++g) {
      const int16_t *q = s + g * size_t(P);
      for (int j = 0; j < P; ++j) {
        const int16_t v = q[j];
        runSum[j] += v;
        sq[j] += uint32_t(int32_t(v) * v);
        mn[j] = v < mn[j] ? v : mn[j];
        mx[j] = v > mx[j] ? v : mx[j];
      }
    }
    for (int j = 0; j < P; ++j) sum[j] += runSum[j];
  }
  Range rest[C];
  ChannelSums tail[C];
  accumulate16<C>(s + groups * size_t(P), frames - groups * G, tail, rest);
  Range r{mn[0], mx[0]};
  for (int c = 0; c < C; ++c) {
    int64_t cs = tail[c].any ? int64_t(tail[c].sum) : 0;
    uint64_t cq = tail[c].any ? uint64_t(tail[c].sumSq) : 0;
    int32_t cmn = mn[c], cmx = mx[c];
    for (int j = c; j < P; j += C) {
      cs += sum[j];
      cq += sq[j];
      cmn = std::min<int32_t>(cmn, mn[j]);
      cmx = std::max<int32_t>(cmx, mx[j]);
    }
    if (tail[c].any) {
      cmn = std::min<int32_t>(cmn, rest[c].min);
      cmx = std::max<int32_t>(cmx, rest[c].max);
    }
    if (each != nullptr) each[c] = {cmn, cmx};
    ch[c].sum += cs;
    ch[c].sumSq += cq;
    ch[c].min = ch[c].any && ch[c].min < cmn ? ch[c].min : cmn;
    ch[c].max = ch[c].any && ch[c].max > cmx ? ch[c].max : cmx;
    ch[c].any = true;
    r.min = std::min(cmn, r.min);
    r.max = std::max(cmx, r.max);
  }
  return r;
}

// The channel count as a template argument, 1 to 8.
template <class F>
Range by_channels(int channels, F &&f) {
  static_assert(dcr_host::kMaxChannels == 8, "one case per channel count");
  switch (channels) {
    case 1: return f(std::integral_constant<int, 1>());
    case 2: return f(std::integral_constant<int, 2>());
    case 3: return f(std::integral_constant<int, 3>());
    case 4: return f(std::integral_constant<int, 4>());
    case 5: return f(std::integral_constant<int, 5>());
    case 6: return f(std::integral_constant<int, 6>());
    case 7: return f(std::integral_constant<int, 7>());
    default: return f(std::integral_constant<int, 8>());
  }
}

}  // namespace

Range Levels::add(const int16_t *s, size_t frames, Range *each) {
  frames_ += frames;
  return by_channels(channels_, [&](auto c) {
    constexpr int C = decltype(c)::value;
    return (C & (C - 1)) == 0 ? accumulate16<C>(s, frames, ch_, each) : accumulate16_lanes<C>(s, frames, ch_, each);
  });
}

Range Levels::add(const int32_t *s, size_t frames, Range *each) {
  frames_ += frames;
  using U = WideSumSq;
  return by_channels(channels_, [&](auto c) { return accumulate<decltype(c)::value, int32_t, U>(s, frames, ch_, each); });
}

void Levels::merge(const Levels &other) {
  frames_ += other.frames_;
  for (int c = 0; c < channels_; ++c) {
    const ChannelSums &o = other.ch_[c];
    if (!o.any) continue;
    ChannelSums &t = ch_[c];
    t.sum += o.sum;
    t.sumSq += o.sumSq;
    t.min = t.any && t.min < o.min ? t.min : o.min;
    t.max = t.any && t.max > o.max ? t.max : o.max;
    t.any = true;
  }
}

double Levels::dc(int c) const { return frames_ ? double(ch_[c].sum) / double(frames_) / fullScale_ : 0.0; }

double Levels::peak(int c) const {
  const int64_t m = -ch_[c].min > ch_[c].max ? -ch_[c].min : ch_[c].max;
  return double(m) / fullScale_;
}

double Levels::rms(int c) const {
  return frames_ ? sqrt(double(ch_[c].sumSq) / double(frames_)) / fullScale_ : 0.0;
}

Census::Census(uint32_t rate) {
  static const uint32_t kRates[] = {192000, 96000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025};
  int row = DCR_RATE_ROWS - 1;
  for (int i = 0; i < DCR_RATE_ROWS - 1; ++i)
    if (kRates[i] == rate) row = i;
  tailEnd_ = DC_Removal_Hold_Sample_Count_Table[row] + DC_Removal_Ramp_Sample_Count_Table[row];
}

void Census::block(bool silent, uint64_t frames) {
  if (!silent) {
    filtered += frames;
    idle_ = false;
  } else if (idle_) {
    bypassed += frames;
  } else {
    tail += frames;
    tailFrames_ += int64_t(frames);
    if (tailFrames_ >= tailEnd_) {
      idle_ = true;
      tailFrames_ = 0;
    }
  }
}

}  // namespace dcr_filter
