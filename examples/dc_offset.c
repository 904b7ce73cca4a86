/* SPDX-License-Identifier: Apache-2.0 */
/* Filters two seconds of a generated 16-bit tone that sits on a DC offset, in 10 ms blocks, and
 * prints the DC (mean) of the input and of the output's last second. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "dcr.h"

enum { RATE = 48000, BLOCK = RATE / 100, SECONDS = 2, OFFSET = 3000, AMPLITUDE = 8000 };

int main(void) {
  int32_t size = 0;
  DCR_GetBufferSize(&size);
  void *block = malloc((size_t)size); /* malloc's alignment is what the instance needs */
  DCR_State *dcr = DCR_Open(block, 1, RATE, 0);
  if (dcr == NULL) return 1;

  static int16_t in[RATE * SECONDS], out[RATE * SECONDS];
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < RATE * SECONDS; ++i)
    in[i] = (int16_t)lrint(OFFSET + AMPLITUDE * sin(2.0 * pi * 440.0 * i / RATE));

  for (int i = 0; i < RATE * SECONDS; i += BLOCK) {
    uint32_t inBytes = BLOCK * sizeof(int16_t), outBytes = inBytes;
    if (DCR_Process(dcr, in + i, &inBytes, out + i, &outBytes) != BLOCK * (int)sizeof(int16_t))
      return 1;
  }
  DCR_Close(dcr);
  free(block);

  double dcIn = 0, dcOut = 0;
  for (int i = 0; i < RATE * SECONDS; ++i) dcIn += in[i];
  for (int i = RATE * (SECONDS - 1); i < RATE * SECONDS; ++i) dcOut += out[i];
  printf("16-bit mono, %d Hz, 440 Hz tone of amplitude %d on a DC offset of %d\n", RATE, AMPLITUDE,
         OFFSET);
  printf("DC before: %8.2f\n", dcIn / (RATE * SECONDS));
  printf("DC after:  %8.2f (mean of the last second)\n", dcOut / RATE);
  return 0;
}
