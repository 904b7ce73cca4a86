// SPDX-License-Identifier: Apache-2.0
// One instance of the effect, and the pieces of the library that work on it: the commands
// (commands.cpp), the configuration (config.cpp), the parameters (params.cpp) and process
// (process.cpp). library.cpp holds AELI and the descriptors.
#ifndef DCR_ANDROID_EFFECT_H
#define DCR_ANDROID_EFFECT_H

#include <stddef.h>
#include <stdint.h>

#include "channels.h"
#include "effect_api.h"
#include "route.h"

namespace dcr_android {

constexpr int kMaxChannels = dcr_host::kMaxChannels;
// Frames of one library call when SET_CONFIG announces no period, and the most one call takes
// whatever it announces (so that a command cannot make the effect allocate without bound).
constexpr size_t kDefaultPeriod = 1024;
constexpr size_t kMaxPeriod = 8192;

// What an accepted SET_CONFIG settled.
struct Stream {
  uint8_t format = AUDIO_FORMAT_PCM_FLOAT;
  int channels = 2;
  uint32_t rate = 48000;
  bool accumulate = false;
  dcr_host::Route route{dcr_host::Call::FirstOrder32, false};
  size_t period = kDefaultPeriod;  // frames per library call
  // The crossfade of DISABLE (and of ENABLE during it): 2^fadeShift frames, about 10 ms.
  int fadeShift = 9;
  uint32_t fadeFrames = 512;
};

struct Effect {
  // Constructed in create_effect's calloc'ed block (placement new, without the C++ library).
  static void *operator new(size_t, void *where) noexcept { return where; }
  static void operator delete(void *, void *) noexcept {}

  const struct effect_interface_s *itfe;  // first: the handle points here
  const effect_descriptor_t *descriptor;
  effect_config_t config;  // what GET_CONFIG reports: the last accepted configuration
  Stream stream;
  bool configured;
  // On/off and the crossfade between the filtered and the unfiltered samples: `wet` frames of
  // `stream.fadeFrames` give the filtered samples' weight. Enabled and wet == fadeFrames: the
  // filter alone. Disabled and wet > 0: fading out, one frame at a time; wet == 0: off.
  bool enabled;
  uint32_t wet;
  dcr_host::Path path;
  dcr_host::Path deferredPath;
  bool deferred;
  dcr_host::Channels filter;
  // The samples of one library call in the library's form, the unfiltered copy for the
  // crossfade, and the runner's scratch; `capacity` samples each (the scratch a channel's worth).
  void *work;
  void *dry;
  void *scratch;
  size_t capacity;
};

Effect *effect_of(effect_handle_t self);

// commands.cpp
int32_t command(effect_handle_t self, uint32_t cmdCode, uint32_t cmdSize, void *pCmdData, uint32_t *replySize,
                void *pReplyData);
// process.cpp
int32_t process(effect_handle_t self, audio_buffer_t *in, audio_buffer_t *out);

// config.cpp. Every one returns 0 or a negative errno and changes nothing on failure.
void init_config(Effect &e);
int32_t set_config(Effect &e, const effect_config_t &config);
// Starts the filter over: every instance idle, history cleared.
void restart(Effect &e);
// The route `path` gives the current configuration; -EINVAL where the path does not take its format.
int32_t set_path(Effect &e, dcr_host::Path path);
// The channel count of a mask, 0 for masks the effect does not take.
int channels_of_mask(uint32_t mask);
void release_buffers(Effect &e);

// params.cpp: SET_PARAM's and SET_PARAM_DEFERRED's parameter and value (already checked to lie
// inside the command), GET_PARAM's answer.
int32_t set_param(Effect &e, const unsigned char *param, uint32_t psize, const unsigned char *value,
                  uint32_t vsize, bool deferred);
// The value of the parameter (a name), NULL for a parameter the effect does not have.
const char *get_param(const Effect &e, const unsigned char *param, uint32_t psize);

}  // namespace dcr_android

#endif
