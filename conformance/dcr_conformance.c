/* SPDX-License-Identifier: Apache-2.0 */
/*
 * dcr-conformance: runs the library over a fixed set of self-generated streams and compares a
 * hash of everything each call returns with the values the portable build gives on x86-64.
 *
 *   dcr-conformance                 run every stream; one line per stream that differs, then
 *                                   "N streams, M calls, K mismatches"; exit 0 when all match
 *   dcr-conformance --list          name the streams
 *   dcr-conformance --stream K -v   run stream K alone and print it call by call
 *   dcr-conformance --generate      print expected.h for this build (see conformance/generate)
 *
 * Input: every stream's samples come from xorshift32 (x ^= x << 13; x ^= x >> 17; x ^= x << 5),
 * seeded per phase with the FNV-1a hash of the stream's label, exclusive-or'd with 0x9E3779B9 times
 * the phase number (a zero seed becomes 1). A uniform value in lo..hi is lo + ((x * span) >> 32)
 * with span = hi - lo + 1, in 64-bit arithmetic.
 *
 * Hash: 32-bit FNV-1a (offset basis 2166136261, prime 16777619), one running value per stream.
 * After every processing call it takes, as little-endian 32-bit words, the result, *inBytes and
 * *outBytes after the call; then every byte of the output buffer, the room the call was given plus
 * 16 guard bytes (filled with 0xA5 before the call, so bytes the call must not write show); then,
 * when input and output are separate buffers, the input bytes the call was given (which it must
 * leave alone). Calls that take no audio add their results as 32-bit words. The value after each
 * call is what expected.h holds, so a report can name the first call that differs.
 *
 * Needs only libc and the library; builds with any C99 compiler:
 *   cc -std=c99 -O2 -I include conformance/dcr_conformance.c conformance/streams.c \
 *      -o dcr-conformance -L <dir> -ldcr
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "conformance.h"
#include "dcr.h"

struct expected_stream {
  const char *label;
  uint32_t calls;
  const uint32_t *hashes; /* the running hash after each call */
};
#include "expected.h"

#define GUARD_BYTES 16u
#define FILL 0xA5
#define MAX_LABEL 256

/* ---- the documented generator and hash ---------------------------------------------------- */

static uint32_t xorshift32(uint32_t *x) {
  *x ^= *x << 13;
  *x ^= *x >> 17;
  *x ^= *x << 5;
  return *x;
}

static int64_t uniform(uint32_t *rng, int64_t lo, int64_t hi) {
  const uint64_t span = (uint64_t)(hi - lo) + 1u; /* at most 2^32 */
  return lo + (int64_t)(((uint64_t)xorshift32(rng) * span) >> 32);
}

#define FNV_BASIS 2166136261u
#define FNV_PRIME 16777619u

static uint32_t fnv1a(uint32_t h, const void *data, size_t n) {
  const unsigned char *p = (const unsigned char *)data;
  size_t i;
  for (i = 0; i < n; ++i) {
    h ^= p[i];
    h *= FNV_PRIME;
  }
  return h;
}

static uint32_t fnv1a_word(uint32_t h, uint32_t v) {
  unsigned char b[4];
  b[0] = (unsigned char)v;
  b[1] = (unsigned char)(v >> 8);
  b[2] = (unsigned char)(v >> 16);
  b[3] = (unsigned char)(v >> 24);
  return fnv1a(h, b, 4);
}

/* ---- labels ------------------------------------------------------------------------------- */

static const char *entry_name(enum entry e) {
  switch (e) {
    case P16: return "DCR_Process";
    case P24: return "DCR_Process_24";
    case PHP: return "DCR_Process_24_High_Precision";
  }
  return "?";
}

/* "<entry points> <channels> <rate> Hz: <what>", the stream's identity in expected.h too. */
static void stream_label(const struct stream *s, char *out, size_t size) {
  char entries[128] = "";
  unsigned seen = 0;
  size_t i;
  char channels[32];
  if (s->kind == TABLES) {
    snprintf(out, size, "%s", s->what);
    return;
  }
  for (i = 0; i < s->nphases; ++i) {
    const unsigned bit = 1u << s->phases[i].entry;
    if (seen & bit) continue;
    if (seen) strcat(entries, "+");
    strcat(entries, entry_name(s->phases[i].entry));
    seen |= bit;
  }
  if (s->channels == 1) {
    strcpy(channels, "mono");
  } else if (s->channels == 2) {
    strcpy(channels, "stereo");
  } else {
    sprintf(channels, "%ld channels", (long)s->channels);
  }
  snprintf(out, size, "%s %s %lu Hz: %s", entries, channels, (unsigned long)s->rate, s->what);
}

/* ---- one stream's run --------------------------------------------------------------------- */

struct run {
  uint32_t hash;
  uint32_t calls;
  uint32_t *got; /* the hash after each call */
  size_t room;
  const uint32_t *want; /* NULL when expected.h has nothing for this stream */
  uint32_t nwant;
  uint32_t first_diff; /* 1-based; 0 while all calls so far match */
  int verbose;
};

static void *checked_malloc(size_t n) {
  void *p = malloc(n ? n : 1);
  if (p == NULL) {
    fprintf(stderr, "dcr-conformance: out of memory\n");
    exit(2);
  }
  return p;
}

/* Closes one call: keeps its hash, notes the first that differs, and prints it under -v. */
static int end_call(struct run *r) {
  const uint32_t index = r->calls++;
  int differs;
  if (r->calls > r->room) {
    r->room = r->room ? 2 * r->room : 256;
    r->got = (uint32_t *)realloc(r->got, r->room * sizeof(uint32_t));
    if (r->got == NULL) {
      fprintf(stderr, "dcr-conformance: out of memory\n");
      exit(2);
    }
  }
  r->got[index] = r->hash;
  differs = r->want == NULL || index >= r->nwant || r->want[index] != r->hash;
  if (differs && r->first_diff == 0) r->first_diff = index + 1;
  if (r->verbose) {
    printf("  hash %08lx", (unsigned long)r->hash);
    if (r->want != NULL && index < r->nwant) {
      printf("  expected %08lx%s\n", (unsigned long)r->want[index], differs ? "  DIFFERS" : "");
    } else {
      printf("  expected nothing  DIFFERS\n");
    }
  }
  return differs;
}

static void begin_call(const struct run *r, const char *what) {
  if (r->verbose) printf("call %lu  %s\n", (unsigned long)(r->calls + 1), what);
}

/* A call that takes no audio: its results as words. */
static void word_call(struct run *r, const char *what, const uint32_t *words, size_t n) {
  size_t i;
  begin_call(r, what);
  for (i = 0; i < n; ++i) {
    r->hash = fnv1a_word(r->hash, words[i]);
    if (r->verbose) printf("  %ld", (long)(int32_t)words[i]);
  }
  if (r->verbose && n) printf("\n");
  end_call(r);
}

static uint32_t handle_code(const void *result, const void *block) {
  return result == NULL ? 0u : result == block ? 1u : 2u;
}

static int32_t process(enum entry e, DCR_State *h, const void *in, uint32_t *inBytes, void *out,
                       uint32_t *outBytes) {
  switch (e) {
    case P16:
      return DCR_Process(h, (const int16_t *)in, inBytes, (int16_t *)out, outBytes);
    case P24:
      return DCR_Process_24(h, (const int32_t *)in, inBytes, (int32_t *)out, outBytes);
    case PHP:
      return DCR_Process_24_High_Precision(h, (const int32_t *)in, inBytes, (int32_t *)out,
                                           outBytes);
  }
  return 0;
}

static size_t sample_bytes(enum entry e) { return e == P16 ? 2u : 4u; }

/* Prints the first output samples of a call that differs, for a report. */
static void print_samples(enum entry e, const unsigned char *out, uint32_t bytes) {
  const size_t w = sample_bytes(e);
  size_t i;
  printf("  output:");
  for (i = 0; i < 8 && (i + 1) * w <= bytes; ++i) {
    if (w == 2) {
      int16_t v;
      memcpy(&v, out + 2 * i, 2);
      printf(" %d", v);
    } else {
      int32_t v;
      memcpy(&v, out + 4 * i, 4);
      printf(" %ld", (long)v);
    }
  }
  printf("%s\n", bytes > 8 * w ? " ..." : "");
}

/* One processing call on copies of `in`: a separate output buffer (or the input's own, in place)
 * of `room` bytes plus the guard, filled beforehand. NULL pointers by `nulls`. Returns the bytes
 * the call consumed, as it reported them. */
enum { NO_HANDLE = 1, NO_IN_BYTES = 2, NO_OUT_BYTES = 4, NO_IN = 8, NO_OUT = 16 };
static uint32_t call(struct run *r, enum entry e, DCR_State *h, const unsigned char *in,
                     uint32_t inBytes, uint32_t room, int inPlace, unsigned nulls) {
  const size_t size = (size_t)(inBytes > room ? inBytes : room) + GUARD_BYTES;
  unsigned char *inBuf = (unsigned char *)checked_malloc(size);
  unsigned char *outBuf = inPlace ? inBuf : (unsigned char *)checked_malloc(size);
  uint32_t ib = inBytes, ob = room;
  int32_t result;
  memset(inBuf, FILL, size);
  if (!inPlace) memset(outBuf, FILL, size);
  memcpy(inBuf, in, inBytes);
  if (r->verbose) {
    printf("call %lu  %s  in %lu out %lu%s", (unsigned long)(r->calls + 1), entry_name(e),
           (unsigned long)inBytes, (unsigned long)room, inPlace ? " in place" : "");
    if (nulls) {
      printf("  NULL:%s%s%s%s%s", nulls & NO_HANDLE ? " handle" : "",
             nulls & NO_IN_BYTES ? " inBytes" : "", nulls & NO_OUT_BYTES ? " outBytes" : "",
             nulls & NO_IN ? " in" : "", nulls & NO_OUT ? " out" : "");
    }
  }
  result = process(e, (nulls & NO_HANDLE) ? NULL : h, (nulls & NO_IN) ? NULL : inBuf,
                   (nulls & NO_IN_BYTES) ? NULL : &ib, (nulls & NO_OUT) ? NULL : outBuf,
                   (nulls & NO_OUT_BYTES) ? NULL : &ob);
  if (r->verbose) {
    printf("  ->  %ld, in %lu out %lu\n", (long)result, (unsigned long)ib, (unsigned long)ob);
  }
  r->hash = fnv1a_word(r->hash, (uint32_t)result);
  r->hash = fnv1a_word(r->hash, ib);
  r->hash = fnv1a_word(r->hash, ob);
  r->hash = fnv1a(r->hash, outBuf, (size_t)room + GUARD_BYTES);
  if (!inPlace) r->hash = fnv1a(r->hash, inBuf, inBytes);
  end_call(r);
  if (r->verbose) print_samples(e, outBuf, ob < room ? ob : room);
  if (!inPlace) free(outBuf);
  free(inBuf);
  return ib <= inBytes ? inBytes - ib : 0u;
}

/* ---- signals ------------------------------------------------------------------------------ */

static int32_t sample_value(const struct segment *g, enum entry e, uint32_t frame, uint32_t i,
                            uint32_t *rng) {
  const int64_t lo = e == P16 ? -32768 : -2147483647 - 1;
  const int64_t hi = e == P16 ? 32767 : 2147483647;
  int64_t v = 0;
  switch (g->kind) {
    case ZERO: v = 0; break;
    case CONST: v = g->a; break;
    case NOISE: v = (int64_t)g->b + uniform(rng, -(int64_t)g->a, g->a); break;
    case BAND:
      v = g->every && i % g->every == g->every - 1 ? g->c : uniform(rng, g->a, g->b);
      break;
    case SQUARE: v = (frame / (uint32_t)(g->c > 0 ? g->c : 1)) % 2 == 0 ? g->a : g->b; break;
    case ALT:
      v = frame % 2 == 0 ? (int64_t)g->a - uniform(rng, 0, g->c)
                         : (int64_t)g->b + uniform(rng, 0, g->c);
      break;
    case SWEEP: v = frame % 2 == 0 ? g->a : (int64_t)g->b + (int64_t)(frame / 2) * g->c; break;
    case RAILS: {
      const uint32_t pick = xorshift32(rng) % 8u;
      const int64_t picks[7] = {lo, lo + 1, -1, 0, 1, hi - 1, hi};
      v = pick < 7 ? picks[pick] : uniform(rng, lo, hi);
      break;
    }
    case LIT: v = g->lit[i]; break;
  }
  return (int32_t)(v < lo ? lo : v > hi ? hi : v);
}

/* The phase's signal as the bytes of its sample type, native order. */
static unsigned char *make_signal(const struct phase *p, uint32_t channels, uint32_t seed,
                                  size_t *bytes) {
  const size_t w = sample_bytes(p->entry);
  size_t frames = 0, at = 0, k;
  unsigned char *buf;
  uint32_t rng = seed ? seed : 1u;
  for (k = 0; k < p->nsegments; ++k) frames += p->signal[k].frames;
  *bytes = frames * channels * w;
  buf = (unsigned char *)checked_malloc(*bytes);
  for (k = 0; k < p->nsegments; ++k) {
    const struct segment *g = &p->signal[k];
    uint32_t i;
    for (i = 0; i < g->frames * channels; ++i, at += w) {
      const int32_t v = sample_value(g, p->entry, i / channels, i, &rng);
      if (w == 2) {
        const int16_t s = (int16_t)v;
        memcpy(buf + at, &s, 2);
      } else {
        memcpy(buf + at, &v, 4);
      }
    }
  }
  return buf;
}

static uint32_t phase_seed(const char *label, size_t phase) {
  return fnv1a(FNV_BASIS, label, strlen(label)) ^ (uint32_t)(0x9E3779B9u * (uint32_t)phase);
}

/* The phase's signal cut into calls by its cycle of call sizes. */
static void run_phase(struct run *r, DCR_State *h, int32_t channels, const struct phase *p,
                      uint32_t seed) {
  const uint32_t gen = channels == 2 ? 2u : 1u; /* refused counts still get a mono signal */
  const uint32_t frame = gen * (uint32_t)sample_bytes(p->entry);
  size_t bytes, pos = 0, k = 0, stalled = 0;
  unsigned char *signal = make_signal(p, gen, seed, &bytes);
  while (pos < bytes && stalled < p->ncalls) {
    const struct call_size *c = &p->calls[k++ % p->ncalls];
    const uint32_t unit = c->unit == FRAMES ? frame : 1u;
    const size_t left = bytes - pos;
    const uint32_t want = (uint64_t)c->in * unit < left ? c->in * unit : (uint32_t)left;
    const uint32_t room = c->out == SAME ? want : c->out * unit;
    const uint32_t used = call(r, p->entry, h, signal + pos, want, room, p->flags & IN_PLACE, 0);
    pos += used;
    stalled = used ? 0 : stalled + 1;
  }
  free(signal);
}

static void run_audio(struct run *r, const struct stream *s, const char *label, void *block) {
  DCR_State *h = DCR_Open(block, s->channels, s->rate, (int32_t)phase_seed(label, 0));
  int32_t channels = s->channels;
  size_t i;
  {
    const uint32_t code = handle_code(h, block);
    word_call(r, "DCR_Open", &code, 1);
  }
  for (i = 0; i < s->nphases; ++i) {
    const struct phase *p = &s->phases[i];
    if (p->reconfig) {
      const uint32_t code =
          handle_code(DCR_ReConfig(h, p->channels, p->rate, (int32_t)i), block);
      char what[96];
      sprintf(what, "DCR_ReConfig(%ld channels, %lu Hz)", (long)p->channels,
              (unsigned long)p->rate);
      word_call(r, what, &code, 1);
      channels = p->channels;
    }
    run_phase(r, h, channels, p, phase_seed(label, i));
  }
  DCR_Close(h);
}

/* Each refusal case between two ordinary calls on the same block of sound: a refused call must
 * leave the counts, the output and the instance as they were. The last cases are not refusals:
 * zero-length calls are processed, NULL buffers and all. */
static const struct refusal {
  unsigned nulls;
  uint32_t in, room;
} kRefusals[] = {
    {NO_HANDLE, 64, 64},
    {NO_IN_BYTES, 64, 64},
    {NO_OUT_BYTES, 64, 64},
    {NO_IN_BYTES | NO_OUT_BYTES, 64, 64},
    {NO_IN, 64, 64},
    {NO_OUT, 64, 64},
    {NO_IN | NO_OUT, 64, 64},
    {NO_IN, 64, 2},
    {NO_OUT, 3, 64},
    {NO_HANDLE, 0, 0},
    {NO_HANDLE | NO_IN | NO_OUT, 0, 0},
    {NO_IN_BYTES, 0, 0},
    {0, 0, 0},
    {NO_IN, 0, 64},
    {NO_OUT, 64, 0},
    {NO_IN | NO_OUT, 0, 0},
};

static void run_refusals(struct run *r, const struct stream *s, const char *label, void *block) {
  const struct phase *p = &s->phases[0];
  DCR_State *h = DCR_Open(block, s->channels, s->rate, 0);
  size_t bytes, i;
  unsigned char *signal = make_signal(p, s->channels == 2 ? 2u : 1u, phase_seed(label, 0), &bytes);
  const uint32_t block_bytes = bytes < 64 ? (uint32_t)bytes : 64u;
  for (i = 0; i < sizeof(kRefusals) / sizeof(kRefusals[0]); ++i) {
    const struct refusal *c = &kRefusals[i];
    call(r, p->entry, h, signal, block_bytes, block_bytes, 0, 0);
    call(r, p->entry, h, signal, c->in, c->room, 0, c->nulls);
  }
  call(r, p->entry, h, signal, block_bytes, block_bytes, 0, 0);
  free(signal);
}

static void run_tables(struct run *r, void *block) {
  uint32_t w[DCR_RATE_ROWS];
  int32_t size = -1;
  size_t i;
  DCR_GetBufferSize(&size);
  w[0] = (uint32_t)size;
  word_call(r, "DCR_GetBufferSize", w, 1);
  DCR_GetBufferSize(NULL);
  word_call(r, "DCR_GetBufferSize(NULL)", w, 0);
  for (i = 0; i < DCR_RATE_ROWS; ++i) w[i] = (uint32_t)DC_Removal_Hold_Sample_Count_Table[i];
  word_call(r, "DC_Removal_Hold_Sample_Count_Table", w, DCR_RATE_ROWS);
  for (i = 0; i < DCR_RATE_ROWS; ++i) w[i] = (uint32_t)DC_Removal_Ramp_Sample_Count_Table[i];
  word_call(r, "DC_Removal_Ramp_Sample_Count_Table", w, DCR_RATE_ROWS);
  for (i = 0; i < DCR_RATE_ROWS; ++i) w[i] = (uint32_t)DC_Removal_Gain_Step_Table[i];
  word_call(r, "DC_Removal_Gain_Step_Table", w, DCR_RATE_ROWS);
  w[0] = DCR_INSTANCE_BYTES;
  w[1] = DCR_INSTANCE_ALIGN;
  w[2] = DCR_RATE_ROWS;
  w[3] = DCR_MAX_BLOCK_BYTES;
  w[4] = DCR_VERSION_MAJOR;
  word_call(r, "header constants", w, 5);
  w[0] = handle_code(DCR_Open(NULL, 1, 48000, 0), block);
  word_call(r, "DCR_Open(NULL)", w, 1);
  w[0] = handle_code(DCR_ReConfig(NULL, 2, 96000, 0), block);
  word_call(r, "DCR_ReConfig(NULL)", w, 1);
  w[0] = handle_code(DCR_Open(block, 2, 44100, 7), block);
  word_call(r, "DCR_Open", w, 1);
  w[0] = handle_code(DCR_ReConfig((DCR_State *)block, 1, 192000, -7), block);
  word_call(r, "DCR_ReConfig", w, 1);
  DCR_Close((DCR_State *)block);
  dump_buf();
  word_call(r, "DCR_Close, dump_buf", w, 0);
}

static const struct expected_stream *find_expected(const char *label) {
  size_t i;
  for (i = 0; kExpectedStreams[i].label != NULL; ++i) {
    if (strcmp(kExpectedStreams[i].label, label) == 0) return &kExpectedStreams[i];
  }
  return NULL;
}

/* Runs stream `index`; true when it matches. */
static int run_stream(size_t index, struct run *r, int verbose) {
  const struct stream *s = &kStreams[index];
  char label[MAX_LABEL];
  const struct expected_stream *e;
  uint64_t block[DCR_INSTANCE_BYTES / sizeof(uint64_t)];
  uint32_t rng;
  size_t i;
  stream_label(s, label, sizeof label);
  e = find_expected(label);
  r->hash = FNV_BASIS;
  r->calls = 0;
  r->first_diff = 0;
  r->verbose = verbose;
  r->want = e ? e->hashes : NULL;
  r->nwant = e ? e->calls : 0;
  /* The instance's block starts out as garbage: nothing may depend on what it held. */
  rng = phase_seed(label, 0) | 1u;
  for (i = 0; i < sizeof block / sizeof block[0]; ++i) {
    block[i] = ((uint64_t)xorshift32(&rng) << 32) | xorshift32(&rng);
  }
  if (verbose) printf("stream %lu: %s\n", (unsigned long)(index + 1), label);
  switch (s->kind) {
    case AUDIO: run_audio(r, s, label, block); break;
    case REFUSALS: run_refusals(r, s, label, block); break;
    case TABLES: run_tables(r, block); break;
  }
  if (r->first_diff == 0 && r->calls != r->nwant) r->first_diff = r->calls + 1;
  return r->first_diff == 0;
}

/* ---- the modes ---------------------------------------------------------------------------- */

static void report_mismatch(size_t index, const struct run *r) {
  char label[MAX_LABEL];
  stream_label(&kStreams[index], label, sizeof label);
  if (r->want == NULL) {
    printf("MISMATCH stream %lu: %s: no expected values for this stream\n",
           (unsigned long)(index + 1), label);
  } else {
    printf("MISMATCH stream %lu: %s: first differing call %lu of %lu (expected %lu calls)\n",
           (unsigned long)(index + 1), label, (unsigned long)r->first_diff,
           (unsigned long)r->calls, (unsigned long)r->nwant);
  }
}

/* Prints expected.h: one array of hashes per stream, named after the FNV-1a hash of its label,
 * then the table of streams. Each stream's rows depend on that stream alone, so a new stream
 * adds its own array and its own table row and leaves the other lines as they were. */
static int generate(void) {
  struct run r;
  size_t i, k;
  uint32_t j;
  uint32_t *keys = (uint32_t *)checked_malloc(kStreamCount * sizeof(uint32_t));
  uint32_t *counts = (uint32_t *)checked_malloc(kStreamCount * sizeof(uint32_t));
  memset(&r, 0, sizeof r);
  printf("/* SPDX-License-Identifier: Apache-2.0 */\n"
         "/* Generated by conformance/generate (dcr-conformance --generate on the portable\n"
         " * build, x86-64). Do not edit: regenerate. For each stream, the running hash after every\n"
         " * call, in an array named after the FNV-1a hash of the stream's label; then one row per\n"
         " * stream (label, calls, its array). */\n");
  for (i = 0; i < kStreamCount; ++i) {
    char label[MAX_LABEL];
    stream_label(&kStreams[i], label, sizeof label);
    keys[i] = fnv1a(FNV_BASIS, label, strlen(label));
    for (k = 0; k < i; ++k) {
      if (keys[k] == keys[i]) {
        fprintf(stderr, "dcr-conformance: streams %lu and %lu have labels of the same key 0x%08lx: "
                "make the labels differ\n", (unsigned long)(k + 1), (unsigned long)(i + 1),
                (unsigned long)keys[i]);
        return 2;
      }
    }
    run_stream(i, &r, 0);
    counts[i] = r.calls;
    printf("\n/* %s */\nstatic const uint32_t kCalls_%08lx[] = {\n", label, (unsigned long)keys[i]);
    for (j = 0; j < r.calls; ++j) {
      printf("%s0x%08lx,", j % 8 == 0 ? "    " : " ", (unsigned long)r.got[j]);
      if (j % 8 == 7 || j + 1 == r.calls) printf("\n");
    }
    if (r.calls == 0) printf("    0,\n");
    printf("};\n");
  }
  printf("\nstatic const struct expected_stream kExpectedStreams[] = {\n");
  for (i = 0; i < kStreamCount; ++i) {
    char label[MAX_LABEL];
    stream_label(&kStreams[i], label, sizeof label);
    printf("    {\"%s\", %lu, kCalls_%08lx},\n", label, (unsigned long)counts[i], (unsigned long)keys[i]);
  }
  printf("    {NULL, 0, NULL},\n};\n");
  free(keys);
  free(counts);
  free(r.got);
  return 0;
}

static int list(void) {
  size_t i;
  for (i = 0; i < kStreamCount; ++i) {
    char label[MAX_LABEL];
    stream_label(&kStreams[i], label, sizeof label);
    printf("%3lu  %s\n", (unsigned long)(i + 1), label);
  }
  return 0;
}

static int usage(void) {
  fprintf(stderr, "usage: dcr-conformance [--list | --stream K [-v] | --generate]\n");
  return 2;
}

int main(int argc, char **argv) {
  const uint32_t one = 1;
  long only = 0;
  int verbose = 0, i;
  struct run r;
  size_t k, mismatches = 0;
  unsigned long calls = 0;
  if (*(const unsigned char *)&one != 1) {
    fprintf(stderr, "dcr-conformance: the expected values are for little-endian targets\n");
    return 2;
  }
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--list") == 0) return list();
    if (strcmp(argv[i], "--generate") == 0) return generate();
    if (strcmp(argv[i], "-v") == 0) {
      verbose = 1;
    } else if (strcmp(argv[i], "--stream") == 0 && i + 1 < argc) {
      char *end;
      only = strtol(argv[++i], &end, 10);
      if (*end != '\0' || only < 1 || (unsigned long)only > kStreamCount) {
        fprintf(stderr, "dcr-conformance: no stream %s (there are %lu)\n", argv[i],
                (unsigned long)kStreamCount);
        return 2;
      }
    } else {
      return usage();
    }
  }
  memset(&r, 0, sizeof r);
  for (k = 0; k < kStreamCount; ++k) {
    if (only && k + 1 != (size_t)only) continue;
    if (!run_stream(k, &r, verbose)) {
      ++mismatches;
      report_mismatch(k, &r);
    }
    calls += r.calls;
  }
  printf("%lu streams, %lu calls, %lu mismatches\n", only ? 1ul : (unsigned long)kStreamCount,
         calls, (unsigned long)mismatches);
  free(r.got);
  return mismatches == 0 ? 0 : 1;
}
