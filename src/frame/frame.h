// SPDX-License-Identifier: Apache-2.0
// The block shell shared by the three processing calls: check the instance, agree on the length,
// scan for silence, copy silent blocks through while idle, otherwise filter, report the counts and
// hand silent blocks of an active instance to the silence tail.
#ifndef DCR_FRAME_H
#define DCR_FRAME_H

#include <stdint.h>
#include <string.h>

#include "frame/scan.h"
#include "instance/state.h"
#include "tail/tail.h"

namespace dcr {

inline void apply_tail(DCR_State *st, int16_t *out, uint32_t frames) {
  apply_tail16(st, out, int32_t(frames));
}
inline void apply_tail(DCR_State *st, int32_t *out, uint32_t frames) {
  apply_tail32(st, out, int32_t(frames));
}

// Copies bytes that pass through unchanged; nothing to do when filtering in place.
inline void copy_through(const void *in, void *out, uint32_t bytes) {
  if (bytes != 0 && in != out) memcpy(out, in, bytes);
}

template <typename Kernel>
int32_t process_block(DCR_State *st, const typename Kernel::Sample *in, uint32_t *inBytes,
                      typename Kernel::Sample *out, uint32_t *outBytes) {
  using Sample = typename Kernel::Sample;
  if (inBytes == nullptr || outBytes == nullptr || st == nullptr) return 0;
  const uint32_t inAvail = *inBytes;
  const uint32_t outRoom = *outBytes;
  const int32_t channels = st->channels;
  if (channels != 1 && channels != 2) return 0;

  uint32_t n = inAvail < outRoom ? inAvail : outRoom;
  if (n > DCR_MAX_BLOCK_BYTES) n = DCR_MAX_BLOCK_BYTES;  // the result must fit in int32_t
  if (n != 0 && (in == nullptr || out == nullptr)) return 0;

  // Whole frames only; the bytes of a partial frame at the end pass through unchanged.
  const uint32_t frames = uint32_t(n / sizeof(Sample)) >> (channels - 1);
  const uint32_t samples = frames * uint32_t(channels);
  const uint32_t wholeBytes = samples * uint32_t(sizeof(Sample));

  *inBytes = inAvail - n;
  *outBytes = n;
  copy_through(reinterpret_cast<const unsigned char *>(in) + wholeBytes,
               reinterpret_cast<unsigned char *>(out) + wholeBytes, n - wholeBytes);

  // While idle, silence is copied as it is scanned; on sound the filter overwrites the copy.
  const bool idle = st->idle == 1;
  const bool silent = idle && in != out ? copy_if_silent(in, out, samples) : is_silent(in, samples);
  if (silent && idle) return int32_t(n);

  if (channels == 1) {
    Kernel::template run<1>(*st, in, out, frames);
  } else {
    Kernel::template run<2>(*st, in, out, frames);
  }

  if (!silent) {
    st->idle = 0;
  } else {
    apply_tail(st, out, frames);
  }
  return int32_t(n);
}

}  // namespace dcr

#endif  // DCR_FRAME_H
