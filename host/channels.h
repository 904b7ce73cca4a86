// SPDX-License-Identifier: Apache-2.0
// Interleaved audio of 1 to 8 channels through the library, the one way every host of it (the
// tools, the plugins) runs more channels than the library's stereo: the N-channel runner. Mono and stereo go to one
// instance, as the library takes them. From 3 channels on, each channel has a mono instance of its
// own: its samples are gathered into a caller's scratch buffer, processed there in place by one
// library call and scattered back, so every channel comes out exactly as a mono run of the library
// over the same blocks gives it (each channel's DC, silence tail and bypass are its own).
//
// Header-only, on the public interface (dcr.h) alone. Allocates nothing, throws nothing, makes no
// system call; an object holds the instances' records (about 1 KiB) and no pointers to elsewhere
// the caller would have to keep alive. Calls on one object must not overlap.
#ifndef DCR_HOST_CHANNELS_H
#define DCR_HOST_CHANNELS_H

#include <stddef.h>
#include <stdint.h>

#include "dcr.h"
#include "route.h"

namespace dcr_host {

constexpr int kMaxChannels = 8;

class Channels {
 public:
  Channels() = default;
  // The records are the instances; a copy would be a second object driving copies of them.
  Channels(const Channels &) = delete;
  Channels &operator=(const Channels &) = delete;

  // 1 and 2 channels: one instance; 3..kMaxChannels: one mono instance per channel. Every
  // instance starts idle with a cleared history. false (and nothing open) for other counts.
  // May be called again at any time, for the same or another count.
  bool open(int channels, uint32_t rate) {
    channels_ = 0;
    if (channels < 1 || channels > kMaxChannels) return false;
    const int instances = channels <= 2 ? 1 : channels;
    for (int i = 0; i < instances; ++i)
      if (DCR_Open(records_[i], channels <= 2 ? channels : 1, rate, 0) == nullptr) return false;
    channels_ = channels;
    return true;
  }

  // The channel count opened, 0 when nothing is open.
  int channels() const { return channels_; }

  // Bytes of scratch that process() needs for blocks of up to maxFrames frames: 0 for 1 and 2
  // channels (and for counts open() refuses), else one channel's samples, maxFrames of them. The
  // scratch must be aligned to the sample type (any malloc'ed or uint32_t/uint64_t buffer is).
  // SIZE_MAX when that would not fit in a size_t.
  static size_t scratch_bytes(int channels, size_t maxFrames, Call call) {
    if (channels <= 2 || channels > kMaxChannels) return 0;
    if (maxFrames > SIZE_MAX / sample_bytes(call)) return SIZE_MAX;
    return maxFrames * sample_bytes(call);
  }

  // `frames` whole interleaved frames from `in` to `out` (in == out allowed; otherwise they must not
  // overlap), both aligned to the sample type: exactly one library call per instance, so each
  // channel comes out as a mono run of the library over the same blocks would give it. Channels
  // beyond 2 are gathered into `scratch` (scratch_bytes(channels(), frames, call) bytes, not
  // overlapping `in` or `out`), processed there in place and scattered back. false, with `out`
  // not fully written, if nothing is open, a pointer is NULL while frames is not 0, the block
  // is larger than one library call takes, or the library refused a block.
  bool process(Call call, const void *in, void *out, size_t frames, void *scratch) {
    if (channels_ == 0) return false;
    if (frames != 0 && (in == nullptr || out == nullptr || (channels_ > 2 && scratch == nullptr))) return false;
    const size_t width = sample_bytes(call);
    const size_t perCall = channels_ <= 2 ? size_t(channels_) : 1;
    if (frames > DCR_MAX_BLOCK_BYTES / (perCall * width)) return false;
    const uint32_t bytes = uint32_t(frames * perCall * width);
    if (channels_ <= 2) return run(call, records_[0], in, out, bytes);
    for (int c = 0; c < channels_; ++c) {
      if (call == Call::Pcm16) {
        gather(static_cast<const int16_t *>(in), static_cast<int16_t *>(scratch), frames, c);
      } else {
        gather(static_cast<const int32_t *>(in), static_cast<int32_t *>(scratch), frames, c);
      }
      if (!process_channel(call, c, scratch, frames)) return false;
      if (call == Call::Pcm16) {
        scatter(static_cast<const int16_t *>(scratch), static_cast<int16_t *>(out), frames, c);
      } else {
        scatter(static_cast<const int32_t *>(scratch), static_cast<int32_t *>(out), frames, c);
      }
    }
    return true;
  }

  // For hosts that hold the channels apart (from 3 channels on): `frames` samples of channel
  // `channel` alone, contiguous, in place, through that channel's instance; the library call that
  // process() makes for it. Calls for different channels may run on different threads at the same
  // time; calls for one channel must not overlap, and process() must not overlap any of them.
  // false if fewer than 3 channels are open, `channel` is out of range, `samples` is NULL while
  // frames is not 0, the block is larger than one library call takes, or the library refused it.
  bool process_channel(Call call, int channel, void *samples, size_t frames) {
    if (channels_ <= 2 || channel < 0 || channel >= channels_) return false;
    if (frames != 0 && samples == nullptr) return false;
    if (frames > DCR_MAX_BLOCK_BYTES / sample_bytes(call)) return false;
    return run(call, records_[channel], samples, samples, uint32_t(frames * sample_bytes(call)));
  }

 private:
  // One library call on `bytes` bytes; true when it took them all.
  static bool run(Call call, unsigned char *record, const void *in, void *out, uint32_t bytes) {
    DCR_State *const h = reinterpret_cast<DCR_State *>(record);
    uint32_t have = bytes, room = bytes;
    int32_t done;
    switch (call) {
      case Call::Pcm16:
        done = DCR_Process(h, static_cast<const int16_t *>(in), &have, static_cast<int16_t *>(out), &room);
        break;
      case Call::FirstOrder32:
        done = DCR_Process_24(h, static_cast<const int32_t *>(in), &have, static_cast<int32_t *>(out), &room);
        break;
      default:
        done = DCR_Process_24_High_Precision(h, static_cast<const int32_t *>(in), &have, static_cast<int32_t *>(out),
                                             &room);
        break;
    }
    return done >= 0 && uint32_t(done) == bytes && room == bytes;
  }

  template <class T>
  void gather(const T *in, T *one, size_t frames, int c) const {
    const size_t n = size_t(channels_);
    in += c;
    for (size_t i = 0; i < frames; ++i) one[i] = in[i * n];
  }
  template <class T>
  void scatter(const T *one, T *out, size_t frames, int c) const {
    const size_t n = size_t(channels_);
    out += c;
    for (size_t i = 0; i < frames; ++i) out[i * n] = one[i];
  }

  alignas(DCR_INSTANCE_ALIGN) unsigned char records_[kMaxChannels][DCR_INSTANCE_BYTES] = {};
  int channels_ = 0;
};

}  // namespace dcr_host

#endif
