// SPDX-License-Identifier: Apache-2.0
// libdcr_effect.so's face to the platform: AELI (the one exported name), the two descriptors, and
// creating and releasing instances.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "dcr_effect.h"
#include "effect.h"
#include "effect_api.h"

namespace dcr_android {
namespace {

int32_t get_descriptor(effect_handle_t self, effect_descriptor_t *descriptor);

const struct effect_interface_s kInterface = {process, command, get_descriptor, nullptr};

// About 0.1 MIPS units: a stereo stream at 48000 Hz costs well under 1.5 MCPS on every call;
// memory: the instance and its buffers for the default period in stereo, in KB.
constexpr uint16_t kCpuLoad = 15;
constexpr uint16_t kMemoryKb = uint16_t((sizeof(Effect) + 3 * kDefaultPeriod * 2 * 4 + 1023) / 1024);

const effect_descriptor_t kInsert = {
    DCR_EFFECT_TYPE_UUID_INIT,
    DCR_EFFECT_INSERT_UUID_INIT,
    EFFECT_CONTROL_API_VERSION,
    // First in the chain, so that the effects after it see no DC.
    EFFECT_FLAG_TYPE_INSERT | EFFECT_FLAG_INSERT_FIRST,
    kCpuLoad,
    kMemoryKb,
    "DC removal",
    "dcr",
};

const effect_descriptor_t kPreProcessing = {
    DCR_EFFECT_TYPE_UUID_INIT,
    DCR_EFFECT_PRE_PROCESSING_UUID_INIT,
    EFFECT_CONTROL_API_VERSION,
    EFFECT_FLAG_TYPE_PRE_PROC,
    kCpuLoad,
    kMemoryKb,
    "DC removal (capture)",
    "dcr",
};

const effect_descriptor_t *const kDescriptors[] = {&kInsert, &kPreProcessing};

bool same_uuid(const effect_uuid_t &a, const effect_uuid_t &b) {
  return a.timeLow == b.timeLow && a.timeMid == b.timeMid && a.timeHiAndVersion == b.timeHiAndVersion &&
         a.clockSeq == b.clockSeq && memcmp(a.node, b.node, sizeof a.node) == 0;
}

const effect_descriptor_t *find(const effect_uuid_t *uuid) {
  if (uuid == nullptr) return nullptr;
  effect_uuid_t u;
  memcpy(&u, uuid, sizeof u);  // the caller's pointer need not be aligned
  for (const effect_descriptor_t *d : kDescriptors)
    if (same_uuid(d->uuid, u)) return d;
  return nullptr;
}

int32_t get_descriptor(effect_handle_t self, effect_descriptor_t *descriptor) {
  const Effect *e = effect_of(self);
  if (e == nullptr || descriptor == nullptr) return -EINVAL;
  memcpy(descriptor, e->descriptor, sizeof *descriptor);
  return 0;
}

int32_t lib_create(const effect_uuid_t *uuid, int32_t sessionId, int32_t ioId, effect_handle_t *pHandle) {
  (void)sessionId;
  (void)ioId;
  if (uuid == nullptr || pHandle == nullptr) return -EINVAL;
  const effect_descriptor_t *d = find(uuid);
  if (d == nullptr) return -ENOENT;
  void *mem = calloc(1, sizeof(Effect));
  if (mem == nullptr) return -ENOMEM;
  Effect *e = new (mem) Effect{};
  e->itfe = &kInterface;
  e->descriptor = d;
  init_config(*e);  // allocates the buffers for the default configuration
  if (e->work == nullptr) {
    e->~Effect();
    free(mem);
    return -ENOMEM;
  }
  *pHandle = reinterpret_cast<effect_handle_t>(e);
  return 0;
}

int32_t lib_release(effect_handle_t handle) {
  Effect *e = effect_of(handle);
  if (e == nullptr) return -EINVAL;
  release_buffers(*e);
  e->itfe = nullptr;
  e->~Effect();
  free(e);
  return 0;
}

int32_t lib_get_descriptor(const effect_uuid_t *uuid, effect_descriptor_t *descriptor) {
  if (uuid == nullptr || descriptor == nullptr) return -EINVAL;
  const effect_descriptor_t *d = find(uuid);
  if (d == nullptr) return -ENOENT;
  memcpy(descriptor, d, sizeof *descriptor);
  return 0;
}

}  // namespace

Effect *effect_of(effect_handle_t self) {
  if (self == nullptr || *self != &kInterface) return nullptr;
  return reinterpret_cast<Effect *>(self);
}

}  // namespace dcr_android

extern "C" __attribute__((visibility("default"))) const audio_effect_library_t AELI = {
    AUDIO_EFFECT_LIBRARY_TAG,
    EFFECT_LIBRARY_API_VERSION,
    "dcr DC removal",
    "dcr",
    dcr_android::lib_create,
    dcr_android::lib_release,
    dcr_android::lib_get_descriptor,
};
