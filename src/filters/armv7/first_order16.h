// SPDX-License-Identifier: Apache-2.0
// The 16-bit first-order filter's ARMv7-A kernel (first_order16.S): the same block loop as
// FirstOrder16 for any coefficients and record, on a feedback chain of smlabb and ssat.
#ifndef DCR_FILTERS_ARM_FIRST_ORDER16_H
#define DCR_FILTERS_ARM_FIRST_ORDER16_H

#include <stdint.h>

#include "filters/first_order16.h"
#include "instance/state.h"

extern "C" {
void dcr_fo16_run_mono(DCR_State *st, const int16_t *in, int16_t *out, uint32_t frames);
void dcr_fo16_run_stereo(DCR_State *st, const int16_t *in, int16_t *out, uint32_t frames);
}

namespace dcr {

struct ArmFirstOrder16 {
  using Sample = int16_t;
  template <int Channels>
  static void run(DCR_State &st, const int16_t *in, int16_t *out, uint32_t frames) {
    static_assert(Channels == 1 || Channels == 2, "mono or stereo");
    if (Channels == 1) {
      dcr_fo16_run_mono(&st, in, out, frames);
    } else {
      dcr_fo16_run_stereo(&st, in, out, frames);
    }
  }
};

template <>
struct TargetOf<FirstOrder16> {
  using type = ArmFirstOrder16;
};

}  // namespace dcr

#endif  // DCR_FILTERS_ARM_FIRST_ORDER16_H
