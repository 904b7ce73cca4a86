// SPDX-License-Identifier: Apache-2.0
// The effect's parameters (dcr_effect.h): the path, read and written by name, and the call in use,
// read only. The parameter is one uint32_t; values are the characters of a name.
#include <errno.h>
#include <string.h>

#include "dcr_effect.h"
#include "effect.h"

namespace dcr_android {
namespace {

bool parameter_of(const unsigned char *param, uint32_t psize, uint32_t *id) {
  if (psize != sizeof(uint32_t)) return false;
  memcpy(id, param, sizeof *id);
  return true;
}

const char *call_name(const Effect &e) {
  if (!e.configured) return "none";
  switch (e.stream.route.call) {
    case dcr_host::Call::Pcm16: return "DCR_Process";
    case dcr_host::Call::FirstOrder32: return "DCR_Process_24";
    default: return "DCR_Process_24_High_Precision";
  }
}

}  // namespace

int32_t set_param(Effect &e, const unsigned char *param, uint32_t psize, const unsigned char *value,
                  uint32_t vsize, bool deferred) {
  uint32_t id;
  if (!parameter_of(param, psize, &id)) return -EINVAL;
  if (id == DCR_EFFECT_PARAM_CALL) return -EPERM;
  if (id != DCR_EFFECT_PARAM_PATH) return -EINVAL;
  // The name, with at most one terminating NUL.
  if (vsize > 0 && value[vsize - 1] == '\0') --vsize;
  char name[16];
  if (vsize >= sizeof name || memchr(value, '\0', vsize) != nullptr) return -EINVAL;
  memcpy(name, value, vsize);
  name[vsize] = '\0';
  dcr_host::Path path;
  if (!dcr_host::parse_path(name, &path)) return -EINVAL;
  if (deferred) {
    e.deferredPath = path;
    e.deferred = true;
    return 0;
  }
  return set_path(e, path);
}

const char *get_param(const Effect &e, const unsigned char *param, uint32_t psize) {
  uint32_t id;
  if (!parameter_of(param, psize, &id)) return nullptr;
  if (id == DCR_EFFECT_PARAM_PATH) return dcr_host::path_name(e.path);
  if (id == DCR_EFFECT_PARAM_CALL) return call_name(e);
  return nullptr;
}

}  // namespace dcr_android
