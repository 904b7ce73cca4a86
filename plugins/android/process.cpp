// SPDX-License-Identifier: Apache-2.0
// process: one period of the stream through the library. The samples go to the library in its
// form (host/samples.h: 16-bit as they are or widened, 32-bit as they are, 8.24 shifted by 8,
// float through the one float conversion), one library call per instance for each
// `stream.period` frames (the period SET_CONFIG announced: a longer call is cut into periods, a
// shorter one is one call), mono and stereo on one instance, more channels on one mono instance
// each (host/channels.h). Output access WRITE overwrites the output, ACCUMULATE adds into it,
// saturating for the integer formats.
//
// On and off (commands.cpp): after DISABLE the filtered samples fade into the unfiltered ones
// over stream.fadeFrames = 2^fadeShift frames (the power of two nearest 10 ms: 512 at 44100 and
// 48000 Hz, 128 at 16000 Hz, 1024 at 96000 Hz), then the output is the input itself and the next
// call returns -ENODATA; ENABLE during the fade turns it back. The crossfade runs on the library's
// form: y = d + floor((w - d) * k / N) for the k-th of N steps (a shift: no division).
//
// Allocates nothing, takes no lock, makes no system call.
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "effect.h"
#include "samples.h"

namespace dcr_android {
namespace {

using dcr_host::Call;

// The samples' way to the library and back.
enum class Kind { Pcm16, Pcm16Widened, Pcm32, Q8_23, Float };

Kind kind_of(const Stream &s) {
  switch (s.format) {
    case AUDIO_FORMAT_PCM_16_BIT: return s.route.widened ? Kind::Pcm16Widened : Kind::Pcm16;
    case AUDIO_FORMAT_PCM_32_BIT: return Kind::Pcm32;
    case AUDIO_FORMAT_PCM_8_24_BIT: return Kind::Q8_23;
    default: return Kind::Float;
  }
}

size_t client_bytes(Kind k) { return k == Kind::Pcm16 || k == Kind::Pcm16Widened ? 2 : 4; }

int16_t add16(int16_t a, int16_t b) {
  const int32_t s = int32_t(a) + int32_t(b);
  return int16_t(s > INT16_MAX ? INT16_MAX : s < INT16_MIN ? INT16_MIN : s);
}
int32_t add32(int32_t a, int32_t b) {
  const int64_t s = int64_t(a) + int64_t(b);
  return int32_t(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}
float add(float a, float b) { return a + b; }
int16_t add(int16_t a, int16_t b) { return add16(a, b); }
int32_t add(int32_t a, int32_t b) { return add32(a, b); }

template <class T>
void put(T *out, size_t i, T v, bool accumulate) {
  out[i] = accumulate ? add(out[i], v) : v;
}

void to_words(Kind k, const void *in, void *work, size_t n) {
  switch (k) {
    case Kind::Pcm16: memcpy(work, in, n * 2); break;
    case Kind::Pcm32: memcpy(work, in, n * 4); break;
    case Kind::Pcm16Widened: {
      const int16_t *s = static_cast<const int16_t *>(in);
      int32_t *w = static_cast<int32_t *>(work);
      for (size_t i = 0; i < n; ++i) w[i] = dcr_host::word_of_pcm16(s[i]);
      break;
    }
    case Kind::Q8_23: {
      const int32_t *s = static_cast<const int32_t *>(in);
      int32_t *w = static_cast<int32_t *>(work);
      for (size_t i = 0; i < n; ++i) w[i] = dcr_host::word_of_q8_23(s[i]);
      break;
    }
    case Kind::Float: {
      const float *s = static_cast<const float *>(in);
      int32_t *w = static_cast<int32_t *>(work);
      for (size_t i = 0; i < n; ++i) w[i] = dcr_host::word_of_float(double(s[i]));
      break;
    }
  }
}

void from_words(Kind k, const void *work, void *out, size_t n, bool acc) {
  const int32_t *w = static_cast<const int32_t *>(work);
  switch (k) {
    case Kind::Pcm16: {
      const int16_t *s = static_cast<const int16_t *>(work);
      int16_t *o = static_cast<int16_t *>(out);
      if (!acc) {
        memcpy(o, s, n * 2);
      } else {
        for (size_t i = 0; i < n; ++i) o[i] = add16(o[i], s[i]);
      }
      break;
    }
    case Kind::Pcm32: {
      int32_t *o = static_cast<int32_t *>(out);
      if (!acc) {
        memcpy(o, w, n * 4);
      } else {
        for (size_t i = 0; i < n; ++i) o[i] = add32(o[i], w[i]);
      }
      break;
    }
    case Kind::Pcm16Widened: {
      int16_t *o = static_cast<int16_t *>(out);
      for (size_t i = 0; i < n; ++i) put(o, i, dcr_host::pcm16_of_word(w[i]), acc);
      break;
    }
    case Kind::Q8_23: {
      int32_t *o = static_cast<int32_t *>(out);
      for (size_t i = 0; i < n; ++i) put(o, i, dcr_host::q8_23_of_word(w[i]), acc);
      break;
    }
    case Kind::Float: {
      float *o = static_cast<float *>(out);
      for (size_t i = 0; i < n; ++i) put(o, i, dcr_host::float_of_word(w[i]), acc);
      break;
    }
  }
}

// The input itself into the output (after a fade-out).
void pass(Kind k, const void *in, void *out, size_t n, bool acc) {
  if (!acc) {
    if (in != out) memcpy(out, in, n * client_bytes(k));
    return;
  }
  switch (k) {
    case Kind::Pcm16:
    case Kind::Pcm16Widened: {
      const int16_t *s = static_cast<const int16_t *>(in);
      int16_t *o = static_cast<int16_t *>(out);
      for (size_t i = 0; i < n; ++i) o[i] = add16(o[i], s[i]);
      break;
    }
    case Kind::Float: {
      const float *s = static_cast<const float *>(in);
      float *o = static_cast<float *>(out);
      for (size_t i = 0; i < n; ++i) o[i] += s[i];
      break;
    }
    default: {
      const int32_t *s = static_cast<const int32_t *>(in);
      int32_t *o = static_cast<int32_t *>(out);
      for (size_t i = 0; i < n; ++i) o[i] = add32(o[i], s[i]);
      break;
    }
  }
}

template <class Word>
size_t crossfade(Effect &e, Word *wet, const Word *dry, size_t frames) {
  const size_t ch = size_t(e.stream.channels);
  const int shift = e.stream.fadeShift;
  for (size_t f = 0; f < frames; ++f) {
    if (e.enabled) {
      if (e.wet < e.stream.fadeFrames) ++e.wet;
    } else {
      if (e.wet <= 1) {  // the fade is over: from here on the input itself
        e.wet = 0;
        return f;
      }
      --e.wet;
    }
    const int64_t k = e.wet;
    for (size_t c = f * ch; c < (f + 1) * ch; ++c) {
      const int64_t d = dry[c];
      wet[c] = Word(d + (((int64_t(wet[c]) - d) * k) >> shift));  // arithmetic shift: floor
    }
  }
  return frames;
}

bool fading(const Effect &e) { return e.enabled ? e.wet < e.stream.fadeFrames : e.wet > 0; }

// `frames` (at most one period) frames from `in` to `out`; false if the library refused them.
bool piece(Effect &e, Kind kind, const unsigned char *in, unsigned char *out, size_t frames) {
  const Stream &s = e.stream;
  const size_t samples = frames * size_t(s.channels);
  if (!e.enabled && e.wet == 0) {
    pass(kind, in, out, samples, s.accumulate);
    return true;
  }
  const bool fade = fading(e);
  if (!fade && !s.accumulate && (kind == Kind::Pcm16 || kind == Kind::Pcm32))
    return e.filter.process(s.route.call, in, out, frames, e.scratch);  // the samples are the words
  const size_t wordBytes = dcr_host::sample_bytes(s.route.call);
  to_words(kind, in, e.work, samples);
  if (fade) memcpy(e.dry, e.work, samples * wordBytes);
  if (!e.filter.process(s.route.call, e.work, e.work, frames, e.scratch)) return false;
  size_t mixed = frames;
  if (fade) {
    mixed = wordBytes == 2 ? crossfade(e, static_cast<int16_t *>(e.work), static_cast<const int16_t *>(e.dry), frames)
                           : crossfade(e, static_cast<int32_t *>(e.work), static_cast<const int32_t *>(e.dry), frames);
  }
  from_words(kind, e.work, out, mixed * size_t(s.channels), s.accumulate);
  if (mixed < frames) {
    const size_t done = mixed * size_t(s.channels) * client_bytes(kind);
    pass(kind, in + done, out + done, (frames - mixed) * size_t(s.channels), s.accumulate);
  }
  return true;
}

}  // namespace

int32_t process(effect_handle_t self, audio_buffer_t *in, audio_buffer_t *out) {
  Effect *ep = effect_of(self);
  if (ep == nullptr || in == nullptr || out == nullptr) return -EINVAL;
  Effect &e = *ep;
  if (!e.enabled && e.wet == 0) return -ENODATA;
  if (!e.configured || in->frameCount != out->frameCount) return -EINVAL;
  if (in->frameCount == 0) return 0;
  if (in->raw == nullptr || out->raw == nullptr) return -EINVAL;
  const Kind kind = kind_of(e.stream);
  const size_t sampleBytes = client_bytes(kind);
  const size_t frameBytes = sampleBytes * size_t(e.stream.channels);
  const size_t frames = in->frameCount;
  if (frames > SIZE_MAX / (4 * kMaxChannels)) return -EINVAL;  // frames * frameBytes fits
  const uintptr_t a = reinterpret_cast<uintptr_t>(in->raw), b = reinterpret_cast<uintptr_t>(out->raw);
  const size_t bytes = frames * frameBytes;
  if (((a | b) & (sampleBytes - 1)) != 0) return -EINVAL;  // aligned to the sample (2 or 4 bytes)
  if (a != b && a < b + bytes && b < a + bytes) return -EINVAL;  // overlapping, but not in place
  const unsigned char *src = static_cast<const unsigned char *>(in->raw);
  unsigned char *dst = static_cast<unsigned char *>(out->raw);
  for (size_t done = 0; done < frames;) {
    const size_t n = frames - done < e.stream.period ? frames - done : e.stream.period;
    if (!piece(e, kind, src + done * frameBytes, dst + done * frameBytes, n)) return -EIO;
    done += n;
  }
  return 0;
}

}  // namespace dcr_android
