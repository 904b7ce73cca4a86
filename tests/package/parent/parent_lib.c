/* SPDX-License-Identifier: Apache-2.0 */
/* A library of the parent's that uses dcr, for the parent's own users. */
#include "dcr.h"

int parent_instance_bytes(void) {
  int32_t size = 0;
  DCR_GetBufferSize(&size);
  return (int)size;
}
