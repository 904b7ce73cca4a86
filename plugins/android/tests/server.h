// SPDX-License-Identifier: Apache-2.0
// The test host: loads libdcr_effect.so as the platform's effects factory does (dlopen, AELI, its
// tag and major version) and drives an instance as the platform's audio server does, through the
// command codes and buffers of effect_api.h; plus the reference the tests hold it against, the
// library's own calls through host/'s conversions and runner.
#ifndef DCR_ANDROID_TESTS_SERVER_H
#define DCR_ANDROID_TESTS_SERVER_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "channels.h"
#include "dcr_effect.h"
#include "effect_api.h"
#include "route.h"
#include "samples.h"

namespace dcr_android_test {

inline const audio_effect_library_t *library() {
  static const audio_effect_library_t *lib = [] {
    void *dl = dlopen(DCR_EFFECT_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
      ADD_FAILURE() << "dlopen " << DCR_EFFECT_MODULE << ": " << dlerror();
      return static_cast<const audio_effect_library_t *>(nullptr);
    }
    return static_cast<const audio_effect_library_t *>(dlsym(dl, AUDIO_EFFECT_LIBRARY_INFO_SYM_AS_STR));
  }();
  return lib;
}

constexpr effect_uuid_t kInsert = DCR_EFFECT_INSERT_UUID_INIT;
constexpr effect_uuid_t kPreProcessing = DCR_EFFECT_PRE_PROCESSING_UUID_INIT;

inline size_t sample_bytes(uint8_t format) { return format == AUDIO_FORMAT_PCM_16_BIT ? 2 : 4; }

// One effect instance, driven as the audio server drives it.
class Server {
 public:
  explicit Server(const effect_uuid_t &uuid = kInsert, int32_t session = 0) {
    lib_ = library();
    if (lib_ != nullptr) {
      EXPECT_EQ(lib_->create_effect(&uuid, session, 1, &h_), 0);
    }
  }
  ~Server() {
    if (h_ != nullptr) {
      EXPECT_EQ(lib_->release_effect(h_), 0);
    }
  }
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  effect_handle_t handle() const { return h_; }
  bool ok() const { return h_ != nullptr; }

  int32_t command(uint32_t code, uint32_t size, void *data, uint32_t *replySize, void *reply) {
    return (*h_)->command(h_, code, size, data, replySize, reply);
  }
  // A command with a 4-byte status reply: the command's result, else the status it replied.
  int32_t status(uint32_t code, uint32_t size = 0, void *data = nullptr) {
    int32_t st = -12345;
    uint32_t rs = sizeof st;
    const int32_t r = command(code, size, data, &rs, &st);
    if (r != 0) return r;
    EXPECT_EQ(rs, sizeof st);
    return st;
  }

  static effect_config_t config(uint8_t format, uint32_t mask, uint32_t rate, size_t frames, void *in, void *out,
                                uint8_t access = EFFECT_BUFFER_ACCESS_WRITE) {
    effect_config_t c{};
    for (buffer_config_t *b : {&c.inputCfg, &c.outputCfg}) {
      b->samplingRate = rate;
      b->channels = mask;
      b->format = format;
      b->mask = EFFECT_CONFIG_ALL;
      b->buffer.frameCount = frames;
    }
    c.inputCfg.buffer.raw = in;
    c.outputCfg.buffer.raw = out;
    c.inputCfg.accessMode = EFFECT_BUFFER_ACCESS_READ;
    c.outputCfg.accessMode = access;
    return c;
  }
  int32_t set_config(effect_config_t c) { return status(EFFECT_CMD_SET_CONFIG, sizeof c, &c); }
  // As the server joins the effect to a chain: twice, first with the buffers still NULL.
  int32_t join(uint8_t format, uint32_t mask, uint32_t rate, size_t frames, void *in, void *out,
               uint8_t access = EFFECT_BUFFER_ACCESS_WRITE) {
    const int32_t first = set_config(config(format, mask, rate, frames, nullptr, nullptr, access));
    if (first != 0) return first;
    return set_config(config(format, mask, rate, frames, in, out, access));
  }

  int32_t set_param(uint32_t id, const std::string &value) {
    std::vector<unsigned char> cmd(sizeof(effect_param_t) + 4 + value.size());
    const effect_param_t h = {0, 4, uint32_t(value.size())};
    memcpy(cmd.data(), &h, sizeof h);
    memcpy(cmd.data() + sizeof h, &id, 4);
    memcpy(cmd.data() + sizeof h + 4, value.data(), value.size());
    return status(EFFECT_CMD_SET_PARAM, uint32_t(cmd.size()), cmd.data());
  }
  // The value's characters, or "error N".
  std::string get_param(uint32_t id) {
    unsigned char buf[sizeof(effect_param_t) + 4 + 64] = {};
    const effect_param_t h = {0, 4, 64};
    memcpy(buf, &h, sizeof h);
    memcpy(buf + sizeof h, &id, 4);
    uint32_t rs = sizeof buf;
    const int32_t r = command(EFFECT_CMD_GET_PARAM, sizeof h + 4, buf, &rs, buf);  // the reply in place
    if (r != 0) return "error " + std::to_string(r);
    effect_param_t got;
    memcpy(&got, buf, sizeof got);
    if (got.status != 0) return "error " + std::to_string(got.status);
    EXPECT_EQ(rs, sizeof got + 4 + got.vsize);
    return std::string(reinterpret_cast<const char *>(buf + sizeof got + 4), got.vsize);
  }

  int32_t process(void *in, void *out, size_t frames) {
    audio_buffer_t i{}, o{};
    i.frameCount = o.frameCount = frames;
    i.raw = in;
    o.raw = out;
    return (*h_)->process(h_, &i, &o);
  }

 private:
  const audio_effect_library_t *lib_ = nullptr;
  effect_handle_t h_ = nullptr;
};

// The library's calls on the same samples, one call per instance per block, through the same
// conversions: what the effect must give.
class Reference {
 public:
  Reference(uint8_t format, int channels, uint32_t rate, dcr_host::Path path) : format_(format), channels_(channels) {
    const dcr_host::Samples s = format == AUDIO_FORMAT_PCM_16_BIT ? dcr_host::Samples::Pcm16 : dcr_host::Samples::Words;
    ok_ = dcr_host::choose_route(s, path, rate, &route_) && filter_.open(channels, rate);
  }
  bool ok() const { return ok_; }
  dcr_host::Call call() const { return route_.call; }
  void restart(uint32_t rate) { filter_.open(channels_, rate); }

  // `frames` frames of client samples filtered into `out` (overwritten).
  void block(const void *in, void *out, size_t frames) {
    const size_t n = frames * size_t(channels_);
    words_.assign(n, 0);
    scratch_.assign(frames, 0);
    int16_t *w16 = reinterpret_cast<int16_t *>(words_.data());
    for (size_t i = 0; i < n; ++i) {
      switch (format_) {
        case AUDIO_FORMAT_PCM_16_BIT: {
          const int16_t s = static_cast<const int16_t *>(in)[i];
          if (route_.widened)
            words_[i] = dcr_host::word_of_pcm16(s);
          else
            w16[i] = s;
          break;
        }
        case AUDIO_FORMAT_PCM_32_BIT: words_[i] = static_cast<const int32_t *>(in)[i]; break;
        case AUDIO_FORMAT_PCM_8_24_BIT: words_[i] = dcr_host::word_of_q8_23(static_cast<const int32_t *>(in)[i]); break;
        default: words_[i] = dcr_host::word_of_float(double(static_cast<const float *>(in)[i])); break;
      }
    }
    EXPECT_TRUE(filter_.process(route_.call, words_.data(), words_.data(), frames, scratch_.data()));
    for (size_t i = 0; i < n; ++i) {
      switch (format_) {
        case AUDIO_FORMAT_PCM_16_BIT:
          static_cast<int16_t *>(out)[i] = route_.widened ? dcr_host::pcm16_of_word(words_[i]) : w16[i];
          break;
        case AUDIO_FORMAT_PCM_32_BIT: static_cast<int32_t *>(out)[i] = words_[i]; break;
        case AUDIO_FORMAT_PCM_8_24_BIT: static_cast<int32_t *>(out)[i] = dcr_host::q8_23_of_word(words_[i]); break;
        default: static_cast<float *>(out)[i] = dcr_host::float_of_word(words_[i]); break;
      }
    }
  }

 private:
  uint8_t format_;
  int channels_;
  dcr_host::Route route_{dcr_host::Call::FirstOrder32, false};
  dcr_host::Channels filter_;
  bool ok_ = false;
  std::vector<int32_t> words_;
  std::vector<int32_t> scratch_;
};

// Test audio in a format: per channel its own offset and tone, `sound` frames, then `silence`
// frames of digital silence, then `sound` frames again, louder (beyond full scale at its peaks,
// so that the conversions saturate).
inline std::vector<unsigned char> signal(uint8_t format, int channels, uint32_t rate, size_t sound, size_t silence) {
  const size_t frames = 2 * sound + silence;
  std::vector<unsigned char> bytes(frames * size_t(channels) * sample_bytes(format));
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      double x = 0;
      if (f < sound || f >= sound + silence) {
        const double loud = f < sound ? 0.4 : 0.9;
        x = (0.05 + 0.04 * c) + loud * sin(2 * M_PI * (220.0 + 110.0 * c) * double(f) / double(rate)) +
            0.001 * double(int((f * 2654435761u + unsigned(c) * 40503u) % 201) - 100) / 100.0;
      }
      const size_t i = f * size_t(channels) + size_t(c);
      switch (format) {
        case AUDIO_FORMAT_PCM_16_BIT: {
          const double v = fmax(-32768.0, fmin(32767.0, round(x * 32768.0)));
          const int16_t s = int16_t(v);
          memcpy(&bytes[i * 2], &s, 2);
          break;
        }
        case AUDIO_FORMAT_PCM_32_BIT: {
          const int32_t s = dcr_host::word_of_float(x);
          memcpy(&bytes[i * 4], &s, 4);
          break;
        }
        case AUDIO_FORMAT_PCM_8_24_BIT: {
          const int32_t s = int32_t(round(x * 8388608.0));  // Q8.23: beyond 1.0 fits
          memcpy(&bytes[i * 4], &s, 4);
          break;
        }
        default: {
          const float s = float(x);
          memcpy(&bytes[i * 4], &s, 4);
          break;
        }
      }
    }
  }
  return bytes;
}

}  // namespace dcr_android_test

#endif
