// SPDX-License-Identifier: Apache-2.0
// The public header alone in a C++17 translation unit: extern "C" linkage, no C++-only constructs.
#include "dcr.h"

static_assert(DCR_INSTANCE_BYTES == 128, "instance size is part of the interface");
static_assert(DCR_INSTANCE_ALIGN == 8, "instance alignment is part of the interface");

int main() {
  int32_t (*process)(DCR_State *, const int16_t *, uint32_t *, int16_t *, uint32_t *) = DCR_Process;
  int32_t size = 0;
  DCR_GetBufferSize(&size);
  return process != nullptr && size == DCR_INSTANCE_BYTES ? 0 : 1;
}
