// SPDX-License-Identifier: Apache-2.0
// libasound_module_pcm_dcrfixed.so: a test PCM that takes exactly one sample format and one
// channel count and passes the samples to its own slave unchanged, as a device with a fixed format
// does (a codec that takes S32_LE stereo only, a speech plugin that takes S16 mono, a `multi` of 8
// channels). ALSA's own `file` and `null` accept every format, so they cannot show whether a
// plugin in front of them negotiates: this one refuses everything else.
//
//   pcm.NAME { type dcrfixed  format S16_LE  channels 1  slave.pcm "..."  [infile "FILE"] }
//
// On capture with an infile, what it hands on is the infile's samples from the start, in order and
// each once (then zeros), whatever its slave gave; ALSA's `file` plugin reads its infile ahead and
// out of step with the frames it hands over.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Fixed {
  snd_pcm_extplug_t ext;
  unsigned char *in;  // the infile's bytes, or null
  size_t inBytes, at;
};

snd_pcm_sframes_t fixed_transfer(snd_pcm_extplug_t *ext, const snd_pcm_channel_area_t *dst,
                                 snd_pcm_uframes_t dstOffset, const snd_pcm_channel_area_t *src,
                                 snd_pcm_uframes_t srcOffset, snd_pcm_uframes_t size) {
  Fixed &f = *reinterpret_cast<Fixed *>(ext);
  if (f.in == nullptr || ext->stream != SND_PCM_STREAM_CAPTURE) {
    snd_pcm_areas_copy(dst, dstOffset, src, srcOffset, ext->channels, size, ext->format);
    return snd_pcm_sframes_t(size);
  }
  const size_t bytes = size_t(snd_pcm_format_physical_width(ext->format)) / 8;
  for (snd_pcm_uframes_t i = 0; i < size; ++i) {
    for (unsigned c = 0; c < ext->channels; ++c) {
      unsigned char *to = static_cast<unsigned char *>(dst[c].addr) + (dst[c].first + (dstOffset + i) * dst[c].step) / 8;
      if (f.at + bytes <= f.inBytes)
        memcpy(to, f.in + f.at, bytes);
      else
        memset(to, 0, bytes);
      f.at += bytes;
    }
  }
  return snd_pcm_sframes_t(size);
}

int fixed_init(snd_pcm_extplug_t *ext) {
  reinterpret_cast<Fixed *>(ext)->at = 0;
  return 0;
}

int fixed_close(snd_pcm_extplug_t *ext) {
  Fixed *f = reinterpret_cast<Fixed *>(ext);
  free(f->in);
  free(f);
  return 0;
}

// The whole of `name`, into malloc'd memory.
bool load(const char *name, unsigned char *&bytes, size_t &n) {
  FILE *fp = fopen(name, "rb");
  if (fp == nullptr) return false;
  bytes = nullptr;
  n = 0;
  unsigned char buf[65536];
  for (size_t got; (got = fread(buf, 1, sizeof buf, fp)) > 0;) {
    unsigned char *more = static_cast<unsigned char *>(realloc(bytes, n + got));
    if (more == nullptr) break;
    bytes = more;
    memcpy(bytes + n, buf, got);
    n += got;
  }
  fclose(fp);
  return true;
}

const snd_pcm_extplug_callback_t kCallbacks = {
    fixed_transfer, fixed_close, nullptr, nullptr, nullptr, fixed_init, nullptr, nullptr, nullptr,
};

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(dcrfixed) {
  snd_config_t *slave = nullptr;
  snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
  long channels = 0;
  const char *infile = nullptr;
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t *n = snd_config_iterator_entry(i);
    const char *id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) continue;
    if (strcmp(id, "slave") == 0) {
      slave = n;
    } else if (strcmp(id, "format") == 0) {
      const char *s;
      if (snd_config_get_string(n, &s) < 0) return -EINVAL;
      format = snd_pcm_format_value(s);
    } else if (strcmp(id, "infile") == 0) {
      if (snd_config_get_string(n, &infile) < 0) return -EINVAL;
    } else if (strcmp(id, "channels") == 0) {
      if (snd_config_get_integer(n, &channels) < 0) return -EINVAL;
    } else {
      SNDERR("dcrfixed: unknown key '%s'", id);
      return -EINVAL;
    }
  }
  if (slave == nullptr || format == SND_PCM_FORMAT_UNKNOWN || channels < 1) {
    SNDERR("dcrfixed: needs slave, format and channels");
    return -EINVAL;
  }
  Fixed *fixed = static_cast<Fixed *>(calloc(1, sizeof(Fixed)));
  if (fixed == nullptr) return -ENOMEM;
  if (infile != nullptr && !load(infile, fixed->in, fixed->inBytes)) {
    SNDERR("dcrfixed: cannot read %s", infile);
    free(fixed);
    return -ENOENT;
  }
  snd_pcm_extplug_t *ext = &fixed->ext;
  ext->version = SND_PCM_EXTPLUG_VERSION;
  ext->name = "dcr test: one fixed format";
  ext->callback = &kCallbacks;
  int err = snd_pcm_extplug_create(ext, name, root, slave, stream, mode);
  if (err < 0) {
    free(fixed->in);
    free(fixed);
    return err;
  }
  const unsigned f = unsigned(format), c = unsigned(channels);
  if ((err = snd_pcm_extplug_set_param_list(ext, SND_PCM_EXTPLUG_HW_FORMAT, 1, &f)) < 0 ||
      (err = snd_pcm_extplug_set_slave_param_list(ext, SND_PCM_EXTPLUG_HW_FORMAT, 1, &f)) < 0 ||
      (err = snd_pcm_extplug_set_param_minmax(ext, SND_PCM_EXTPLUG_HW_CHANNELS, c, c)) < 0 ||
      (err = snd_pcm_extplug_set_slave_param_minmax(ext, SND_PCM_EXTPLUG_HW_CHANNELS, c, c)) < 0) {
    snd_pcm_extplug_delete(ext);
    return err;
  }
  *pcmp = ext->pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(dcrfixed)

}  // extern "C"
#pragma GCC visibility pop
