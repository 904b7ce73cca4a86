// SPDX-License-Identifier: Apache-2.0
// The three exported processing calls: each is the shared block shell over its filter.
#include "filters/kernels.h"
#include "frame/frame.h"

extern "C" {

// On return *inBytes holds the bytes not consumed and *outBytes the bytes written, so both must be
// set again before the next call: 10 in with room for 6 leaves 4 and 6.
DCR_API int32_t DCR_Process(DCR_State *handle, const int16_t *in, uint32_t *inBytes, int16_t *out,
                            uint32_t *outBytes) {
  return dcr::process_block<dcr::TargetKernel<dcr::FirstOrder16>>(handle, in, inBytes, out, outBytes);
}

DCR_API int32_t DCR_Process_24(DCR_State *handle, const int32_t *in, uint32_t *inBytes,
                               int32_t *out, uint32_t *outBytes) {
  return dcr::process_block<dcr::TargetKernel<dcr::FirstOrder32>>(handle, in, inBytes, out, outBytes);
}

// Keeps its feedback in the same acc and x1 fields as DCR_Process_24 but at a different scale, so
// history left by one call is not valid for the other.
DCR_API int32_t DCR_Process_24_High_Precision(DCR_State *handle, const int32_t *in,
                                              uint32_t *inBytes, int32_t *out,
                                              uint32_t *outBytes) {
  return dcr::process_block<dcr::TargetKernel<dcr::SecondOrder32>>(handle, in, inBytes, out, outBytes);
}

}  // extern "C"
