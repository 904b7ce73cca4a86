// SPDX-License-Identifier: Apache-2.0
// SET_CONFIG and what it settles: the format, channel count and rate the effect takes, the call
// they and the path give (host/route.h), the buffers of one library call, and when the filter
// starts over.
//
// A SET_CONFIG with the same call, rate and channel count as the running one keeps the filter's
// history (the platform re-sends its configuration whenever the chain changes); a new call, rate
// or channel count starts the filter over. A refused configuration changes nothing.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "effect.h"

namespace dcr_android {
namespace {

dcr_host::Samples samples_of(uint8_t format) {
  return format == AUDIO_FORMAT_PCM_16_BIT ? dcr_host::Samples::Pcm16 : dcr_host::Samples::Words;
}

bool format_taken(uint8_t format) {
  return format == AUDIO_FORMAT_PCM_16_BIT || format == AUDIO_FORMAT_PCM_32_BIT ||
         format == AUDIO_FORMAT_PCM_8_24_BIT || format == AUDIO_FORMAT_PCM_FLOAT;
}

// The fields of `from` that its mask names valid replace those of `to`.
void merge(buffer_config_t &to, const buffer_config_t &from) {
  if (from.mask & EFFECT_CONFIG_BUFFER) to.buffer = from.buffer;
  if (from.mask & EFFECT_CONFIG_SMP_RATE) to.samplingRate = from.samplingRate;
  if (from.mask & EFFECT_CONFIG_CHANNELS) to.channels = from.channels;
  if (from.mask & EFFECT_CONFIG_FORMAT) to.format = from.format;
  if (from.mask & EFFECT_CONFIG_ACC_MODE) to.accessMode = from.accessMode;
  if (from.mask & EFFECT_CONFIG_PROVIDER) to.bufferProvider = from.bufferProvider;
  to.mask = uint16_t(to.mask | from.mask);
}

// Buffers for `period` frames of `channels` channels; false (nothing changed) if they cannot be had.
bool reserve(Effect &e, size_t period, int channels) {
  const size_t samples = period * size_t(channels);
  if (samples <= e.capacity) return true;
  void *work = calloc(samples, 4);
  void *dry = calloc(samples, 4);
  void *scratch = calloc(samples, 4);
  if (work == nullptr || dry == nullptr || scratch == nullptr) {
    free(work);
    free(dry);
    free(scratch);
    return false;
  }
  release_buffers(e);
  e.work = work;
  e.dry = dry;
  e.scratch = scratch;
  e.capacity = samples;
  return true;
}

// The power of two nearest to 10 ms of frames (the lower one on a tie), so that the crossfade's
// weights are shifts; 1 frame below 100 Hz.
int fade_shift(uint32_t rate) {
  const uint32_t frames = rate / 100;
  int m = 0;
  while (m < 30 && (uint32_t(1) << (m + 1)) <= frames) ++m;
  // Below 100 Hz there are no frames in 10 ms: the difference would wrap and pick 2.
  if (m < 30 && frames > (uint32_t(1) << m) && frames - (uint32_t(1) << m) > (uint32_t(1) << (m + 1)) - frames) ++m;
  return m;
}

}  // namespace

int channels_of_mask(uint32_t mask) {
  const uint32_t representation = mask >> AUDIO_CHANNEL_REPRESENTATION_SHIFT;
  if (representation != AUDIO_CHANNEL_REPRESENTATION_POSITION && representation != AUDIO_CHANNEL_REPRESENTATION_INDEX)
    return 0;
  const int n = __builtin_popcount(mask & ((1u << AUDIO_CHANNEL_REPRESENTATION_SHIFT) - 1));
  return n <= kMaxChannels ? n : 0;
}

void release_buffers(Effect &e) {
  free(e.work);
  free(e.dry);
  free(e.scratch);
  e.work = e.dry = e.scratch = nullptr;
  e.capacity = 0;
}

void init_config(Effect &e) {
  buffer_config_t b{};
  b.samplingRate = 48000;
  b.channels = AUDIO_CHANNEL_OUT_STEREO;
  b.format = AUDIO_FORMAT_PCM_FLOAT;
  b.mask = EFFECT_CONFIG_SMP_RATE | EFFECT_CONFIG_CHANNELS | EFFECT_CONFIG_FORMAT | EFFECT_CONFIG_ACC_MODE;
  e.config.inputCfg = b;
  e.config.inputCfg.accessMode = EFFECT_BUFFER_ACCESS_READ;
  e.config.outputCfg = b;
  e.config.outputCfg.accessMode = EFFECT_BUFFER_ACCESS_WRITE;
  e.stream = Stream{};
  e.configured = false;
  e.enabled = false;
  e.wet = 0;
  e.path = e.deferredPath = dcr_host::Path::Auto;
  e.deferred = false;
  reserve(e, kDefaultPeriod, 2);
}

int32_t set_config(Effect &e, const effect_config_t &given) {
  effect_config_t c = e.config;
  merge(c.inputCfg, given.inputCfg);
  merge(c.outputCfg, given.outputCfg);
  const buffer_config_t &in = c.inputCfg, &out = c.outputCfg;
  if (in.format != out.format || !format_taken(in.format)) return -EINVAL;
  if (in.samplingRate != out.samplingRate || in.samplingRate == 0 || in.samplingRate > uint32_t(INT32_MAX))
    return -EINVAL;
  const int channels = channels_of_mask(in.channels);
  if (channels == 0 || channels != channels_of_mask(out.channels)) return -EINVAL;
  if (out.accessMode != EFFECT_BUFFER_ACCESS_WRITE && out.accessMode != EFFECT_BUFFER_ACCESS_ACCUMULATE)
    return -EINVAL;
  Stream s;
  if (!dcr_host::choose_route(samples_of(in.format), e.path, in.samplingRate, &s.route)) return -EINVAL;
  s.format = in.format;
  s.channels = channels;
  s.rate = in.samplingRate;
  s.accumulate = out.accessMode == EFFECT_BUFFER_ACCESS_ACCUMULATE;
  const size_t announced = in.buffer.frameCount;
  s.period = announced == 0 ? kDefaultPeriod : announced > kMaxPeriod ? kMaxPeriod : announced;
  s.fadeShift = fade_shift(s.rate);
  s.fadeFrames = uint32_t(1) << s.fadeShift;
  if (!reserve(e, s.period, channels)) return -ENOMEM;

  const bool again = e.configured && s.route.call == e.stream.route.call && s.rate == e.stream.rate &&
                     s.channels == e.stream.channels;
  e.config = c;
  e.stream = s;
  e.configured = true;
  if (!again) {
    restart(e);
    // A fade in progress ends with the old stream.
    e.wet = e.enabled ? s.fadeFrames : 0;
  }
  return 0;
}

void restart(Effect &e) {
  if (e.configured) e.filter.open(e.stream.channels, e.stream.rate);
}

int32_t set_path(Effect &e, dcr_host::Path path) {
  if (e.configured) {
    dcr_host::Route r;
    if (!dcr_host::choose_route(samples_of(e.stream.format), path, e.stream.rate, &r)) return -EINVAL;
    const bool newCall = r.call != e.stream.route.call;
    e.stream.route = r;
    if (newCall) restart(e);  // an instance is driven through one call only
  }
  e.path = path;
  return 0;
}

}  // namespace dcr_android
