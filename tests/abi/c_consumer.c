/* SPDX-License-Identifier: Apache-2.0 */
/* A C99 program on the public header alone, linked against the shared library: it must compile
 * with -std=c99 -pedantic and behave as the header says. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "dcr.h"

/* Returns 1 from the enclosing function, so the first failed check ends main with a nonzero exit
   status. */
#define CHECK(cond)                                                       \
  do {                                                                    \
    if (!(cond)) {                                                        \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                           \
    }                                                                     \
  } while (0)

int main(void) {
  /* The 64-bit member gives the byte array the 8-byte alignment that the record's int64_t fields
     need; C99 has no alignas. */
  union {
    uint64_t align;
    unsigned char bytes[DCR_INSTANCE_BYTES];
  } block;
  int32_t size = 0;
  int16_t in[8] = {20000, 20000, 20000, 20000, 0, 0, 0, 0}, out[8];
  uint32_t inBytes = sizeof in, outBytes = sizeof out;
  DCR_State *h;

  DCR_GetBufferSize(&size);
  CHECK(size == DCR_INSTANCE_BYTES);
  CHECK(DCR_Open(NULL, 1, 48000, 0) == NULL);
  h = DCR_Open(block.bytes, 1, 48000, 0);
  CHECK(h == (DCR_State *)(void *)block.bytes);
  CHECK(DCR_Process(h, in, &inBytes, out, &outBytes) == (int32_t)sizeof in);
  CHECK(inBytes == 0 && outBytes == sizeof in);
  /* Opening cleared the history, so only the b0 term contributes: 655336384 >> 15 = 19999. */
  CHECK(out[0] == 19999); /* (32766 * 20000 + 16384) >> 15 */
  CHECK(DC_Removal_Hold_Sample_Count_Table[2] == 480);
  CHECK(DC_Removal_Ramp_Sample_Count_Table[2] * DC_Removal_Gain_Step_Table[2] == -32768);
  /* Reconfiguring stores the channel count unchecked and still returns the handle; 3 channels are
     refused only when a block is processed. */
  CHECK(DCR_ReConfig(h, 3, 48000, 0) == h);
  /* The first call left inBytes at 0, so the counts are set again to offer a full block. */
  inBytes = outBytes = sizeof in;
  CHECK(DCR_Process(h, in, &inBytes, out, &outBytes) == 0);
  CHECK(inBytes == sizeof in);
  DCR_Close(h);
  dump_buf();
  puts("C consumer: ok");
  return 0;
}
