/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The reference the Python package is held against: the C interface driven directly.
 *
 *   dcr_py_driver PATH CHANNELS RATE FRAMES[,FRAMES...] < in.raw > out.raw
 *   dcr_py_driver --tables
 *
 * PATH is 16 (DCR_Process on int16 samples), first-order (DCR_Process_24) or high-precision
 * (DCR_Process_24_High_Precision), both on int32 words. Standard input, native byte order,
 * interleaved, is cut into consecutive blocks of the listed frame counts, taken in turn and
 * repeated; the last block takes what is left. Each block is one call. --tables prints the tail
 * tables, one row per line: hold, ramp, gain step.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dcr.h"

static void die(const char *message) {
  fprintf(stderr, "dcr_py_driver: %s\n", message);
  exit(2);
}

static unsigned char *read_all(size_t *size) {
  size_t capacity = 1 << 16;
  size_t used = 0;
  unsigned char *data = malloc(capacity);
  if (!data) die("out of memory");
  for (;;) {
    size_t got = fread(data + used, 1, capacity - used, stdin);
    used += got;
    if (used < capacity) break;
    capacity *= 2;
    unsigned char *grown = realloc(data, capacity);
    if (!grown) die("out of memory");
    data = grown;
  }
  if (ferror(stdin)) die("cannot read standard input");
  *size = used;
  return data;
}

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--tables") == 0) {
    for (int row = 0; row < DCR_RATE_ROWS; ++row)
      printf("%d %d %d\n", (int)DC_Removal_Hold_Sample_Count_Table[row],
             (int)DC_Removal_Ramp_Sample_Count_Table[row], (int)DC_Removal_Gain_Step_Table[row]);
    return 0;
  }
  if (argc != 5) die("usage: dcr_py_driver 16|first-order|high-precision CHANNELS RATE FRAMES[,FRAMES...]");
  const char *path = argv[1];
  int sampleBytes = strcmp(path, "16") == 0 ? 2 : 4;
  if (sampleBytes == 4 && strcmp(path, "first-order") != 0 && strcmp(path, "high-precision") != 0)
    die("unknown path");
  int32_t channels = (int32_t)strtol(argv[2], NULL, 10);
  uint32_t rate = (uint32_t)strtoul(argv[3], NULL, 10);

  long blocks[64];
  int blockCount = 0;
  for (char *s = argv[4]; *s && blockCount < 64;) {
    char *end;
    blocks[blockCount] = strtol(s, &end, 10);
    if (end == s || blocks[blockCount] < 1) die("block lengths are frame counts above 0");
    ++blockCount;
    s = *end == ',' ? end + 1 : end;
  }
  if (blockCount == 0) die("no block lengths");

  int32_t instanceBytes = 0;
  DCR_GetBufferSize(&instanceBytes);
  uint64_t *block = calloc(((size_t)instanceBytes + 7) / 8, 8);
  if (!block) die("out of memory");
  DCR_State *dcr = DCR_Open(block, channels, rate, 0);

  size_t size = 0;
  unsigned char *in = read_all(&size);
  unsigned char *out = malloc(size ? size : 1);
  if (!out) die("out of memory");
  size_t frameBytes = (size_t)sampleBytes * (size_t)channels;
  size_t at = 0;
  for (int next = 0; at < size; next = (next + 1) % blockCount) {
    size_t bytes = (size_t)blocks[next] * frameBytes;
    if (bytes > size - at) bytes = size - at;
    uint32_t inBytes = (uint32_t)bytes, outBytes = (uint32_t)bytes;
    int32_t done;
    if (sampleBytes == 2)
      done = DCR_Process(dcr, (const int16_t *)(in + at), &inBytes, (int16_t *)(out + at), &outBytes);
    else if (strcmp(path, "first-order") == 0)
      done = DCR_Process_24(dcr, (const int32_t *)(in + at), &inBytes, (int32_t *)(out + at), &outBytes);
    else
      done = DCR_Process_24_High_Precision(dcr, (const int32_t *)(in + at), &inBytes,
                                           (int32_t *)(out + at), &outBytes);
    if (done != (int32_t)bytes) die("the library refused a block");
    at += bytes;
  }
  if (fwrite(out, 1, size, stdout) != size) die("cannot write standard output");
  DCR_Close(dcr);
  free(in);
  free(out);
  free(block);
  return 0;
}
