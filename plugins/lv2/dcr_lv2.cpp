// SPDX-License-Identifier: Apache-2.0
// The LV2 plugins of the dcr.lv2 bundle: DC removal on float audio, mono and stereo, through the
// library's own processing calls.
//
// Samples cross between the host's floats and the library's integers by the conversions every
// dcr host uses (samples.h, float_words.h):
//   first-order, high-precision   word = clamp32(round(x * 2^31)), NaN -> 0;  y = word / 2^31
//   16-bit                        the word as above, then s = clamp16(floor((word + 2^15) / 2^16))
//                                 (the word rounded half up to its top 16 bits);  y = s / 32768
// The `path` control picks the path: 0 auto, 1 16-bit, 2 first-order, 3 high-precision, and the
// hosts' rule (route.h) the call: auto is first-order up to 48000 Hz and high-precision above; 16
// narrows the floats to 16-bit samples for DCR_Process, at any rate. When the call it selects
// changes, the instance is re-opened before the next block, so that each call starts from its own
// cleared history.
//
// Blocks: the library judges silence per call. The mono plugin converts in place in the host's
// output buffer (a float and a 32-bit word are both 4 bytes) and makes one library call per host
// block, whatever n_samples is. The stereo plugin interleaves into a buffer allocated in
// instantiate for the host's maxBlockLength option (4096 frames when the host gives none) and
// makes one call per host block up to that length; a longer block is processed in calls of that
// many frames, and the silence rule then works per such piece.
//
// run() allocates nothing, takes no locks and calls nothing that can block.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dcr.h"
#include "route.h"
#include "samples.h"

namespace {

constexpr const char *kMonoUri = "urn:dcr:lv2:mono";
constexpr const char *kStereoUri = "urn:dcr:lv2:stereo";

// Stereo work buffer when the host states no maximum block length, and the most it may ask for.
constexpr uint32_t kDefaultStereoFrames = 4096;
constexpr uint32_t kMostStereoFrames = 1u << 20;
// One library call takes at most DCR_MAX_BLOCK_BYTES bytes: the mono plugin's piece in words.
constexpr uint32_t kMostMonoFrames = DCR_MAX_BLOCK_BYTES / sizeof(int32_t);

using dcr_host::Call;

struct Plugin {
  alignas(DCR_INSTANCE_ALIGN) unsigned char instance[DCR_INSTANCE_BYTES];
  DCR_State *dcr;
  uint32_t channels;
  uint32_t rate;
  Call call;                // the call the instance was last opened for
  const float *in[2];
  float *out[2];
  const float *path;
  unsigned char *work;      // stereo: interleaved samples for workFrames frames; mono: null
  uint32_t workFrames;
};

// The path a `path` control value selects: the nearest of 0..3, anything else (NaN too) is auto.
dcr_host::Path path_of(const float *path) {
  const float v = path != nullptr ? *path : 0.0f;
  if (v >= 0.5f && v < 1.5f) return dcr_host::Path::Pcm16;
  if (v >= 1.5f && v < 2.5f) return dcr_host::Path::FirstOrder;
  if (v >= 2.5f && v < 3.5f) return dcr_host::Path::HighPrecision;
  return dcr_host::Path::Auto;
}

// The call for that path: the floats are 16-bit samples on path 16 and words on the others.
Call call_for(const float *control, uint32_t rate) {
  const dcr_host::Path path = path_of(control);
  dcr_host::Route r{Call::Pcm16, false};
  dcr_host::choose_route(path == dcr_host::Path::Pcm16 ? dcr_host::Samples::Pcm16 : dcr_host::Samples::Words, path, rate,
                         &r);
  return r.call;
}

void reopen(Plugin &p, Call call) {
  DCR_ReConfig(p.dcr, int32_t(p.channels), p.rate, 0);
  p.call = call;
}

template <typename Sample>
Sample sample_of(float x);
template <>
int32_t sample_of<int32_t>(float x) { return dcr_host::word_of_float(double(x)); }
template <>
int16_t sample_of<int16_t>(float x) { return dcr_host::pcm16_of_float(double(x)); }

float float_of(int32_t word) { return dcr_host::float_of_word(word); }
float float_of(int16_t s) { return dcr_host::float_of_pcm16(s); }

int32_t library_call(Plugin &p, int16_t *samples, uint32_t *inBytes, uint32_t *outBytes) {
  return DCR_Process(p.dcr, samples, inBytes, samples, outBytes);
}
int32_t library_call(Plugin &p, int32_t *samples, uint32_t *inBytes, uint32_t *outBytes) {
  return p.call == Call::HighPrecision32
             ? DCR_Process_24_High_Precision(p.dcr, samples, inBytes, samples, outBytes)
             : DCR_Process_24(p.dcr, samples, inBytes, samples, outBytes);
}

// Frames [first, first + frames) of every channel through one library call, in place in
// `scratch`: interleaved samples, written and read here with memcpy only.
//
// For the mono plugin `scratch` is the output buffer itself, which the host may also have given
// as the input. Samples go in forwards and come out backwards: sample f is stored at or below the
// bytes of float f, after float f has been read, and float f is written over samples f and above
// only after they have been read. So no unread value is overwritten, for 4- and 2-byte samples.
template <typename Sample>
void process_piece(Plugin &p, uint32_t first, uint32_t frames, unsigned char *scratch) {
  const uint32_t ch = p.channels;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < ch; ++c) {
      const Sample s = sample_of<Sample>(p.in[c][first + f]);
      memcpy(scratch + (size_t(f) * ch + c) * sizeof(Sample), &s, sizeof s);
    }
  }
  uint32_t inBytes = uint32_t(frames * ch * sizeof(Sample));
  uint32_t outBytes = inBytes;
  // The library reads and writes the words as Sample objects through its own interface; this
  // file touches the bytes only through memcpy.
  library_call(p, reinterpret_cast<Sample *>(scratch), &inBytes, &outBytes);
  for (uint32_t f = frames; f-- > 0;) {
    for (uint32_t c = ch; c-- > 0;) {
      Sample s;
      memcpy(&s, scratch + (size_t(f) * ch + c) * sizeof(Sample), sizeof s);
      p.out[c][first + f] = float_of(s);
    }
  }
}

// The host's maximum block length, when it passes one through the options feature.
uint32_t host_max_block(const LV2_Feature *const *features) {
  const LV2_URID_Map *map = nullptr;
  const LV2_Options_Option *options = nullptr;
  for (size_t i = 0; features != nullptr && features[i] != nullptr; ++i) {
    if (strcmp(features[i]->URI, LV2_URID__map) == 0)
      map = static_cast<const LV2_URID_Map *>(features[i]->data);
    else if (strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
      options = static_cast<const LV2_Options_Option *>(features[i]->data);
  }
  if (map == nullptr || options == nullptr) return 0;
  const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
  for (const LV2_Options_Option *o = options; o->key != 0 || o->value != nullptr; ++o) {
    if (o->context == LV2_OPTIONS_INSTANCE && o->key == maxBlock && o->type == atomInt &&
        o->size == sizeof(int32_t) && o->value != nullptr) {
      int32_t v;
      memcpy(&v, o->value, sizeof v);
      return v > 0 ? uint32_t(v) : 0;
    }
  }
  return 0;
}

LV2_Handle instantiate(const LV2_Descriptor *descriptor, double rate, const char *,
                       const LV2_Feature *const *features) {
  int32_t need = 0;
  DCR_GetBufferSize(&need);
  if (!(rate >= 1.0 && rate <= 4294967295.0) || need < 0 || need > DCR_INSTANCE_BYTES)
    return nullptr;
  Plugin *p = static_cast<Plugin *>(calloc(1, sizeof(Plugin)));
  if (p == nullptr) return nullptr;
  p->channels = strcmp(descriptor->URI, kStereoUri) == 0 ? 2 : 1;
  p->rate = uint32_t(llround(rate));
  if (p->channels == 2) {
    uint32_t frames = host_max_block(features);
    if (frames == 0) frames = kDefaultStereoFrames;
    if (frames > kMostStereoFrames) frames = kMostStereoFrames;
    p->work = static_cast<unsigned char *>(malloc(size_t(frames) * 2 * sizeof(int32_t)));
    p->workFrames = frames;
    if (p->work == nullptr) {
      free(p);
      return nullptr;
    }
  }
  p->dcr = DCR_Open(p->instance, int32_t(p->channels), p->rate, 0);
  p->call = call_for(nullptr, p->rate);
  return p;
}

void connect_port(LV2_Handle handle, uint32_t port, void *data) {
  Plugin &p = *static_cast<Plugin *>(handle);
  // Ports: the inputs, then the outputs, then the path control.
  const uint32_t ch = p.channels;
  if (port < ch)
    p.in[port] = static_cast<const float *>(data);
  else if (port < 2 * ch)
    p.out[port - ch] = static_cast<float *>(data);
  else if (port == 2 * ch)
    p.path = static_cast<const float *>(data);
}

void activate(LV2_Handle handle) {
  Plugin &p = *static_cast<Plugin *>(handle);
  reopen(p, call_for(p.path, p.rate));
}

void run(LV2_Handle handle, uint32_t n_samples) {
  Plugin &p = *static_cast<Plugin *>(handle);
  const Call call = call_for(p.path, p.rate);
  if (call != p.call) reopen(p, call);
  for (uint32_t c = 0; c < p.channels; ++c)
    if (p.in[c] == nullptr || p.out[c] == nullptr) return;
  const uint32_t most = p.work != nullptr ? p.workFrames : kMostMonoFrames;
  for (uint32_t first = 0; first < n_samples;) {
    const uint32_t frames = n_samples - first < most ? n_samples - first : most;
    unsigned char *scratch =
        p.work != nullptr ? p.work : reinterpret_cast<unsigned char *>(p.out[0] + first);
    if (call == Call::Pcm16)
      process_piece<int16_t>(p, first, frames, scratch);
    else
      process_piece<int32_t>(p, first, frames, scratch);
    first += frames;
  }
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
  Plugin *p = static_cast<Plugin *>(handle);
  DCR_Close(p->dcr);
  free(p->work);
  free(p);
}

const void *extension_data(const char *) { return nullptr; }

const LV2_Descriptor kDescriptors[] = {
    {kMonoUri, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data},
    {kStereoUri, instantiate, connect_port, activate, run, deactivate, cleanup, extension_data},
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
  return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
