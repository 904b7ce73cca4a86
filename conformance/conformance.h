/* SPDX-License-Identifier: Apache-2.0 */
/*
 * dcr-conformance: the stream definitions shared by the table (streams.c) and the runner
 * (dcr_conformance.c). Plain C99; nothing here depends on how the library was built.
 */
#ifndef DCR_CONFORMANCE_H
#define DCR_CONFORMANCE_H

#include <stddef.h>
#include <stdint.h>

/* The processing call a phase drives. */
enum entry { P16, P24, PHP };

/* How a segment's samples are made. Values are given as 32-bit numbers and limited to the
 * sample type of the phase (16-bit for P16) when they are stored. */
enum segment_kind {
  ZERO,   /* digital silence */
  CONST,  /* every sample a */
  NOISE,  /* uniform in b - a .. b + a: sound of amplitude a around the offset b */
  BAND,   /* uniform in a .. b; with every > 0, sample i (counted over the segment, all channels)
             with i % every == every - 1 is c instead */
  SQUARE, /* c frames at a, then c frames at b, repeated */
  ALT,    /* alternately a - r and b + r', one frame each, r and r' uniform in 0 .. c */
  SWEEP,  /* alternately a and b + k * c, one frame each, k counting the pairs from 0 */
  RAILS,  /* each sample one of the type's extremes and their neighbours, or any value */
  LIT     /* the samples listed at lit, interleaved */
};

struct segment {
  enum segment_kind kind;
  uint32_t frames;
  int32_t a, b, c;
  uint32_t every;
  const int32_t *lit;
};

/* The size of one call: input bytes available and output room, in bytes or in whole frames of
 * the phase. out == SAME gives the output as much room as the input has. */
enum unit { BYTES, FRAMES };
#define SAME 0xFFFFFFFFu
struct call_size {
  uint32_t in, out;
  enum unit unit;
};

/* One run of calls on the instance: optionally a DCR_ReConfig first, then the phase's signal cut
 * into calls by cycling through `calls` until all of it has been consumed (or a whole cycle made
 * no progress, as when every call is refused). */
#define IN_PLACE 1u
struct phase {
  enum entry entry;
  int reconfig;
  int32_t channels; /* for the DCR_ReConfig */
  uint32_t rate;
  const struct segment *signal;
  size_t nsegments;
  const struct call_size *calls;
  size_t ncalls;
  unsigned flags;
};

enum stream_kind {
  AUDIO,    /* DCR_Open(channels, rate), then the phases */
  REFUSALS, /* the refusal cases on one entry point, each between two ordinary calls */
  TABLES    /* the exported tables, the size, and the calls that take or return no audio */
};

struct stream {
  enum stream_kind kind;
  const char *what;
  int32_t channels;
  uint32_t rate;
  const struct phase *phases;
  size_t nphases;
};

extern const struct stream kStreams[];
extern const size_t kStreamCount;

#endif /* DCR_CONFORMANCE_H */
