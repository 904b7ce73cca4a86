// SPDX-License-Identifier: Apache-2.0
// libasound_module_pcm_dcr.so: the ALSA PCM type `dcr`, DC removal between an application and a
// slave PCM, both directions, on the library's integer paths.
//
//   pcm.NAME { type dcr; slave.pcm "..."; path auto|16|first-order|high-precision }
//
// Formats (native byte order) and the call each one takes:
//   S16     16, and auto up to 48000 Hz: DCR_Process on the samples themselves.
//           first-order, high-precision, and auto above 48000 Hz: widened to words (s * 2^16),
//           through DCR_Process_24 or DCR_Process_24_High_Precision, and back as dcr-filter
//           narrows: clamp16(floor((y + 2^15) / 2^16)).
//   S32     DCR_Process_24 up to 48000 Hz, DCR_Process_24_High_Precision above (or what `path`
//           names).
//   S24     24 bits in the low three bytes of 32; the top byte is ignored. Widened to the word
//           x * 2^8, filtered as S32, and brought back as clamp24(floor((y + 2^7) / 2^8)) (rounded
//           half up, saturated), written sign-extended into the 32-bit container.
//   FLOAT   the conversion every dcr host uses (float_words.h), then as S32.
// Every path takes the formats dcr-filter takes on it: `path 16` S16 only, the others all four. The
// slave runs in the client's format and channel count, and the two are linked in negotiation: the
// client is offered what both the plugin and the slave take (over a slave of S32_LE stereo alone,
// S32_LE stereo alone), so that a `plug` in front converts to it. A format the plugin does not
// offer is left to that negotiation; hw_params checks that client and slave agree.
//
// Channels: 1 and 2 run on one instance; 3 to 8 on one mono instance per channel (channels.h).
//
// Stream life, chosen so that no history crosses a discontinuity and nothing restarts without one:
//   hw_params           picks the call for the format, rate and path, and allocates the buffers
//                       for the buffer size (a new rate, format or channel count comes this way).
//   prepare, reset      (init) re-opens every instance: history and silence state cleared. An
//                       xrun recovery, a drop, a drain and a suspend without hardware resume all
//                       end in prepare, so the stream after them starts clean.
//   pause / resume      nothing: the stream continues where it stopped, with its history (as
//                       after a suspend that the hardware resumes).
//   rewind / forward    nothing: the filter does not step back; rewritten frames follow on the
//                       state that the frames written before them left.
// Blocks: one library call per instance for each period of the stream (counted from prepare), in
// order, on the application's samples. A transfer longer than a period is cut at the period
// boundaries, one that starts or ends inside a period gives a call for its part. So the silence
// rule (a block is silent only when all of it is) follows the period for any stream moved in
// whole periods, whatever ALSA hands over at once. A period that arrives in pieces (a client that
// commits other amounts than periods) is one call per piece, each judged alone: without latency
// the plugin cannot know the rest of a period when its first piece must be passed on. The filter's
// samples are the same either way; a silent piece of a period with sound advances the silence
// tail, so the hold ends (and the fade begins) up to a period early; on the 32-bit calls an idle
// instance passes a silent piece unchanged, as it does the pieces after a tail's end.
//
// A slave chain that leads back to a dcr PCM being opened is refused (-ELOOP) instead of
// recursing.
//
// The transfer callback allocates nothing, takes no lock and makes no system call.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "channels.h"
#include "dcr.h"
#include "route.h"
#include "samples.h"

namespace {

using dcr_host::Call;
using dcr_host::Channels;
using dcr_host::Path;
enum class Form { S16, S32, S24, Float };

struct Dcr {
  snd_pcm_extplug_t ext;
  Path path;
  Form form;
  Call call;
  int channels;
  Channels filter;
  // Interleaved samples in the library's form (int16_t on the 16-bit call, int32_t otherwise) for
  // one period, and the per-channel scratch channels.h needs for as many frames.
  void *work;
  void *scratch;
  size_t period;
  size_t phase;  // frames of the current period already processed since prepare
};

bool form_of(snd_pcm_format_t f, Form &form) {
  switch (f) {
    case SND_PCM_FORMAT_S16: form = Form::S16; return true;
    case SND_PCM_FORMAT_S32: form = Form::S32; return true;
    case SND_PCM_FORMAT_S24: form = Form::S24; return true;
    case SND_PCM_FORMAT_FLOAT: form = Form::Float; return true;
    default: return false;
  }
}

// The hosts' rule (route.h). false for path 16 on a format other than S16, which the format list
// keeps from being negotiated.
bool call_for(Path path, Form form, unsigned rate, Call &call) {
  dcr_host::Route r{Call::Pcm16, false};
  if (!dcr_host::choose_route(form == Form::S16 ? dcr_host::Samples::Pcm16 : dcr_host::Samples::Words, path, rate, &r))
    return false;
  call = r.call;
  return true;
}

// The client's samples into the library's words and back (samples.h).
int32_t word_of_float(float x) { return dcr_host::word_of_float(double(x)); }

// Where channel c's sample of frame `offset` lives, and the bytes between frames.
struct Lane {
  unsigned char *at;
  size_t step;
};
Lane lane(const snd_pcm_channel_area_t &a, snd_pcm_uframes_t offset) {
  return {static_cast<unsigned char *>(a.addr) + (a.first + size_t(offset) * a.step) / 8, a.step / 8};
}

// True when the areas are one interleaved buffer of `bytes`-byte samples, channel c at c * bytes,
// aligned for the library.
bool interleaved(const snd_pcm_channel_area_t *a, int channels, unsigned bytes) {
  if (reinterpret_cast<uintptr_t>(a[0].addr) % bytes != 0 || a[0].first % (bytes * 8) != 0) return false;
  for (int c = 0; c < channels; ++c) {
    if (a[c].addr != a[0].addr || a[c].first != a[0].first + unsigned(c) * bytes * 8 ||
        a[c].step != unsigned(channels) * bytes * 8 || a[c].first % 8 != 0)
      return false;
  }
  return true;
}

// Client samples into the work buffer in the library's form.
template <typename Client, typename Word, Word (*convert)(Client)>
void gather(Dcr &d, const snd_pcm_channel_area_t *areas, snd_pcm_uframes_t offset, size_t frames) {
  const int ch = d.channels;
  unsigned char *const work = static_cast<unsigned char *>(d.work);
  if (interleaved(areas, ch, sizeof(Client))) {  // one run over the samples
    const unsigned char *const from = lane(areas[0], offset).at;
    for (size_t i = 0; i < frames * size_t(ch); ++i) {
      Client s;
      memcpy(&s, from + i * sizeof s, sizeof s);
      const Word w = convert(s);
      memcpy(work + i * sizeof w, &w, sizeof w);
    }
    return;
  }
  for (int c = 0; c < ch; ++c) {
    const Lane l = lane(areas[c], offset);
    for (size_t f = 0; f < frames; ++f) {
      Client s;
      memcpy(&s, l.at + f * l.step, sizeof s);
      const Word w = convert(s);
      memcpy(work + (f * size_t(ch) + size_t(c)) * sizeof(Word), &w, sizeof w);
    }
  }
}

template <typename Word, typename Client, Client (*convert)(Word)>
void scatter(Dcr &d, const snd_pcm_channel_area_t *areas, snd_pcm_uframes_t offset, size_t frames) {
  const int ch = d.channels;
  const unsigned char *const work = static_cast<const unsigned char *>(d.work);
  if (interleaved(areas, ch, sizeof(Client))) {
    unsigned char *const to = lane(areas[0], offset).at;
    for (size_t i = 0; i < frames * size_t(ch); ++i) {
      Word w;
      memcpy(&w, work + i * sizeof w, sizeof w);
      const Client s = convert(w);
      memcpy(to + i * sizeof s, &s, sizeof s);
    }
    return;
  }
  for (int c = 0; c < ch; ++c) {
    const Lane l = lane(areas[c], offset);
    for (size_t f = 0; f < frames; ++f) {
      Word w;
      memcpy(&w, work + (f * size_t(ch) + size_t(c)) * sizeof(Word), sizeof w);
      const Client s = convert(w);
      memcpy(l.at + f * l.step, &s, sizeof s);
    }
  }
}

template <typename T>
T same(T v) { return v; }

void gather_piece(Dcr &d, const snd_pcm_channel_area_t *src, snd_pcm_uframes_t off, size_t n) {
  switch (d.form) {
    case Form::S16:
      if (d.call == Call::Pcm16)
        gather<int16_t, int16_t, same<int16_t>>(d, src, off, n);
      else
        gather<int16_t, int32_t, dcr_host::word_of_pcm16>(d, src, off, n);
      break;
    case Form::S32: gather<int32_t, int32_t, same<int32_t>>(d, src, off, n); break;
    case Form::S24: gather<int32_t, int32_t, dcr_host::word_of_s24_in_32>(d, src, off, n); break;
    case Form::Float: gather<float, int32_t, word_of_float>(d, src, off, n); break;
  }
}

void scatter_piece(Dcr &d, const snd_pcm_channel_area_t *dst, snd_pcm_uframes_t off, size_t n) {
  switch (d.form) {
    case Form::S16:
      if (d.call == Call::Pcm16)
        scatter<int16_t, int16_t, same<int16_t>>(d, dst, off, n);
      else
        scatter<int32_t, int16_t, dcr_host::pcm16_of_word>(d, dst, off, n);
      break;
    case Form::S32: scatter<int32_t, int32_t, same<int32_t>>(d, dst, off, n); break;
    case Form::S24: scatter<int32_t, int32_t, dcr_host::s24_in_32_of_word>(d, dst, off, n); break;
    case Form::Float: scatter<int32_t, float, dcr_host::float_of_word>(d, dst, off, n); break;
  }
}

snd_pcm_sframes_t dcr_transfer(snd_pcm_extplug_t *ext, const snd_pcm_channel_area_t *dst,
                               snd_pcm_uframes_t dstOffset, const snd_pcm_channel_area_t *src,
                               snd_pcm_uframes_t srcOffset, snd_pcm_uframes_t size) {
  Dcr &d = *static_cast<Dcr *>(ext->private_data);
  if (d.work == nullptr) return -EBADFD;
  // The client's own samples go to the library unconverted when both sides are plain interleaved
  // buffers of them; otherwise through the work buffer.
  const bool direct = (d.form == Form::S32 || (d.form == Form::S16 && d.call == Call::Pcm16)) &&
                      interleaved(src, d.channels, d.form == Form::S16 ? 2 : 4) &&
                      interleaved(dst, d.channels, d.form == Form::S16 ? 2 : 4);
  // One library call per period of the stream, or per part of one where a transfer starts or ends
  // inside it: ALSA moves more than a period at once at times (the first transfer of an mmap
  // capture takes what the device holds, a whole buffer where it is full), and the silence rule
  // is then still judged per period, as a stream moved period by period has it.
  for (snd_pcm_uframes_t done = 0; done < size;) {
    size_t n = d.period - d.phase;
    if (n > size - done) n = size_t(size - done);
    bool ok;
    if (direct) {
      ok = d.filter.process(d.call, lane(src[0], srcOffset + done).at, lane(dst[0], dstOffset + done).at, n,
                            d.scratch);
    } else {
      gather_piece(d, src, srcOffset + done, n);
      ok = d.filter.process(d.call, d.work, d.work, n, d.scratch);
      scatter_piece(d, dst, dstOffset + done, n);
    }
    if (!ok) return -EIO;
    done += n;
    d.phase = (d.phase + n) % d.period;
  }
  return snd_pcm_sframes_t(size);
}

void release_buffers(Dcr &d) {
  free(d.work);
  free(d.scratch);
  d.work = nullptr;
  d.scratch = nullptr;
  d.period = 0;
}

int dcr_hw_params(snd_pcm_extplug_t *ext, snd_pcm_hw_params_t *params) {
  Dcr &d = *static_cast<Dcr *>(ext->private_data);
  if (ext->slave_format != ext->format || ext->slave_channels != ext->channels) {
    SNDERR("dcr: the slave runs %s with %u channels where the client has %s with %u; the plugin "
           "passes the client's format and channels through unchanged",
           snd_pcm_format_name(ext->slave_format), ext->slave_channels, snd_pcm_format_name(ext->format),
           ext->channels);
    return -EINVAL;
  }
  Form form;
  if (!form_of(ext->format, form) || ext->channels < 1 || ext->channels > unsigned(dcr_host::kMaxChannels)) {
    SNDERR("dcr: %s with %u channels is not a format the plugin takes", snd_pcm_format_name(ext->format),
           ext->channels);
    return -EINVAL;
  }
  snd_pcm_uframes_t period = 0;
  int dir = 0;
  const int err = snd_pcm_hw_params_get_period_size(params, &period, &dir);
  if (err < 0) return err;
  const int channels = int(ext->channels);
  Call call;
  if (!call_for(d.path, form, ext->rate, call)) {
    SNDERR("dcr: path %s takes S16 only, not %s", dcr_host::path_name(d.path), snd_pcm_format_name(ext->format));
    return -EINVAL;
  }
  const size_t wordBytes = call == Call::Pcm16 ? 2 : 4;
  // At most one library call's worth of bytes per piece.
  size_t frames = period;
  if (frames > DCR_MAX_BLOCK_BYTES / (wordBytes * size_t(channels))) frames = DCR_MAX_BLOCK_BYTES / (wordBytes * size_t(channels));
  if (frames == 0) return -EINVAL;
  release_buffers(d);
  d.work = malloc(frames * size_t(channels) * wordBytes);
  const size_t scratchBytes = Channels::scratch_bytes(channels, frames, call);
  d.scratch = scratchBytes > 0 ? malloc(scratchBytes) : nullptr;
  if (d.work == nullptr || (scratchBytes > 0 && d.scratch == nullptr)) {
    release_buffers(d);
    return -ENOMEM;
  }
  d.period = frames;
  d.phase = 0;
  d.form = form;
  d.call = call;
  d.channels = channels;
  // Opened here and again at every prepare.
  if (!d.filter.open(channels, ext->rate)) {
    release_buffers(d);
    return -EINVAL;
  }
  return 0;
}

int dcr_hw_free(snd_pcm_extplug_t *ext) {
  release_buffers(*static_cast<Dcr *>(ext->private_data));
  return 0;
}

int dcr_init(snd_pcm_extplug_t *ext) {
  Dcr &d = *static_cast<Dcr *>(ext->private_data);
  if (d.work == nullptr) return -EBADFD;
  d.phase = 0;
  return d.filter.open(d.channels, ext->rate) ? 0 : -EINVAL;
}

int dcr_close(snd_pcm_extplug_t *ext) {
  Dcr *d = static_cast<Dcr *>(ext->private_data);
  release_buffers(*d);
  d->~Dcr();
  free(d);
  return 0;
}

const snd_pcm_extplug_callback_t kCallbacks = {
    dcr_transfer, dcr_close, dcr_hw_params, dcr_hw_free, nullptr, dcr_init, nullptr, nullptr, nullptr,
};

// dcr PCMs being opened on this thread, one inside another's slave, and how many are allowed.
thread_local int g_nesting = 0;
constexpr int kMaxNesting = 32;

// The `path` value, written quoted or not: `path 16` arrives as an integer.
int parse_path(snd_config_t *n, Path &path) {
  char *s = nullptr;
  if (snd_config_get_ascii(n, &s) < 0) {
    SNDERR("dcr: path must be %s", dcr_host::kPathChoices);
    return -EINVAL;
  }
  int err = 0;
  if (!dcr_host::parse_path(s, &path)) {
    SNDERR("dcr: path must be %s, not '%s'", dcr_host::kPathChoices, s);
    err = -EINVAL;
  }
  free(s);
  return err;
}

}  // namespace

// The two names ALSA looks up in the module, its only exports.
#pragma GCC visibility push(default)
extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(dcr) {
  (void)root;
  snd_config_t *slave = nullptr;
  Path path = Path::Auto;
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t *n = snd_config_iterator_entry(i);
    const char *id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) continue;
    if (strcmp(id, "slave") == 0) {
      slave = n;
    } else if (strcmp(id, "path") == 0) {
      const int err = parse_path(n, path);
      if (err < 0) return err;
    } else {
      SNDERR("dcr: unknown key '%s' (the keys are slave and path)", id);
      return -EINVAL;
    }
  }
  if (slave == nullptr) {
    SNDERR("dcr: no slave: slave.pcm names the PCM to pass the filtered stream to or from");
    return -EINVAL;
  }

  // The slave is opened inside snd_pcm_extplug_create, without the definition-level count that
  // ALSA's own plugins pass on to theirs, so a slave that leads back here (`pcm.x { type dcr
  // slave.pcm "x" }`, or a loop through other PCMs) would recurse until the stack overflows. Opens
  // nested deeper than any real chain are refused as a loop instead.
  if (g_nesting >= kMaxNesting) {
    SNDERR("dcr: %s: the slave leads back to a dcr PCM that is being opened (a loop of slaves)", name);
    return -ELOOP;
  }
  void *mem = calloc(1, sizeof(Dcr));
  if (mem == nullptr) return -ENOMEM;
  Dcr *d = new (mem) Dcr{};
  d->path = path;
  d->ext.version = SND_PCM_EXTPLUG_VERSION;
  d->ext.name = "dcr DC removal";
  d->ext.callback = &kCallbacks;
  d->ext.private_data = d;
  ++g_nesting;
  int err = snd_pcm_extplug_create(&d->ext, name, root, slave, stream, mode);
  --g_nesting;
  if (err < 0) {
    d->~Dcr();
    free(d);
    return err;
  }
  // Client formats by path and 1 to 8 channels, each kept linked to the slave's: what the client
  // is offered is what both the plugin and the slave take, so that a `plug` in front converts to
  // a slave of one fixed format and channel count (a codec of S32_LE stereo, a `multi` of 8)
  // instead of offering what the slave then refuses.
  static const unsigned kAll[] = {SND_PCM_FORMAT_S16, SND_PCM_FORMAT_S32, SND_PCM_FORMAT_S24, SND_PCM_FORMAT_FLOAT};
  static const unsigned kNarrow[] = {SND_PCM_FORMAT_S16};
  if (path == Path::Pcm16)
    err = snd_pcm_extplug_set_param_list(&d->ext, SND_PCM_EXTPLUG_HW_FORMAT, 1, kNarrow);
  else
    err = snd_pcm_extplug_set_param_list(&d->ext, SND_PCM_EXTPLUG_HW_FORMAT, 4, kAll);
  if (err >= 0)
    err = snd_pcm_extplug_set_param_minmax(&d->ext, SND_PCM_EXTPLUG_HW_CHANNELS, 1, unsigned(dcr_host::kMaxChannels));
  if (err >= 0) err = snd_pcm_extplug_set_param_link(&d->ext, SND_PCM_EXTPLUG_HW_FORMAT, 1);
  if (err >= 0) err = snd_pcm_extplug_set_param_link(&d->ext, SND_PCM_EXTPLUG_HW_CHANNELS, 1);
  if (err < 0) {
    snd_pcm_extplug_delete(&d->ext);  // calls dcr_close
    return err;
  }
  *pcmp = d->ext.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(dcr)

}  // extern "C"
#pragma GCC visibility pop
