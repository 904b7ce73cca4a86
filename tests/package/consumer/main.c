/* SPDX-License-Identifier: Apache-2.0 */
/* A tiny program built outside the project against an installed dcr. */
#include <stdio.h>

#include "dcr.h"

int main(void) {
  union {
    double align;
    unsigned char bytes[DCR_INSTANCE_BYTES];
  } block;
  int32_t in[2] = {1 << 20, 1 << 20}, out[2];
  uint32_t inBytes = sizeof in, outBytes = sizeof out;
  DCR_State *h = DCR_Open(block.bytes, 1, 96000, 0);
  if (DCR_Process_24_High_Precision(h, in, &inBytes, out, &outBytes) != (int32_t)sizeof in) return 1;
  if (out[0] != 1048559 || out[1] != 1048525) return 1;
  puts("consumer: ok");
  return 0;
}
