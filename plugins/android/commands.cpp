// SPDX-License-Identifier: Apache-2.0
// The effect's commands. cmdSize, pCmdData, replySize and pReplyData come from applications too,
// so each command takes exactly the data it is documented with: a size that does not fit, a NULL
// where data or a reply is needed, a psize/vsize that reaches past the command or a reply too
// small for its answer gets -EINVAL and touches nothing. The caller's buffers are read and
// written through memcpy (they need not be aligned) and a GET_PARAM reply may be its command.
//
// Commands with a status reply (INIT, SET_CONFIG, ENABLE, DISABLE, SET_PARAM, SET_PARAM_COMMIT,
// OFFLOAD) need room for it; SET_DEVICE, SET_INPUT_DEVICE and SET_AUDIO_MODE write a status
// where a reply of 4 bytes or more is given; the rest leave the reply alone.
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "effect.h"

namespace dcr_android {
namespace {

constexpr uint32_t kParamHeader = sizeof(effect_param_t);
constexpr uint64_t kMaxParamCommand = 65536;
constexpr uint32_t kMaxVolumes = 32;

uint64_t padded(uint32_t n) { return (uint64_t(n) + 3) / 4 * 4; }

bool status_room(const uint32_t *replySize, const void *reply) {
  return replySize != nullptr && reply != nullptr && *replySize >= sizeof(int32_t);
}

void write_status(uint32_t *replySize, void *reply, int32_t status) {
  memcpy(reply, &status, sizeof status);
  *replySize = sizeof status;
}

// A SET_PARAM or SET_PARAM_DEFERRED command: the header, then psize bytes of parameter padded to
// a multiple of 4, then vsize bytes of value, and nothing after them.
bool param_command(uint32_t cmdSize, const void *cmd, effect_param_t *header) {
  if (cmd == nullptr || cmdSize < kParamHeader || cmdSize > kMaxParamCommand) return false;
  memcpy(header, cmd, kParamHeader);
  return kParamHeader + padded(header->psize) + uint64_t(header->vsize) == cmdSize;
}

int32_t get_param_command(const Effect &e, uint32_t cmdSize, void *cmd, uint32_t *replySize, void *reply) {
  effect_param_t h;
  if (cmd == nullptr || cmdSize < kParamHeader || cmdSize > kMaxParamCommand || replySize == nullptr ||
      reply == nullptr)
    return -EINVAL;
  memcpy(&h, cmd, kParamHeader);
  // The parameter, and at most its padding.
  if (uint64_t(cmdSize) < kParamHeader + uint64_t(h.psize) || cmdSize > kParamHeader + padded(h.psize)) return -EINVAL;
  const unsigned char *param = static_cast<const unsigned char *>(cmd) + kParamHeader;
  const char *value = get_param(e, param, h.psize);
  const uint32_t vsize = value == nullptr ? 0 : uint32_t(strlen(value));
  const uint64_t need = kParamHeader + padded(h.psize) + vsize;
  if (*replySize < need) return -EINVAL;
  unsigned char *r = static_cast<unsigned char *>(reply);
  memmove(r + kParamHeader, param, h.psize);  // first: the reply may be the command
  memset(r + kParamHeader + h.psize, 0, size_t(padded(h.psize) - h.psize));
  if (vsize > 0) memcpy(r + kParamHeader + padded(h.psize), value, vsize);
  const effect_param_t out = {value == nullptr ? -EINVAL : 0, h.psize, vsize};
  memcpy(r, &out, kParamHeader);
  *replySize = uint32_t(need);
  return 0;
}

void enable(Effect &e) {
  if (e.enabled) return;
  // From off, the filter starts over: with its history cleared it passes its first sample
  // all but unchanged (by 6e-5 of it), so the output continues the unfiltered stream and the offset fades with the
  // filter. During a fade-out, the fade turns back from where it is, on the running filter.
  if (e.wet == 0) {
    restart(e);
    e.wet = e.stream.fadeFrames;
  }
  e.enabled = true;
}

void disable(Effect &e) {
  e.enabled = false;
  if (!e.configured) e.wet = 0;  // nothing to fade
}

}  // namespace

int32_t command(effect_handle_t self, uint32_t cmdCode, uint32_t cmdSize, void *pCmdData, uint32_t *replySize,
                void *pReplyData) {
  Effect *ep = effect_of(self);
  if (ep == nullptr) return -EINVAL;
  Effect &e = *ep;
  switch (cmdCode) {
    case EFFECT_CMD_INIT:
      if (cmdSize != 0 || !status_room(replySize, pReplyData)) return -EINVAL;
      e.enabled = false;
      e.wet = 0;
      restart(e);
      write_status(replySize, pReplyData, 0);
      return 0;

    case EFFECT_CMD_SET_CONFIG: {
      if (cmdSize != sizeof(effect_config_t) || pCmdData == nullptr || !status_room(replySize, pReplyData))
        return -EINVAL;
      effect_config_t c;
      memcpy(&c, pCmdData, sizeof c);
      const int32_t status = set_config(e, c);
      write_status(replySize, pReplyData, status);
      return status;
    }

    case EFFECT_CMD_GET_CONFIG:
      if (cmdSize != 0 || replySize == nullptr || pReplyData == nullptr || *replySize < sizeof(effect_config_t))
        return -EINVAL;
      memcpy(pReplyData, &e.config, sizeof e.config);
      *replySize = sizeof e.config;
      return 0;

    case EFFECT_CMD_RESET:
      if (cmdSize != 0) return -EINVAL;
      restart(e);
      return 0;

    case EFFECT_CMD_ENABLE:
    case EFFECT_CMD_DISABLE:
      if (cmdSize != 0 || !status_room(replySize, pReplyData)) return -EINVAL;
      if (cmdCode == EFFECT_CMD_ENABLE)
        enable(e);
      else
        disable(e);
      write_status(replySize, pReplyData, 0);
      return 0;

    case EFFECT_CMD_SET_PARAM:
    case EFFECT_CMD_SET_PARAM_DEFERRED: {
      effect_param_t h;
      if (!param_command(cmdSize, pCmdData, &h)) return -EINVAL;
      const bool deferred = cmdCode == EFFECT_CMD_SET_PARAM_DEFERRED;
      if (!deferred && !status_room(replySize, pReplyData)) return -EINVAL;
      const unsigned char *data = static_cast<const unsigned char *>(pCmdData) + kParamHeader;
      const int32_t status = set_param(e, data, h.psize, data + padded(h.psize), h.vsize, deferred);
      if (deferred) return status;  // no reply to carry it
      write_status(replySize, pReplyData, status);
      return 0;
    }

    case EFFECT_CMD_SET_PARAM_COMMIT: {
      if (cmdSize != 0 || !status_room(replySize, pReplyData)) return -EINVAL;
      const int32_t status = e.deferred ? set_path(e, e.deferredPath) : 0;
      e.deferred = false;
      write_status(replySize, pReplyData, status);
      return 0;
    }

    case EFFECT_CMD_GET_PARAM:
      return get_param_command(e, cmdSize, pCmdData, replySize, pReplyData);

    // Notifications the filter does not depend on: accepted, without effect.
    case EFFECT_CMD_SET_DEVICE:
    case EFFECT_CMD_SET_INPUT_DEVICE:
    case EFFECT_CMD_SET_AUDIO_MODE:
      if (cmdSize != sizeof(uint32_t) || pCmdData == nullptr) return -EINVAL;
      if (status_room(replySize, pReplyData)) write_status(replySize, pReplyData, 0);
      return 0;

    case EFFECT_CMD_SET_AUDIO_SOURCE:
      if (cmdSize != sizeof(uint32_t) || pCmdData == nullptr) return -EINVAL;
      return 0;

    case EFFECT_CMD_SET_VOLUME:
      // One 8.24 gain per channel; the effect controls no volume, so it returns none.
      if (cmdSize == 0 || cmdSize % sizeof(uint32_t) != 0 || cmdSize > kMaxVolumes * sizeof(uint32_t) ||
          pCmdData == nullptr)
        return -EINVAL;
      return 0;

    case EFFECT_CMD_OFFLOAD:
      if (cmdSize != sizeof(effect_offload_param_t) || pCmdData == nullptr || !status_room(replySize, pReplyData))
        return -EINVAL;
      write_status(replySize, pReplyData, 0);
      return 0;

    default:
      // No reverse stream (SET_CONFIG_REVERSE, GET_CONFIG_REVERSE), no features, no commands of
      // the effect's own.
      return -EINVAL;
  }
}

}  // namespace dcr_android
