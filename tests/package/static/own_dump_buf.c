/* SPDX-License-Identifier: Apache-2.0 */
/* A program with a dump_buf of its own that uses the library: it must link with libdcr.a (the
 * archive's dump_buf is not taken) and its own function must be the one called. */
#include <stdint.h>
#include <stdio.h>

#include "dcr.h"

static int own_calls;
void dump_buf(void) { ++own_calls; }

int main(void) {
  static int64_t block[DCR_INSTANCE_BYTES / 8];
  int32_t size = 0;
  DCR_GetBufferSize(&size);
  DCR_State *h = DCR_Open(block, 1, 48000, 0);
  if (size != DCR_INSTANCE_BYTES || h == NULL) return 1;
  /* Two seconds of a small square on an offset of 1/8 of full scale, in 10 ms blocks: the
   * first-order filter leaves less than 1/256 of the offset. */
  int32_t buf[480];
  int32_t last = 0;
  for (int n = 0; n < 200; ++n) {
    for (int i = 0; i < 480; ++i) buf[i] = 0x10000000 + (i % 2 ? 0x10000 : -0x10000);
    uint32_t in = sizeof buf, out = sizeof buf;
    if (DCR_Process_24(h, buf, &in, buf, &out) != (int32_t)sizeof buf) return 2;
    last = buf[478];
  }
  DCR_Close(h);
  dump_buf();
  if (own_calls != 1) return 3;
  if (last > 0x100000 || last < -0x100000) {
    printf("offset left: %ld\n", (long)last);
    return 4;
  }
  return 0;
}
