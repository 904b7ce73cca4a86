/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The conformance streams, one row each. A row opens an instance (channels, rate) and runs one or
 * more phases on it; a phase is a signal (segments, see conformance.h) cut into calls by a cycle
 * of call sizes. Rows are identified by their text, so keep each row's text unique; any change
 * here needs `conformance/generate` to refresh expected.h.
 */
#include "conformance.h"

/* Every row names only the fields it uses; C sets the rest to zero. Builds with -Wextra (whatever
 * the integrator's flags) must not take that for a mistake. */
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

#define N_OF(type, ...) (sizeof((const type[]){__VA_ARGS__}) / sizeof(type))
#define SIGNAL(...) \
  .signal = (const struct segment[]){__VA_ARGS__}, .nsegments = N_OF(struct segment, __VA_ARGS__)
#define CALLS(...) \
  .calls = (const struct call_size[]){__VA_ARGS__}, .ncalls = N_OF(struct call_size, __VA_ARGS__)
#define PHASES(...) \
  .phases = (const struct phase[]){__VA_ARGS__}, .nphases = N_OF(struct phase, __VA_ARGS__)

/* A row of one phase, and a row of several. */
#define STREAM(what, channels, rate, entry, flags, signal, calls) \
  {AUDIO, what, channels, rate, PHASES({entry, 0, 0, 0, signal, calls, flags})}
#define STREAMS(what, channels, rate, ...) {AUDIO, what, channels, rate, PHASES(__VA_ARGS__)}
/* A phase that keeps the configuration, and one that starts with DCR_ReConfig(channels, rate). */
#define RUN(entry, flags, signal, calls) {entry, 0, 0, 0, signal, calls, flags}
#define RECONFIG(channels, rate, entry, signal, calls) {entry, 1, channels, rate, signal, calls, 0}

/* 16-bit and 32-bit levels: sound of amplitude A around an offset D, and the extremes. */
#define A16 9000
#define D16 3000
#define A32 0x28000000
#define D32 0x09000000
#define MAX16 32767
#define MIN16 (-32768)
#define MAX32 2147483647
#define MIN32 (-2147483647 - 1)

/* Sound with an offset; a silence long enough for the whole tail (at most 3968 frames, at
 * 192000 Hz) and some idle blocks after it; sound again, which re-arms the tail from its start;
 * and silence again. `r` sets the lengths: 100 ms of sound, then 20 ms + 4000 frames of silence. */
#define TAIL_SIGNAL(r, a, d) \
  SIGNAL({NOISE, (r) / 10, a, d}, {ZERO, (r) / 50 + 4000}, {NOISE, (r) / 50, a, -(d)}, \
         {ZERO, (r) / 50 + 4000})
#define TAIL16(r) TAIL_SIGNAL(r, A16, D16)
#define TAIL32(r) TAIL_SIGNAL(r, A32, D32)
/* Calls of 10 ms of frames at r. */
#define BLOCKS_10MS(r) CALLS({(r) / 100, SAME, FRAMES})

/* Every rate with settings of its own, in mono and stereo, on the path that serves it, plus
 * fallback rates and both sides of the 48000 Hz boundary on every path. */
#define SOUND_AND_TAIL "sound, tail across blocks, idle, sound re-arms the tail"
#define RATE_PAIR(entry, tail, rate, basis, note) \
  STREAM(SOUND_AND_TAIL note, 1, rate, entry, 0, tail(basis), BLOCKS_10MS(basis)), \
  STREAM(SOUND_AND_TAIL note, 2, rate, entry, 0, tail(basis), BLOCKS_10MS(basis))
#define FIRST_ORDER_RATES(entry, tail) \
  RATE_PAIR(entry, tail, 11025, 11025, ""), \
  RATE_PAIR(entry, tail, 12000, 12000, ""), \
  RATE_PAIR(entry, tail, 16000, 16000, ""), \
  RATE_PAIR(entry, tail, 22050, 22050, ""), \
  RATE_PAIR(entry, tail, 24000, 24000, ""), \
  RATE_PAIR(entry, tail, 32000, 32000, ""), \
  RATE_PAIR(entry, tail, 44100, 44100, ""), \
  RATE_PAIR(entry, tail, 48000, 48000, " (boundary, first-order class)"), \
  RATE_PAIR(entry, tail, 48001, 48000, " (boundary, fallback row)"), \
  RATE_PAIR(entry, tail, 8000, 8000, " (fallback row)"), \
  RATE_PAIR(entry, tail, 44000, 44000, " (fallback row)"), \
  RATE_PAIR(entry, tail, 0, 8000, " (rate 0, fallback row)"), \
  RATE_PAIR(entry, tail, 96000, 96000, " (second-order rate)")
#define SECOND_ORDER_RATES(entry, tail) \
  RATE_PAIR(entry, tail, 96000, 96000, ""), \
  RATE_PAIR(entry, tail, 192000, 192000, ""), \
  RATE_PAIR(entry, tail, 48001, 48000, " (boundary, fallback row)"), \
  RATE_PAIR(entry, tail, 88200, 88200, " (fallback row)"), \
  RATE_PAIR(entry, tail, 4294967295u, 8000, " (largest rate, fallback row)"), \
  RATE_PAIR(entry, tail, 48000, 48000, " (boundary, first-order rate)"), \
  RATE_PAIR(entry, tail, 44100, 44100, " (first-order rate)")

/* Sound, then one silent block of 1000 frames: at 48000 Hz the tail (480 hold + 512 ramp) ends
 * 8 frames before the block does; then idle blocks. Then a tail in one block of exactly 992
 * frames, which must end it, shown by the sound right after it starting from a cleared filter. */
#define TAIL_INSIDE(tail_a, tail_d) \
  SIGNAL({NOISE, 960, tail_a, tail_d}, {ZERO, 1000}, {ZERO, 960}, {NOISE, 960, tail_a, tail_d}, \
         {ZERO, 992}, {NOISE, 480, tail_a, tail_d}, {ZERO, 1500})
#define TAIL_INSIDE_CALLS CALLS({960, SAME, FRAMES}, {1000, SAME, FRAMES}, {960, SAME, FRAMES}, \
                                {960, SAME, FRAMES}, {992, SAME, FRAMES}, {480, SAME, FRAMES})

/* Tails that end one frame into their zero phase, where the block's last frame is the only one
 * the tail zeroes: after sound, one silent call of hold + ramp + 1 frames (`end` is hold + ramp at
 * the stream's rate); after sound again, a silent run whose second call starts in the ramp and
 * ends one frame past it. Idle calls and sound after each show the reset. */
#define ONE_ZERO_FRAME(amp, off, end) \
  SIGNAL({.kind = NOISE, .frames = 960, .a = (amp), .b = (off)}, \
         {.kind = ZERO, .frames = (end) + 1}, {.kind = ZERO, .frames = 480}, \
         {.kind = NOISE, .frames = 480, .a = (amp), .b = -(off)}, \
         {.kind = ZERO, .frames = (end) - 100}, {.kind = ZERO, .frames = 101}, \
         {.kind = ZERO, .frames = 480}, {.kind = NOISE, .frames = 480, .a = (amp), .b = (off)}, \
         {.kind = ZERO, .frames = 960})
#define ONE_ZERO_FRAME_CALLS(end) \
  CALLS({960, SAME, FRAMES}, {(end) + 1, SAME, FRAMES}, {480, SAME, FRAMES}, \
        {480, SAME, FRAMES}, {(end) - 100, SAME, FRAMES}, {101, SAME, FRAMES}, \
        {480, SAME, FRAMES}, {480, SAME, FRAMES}, {960, SAME, FRAMES})
#define ONE_ZERO "tails ending one frame into their zero phase"

/* Tails interrupted by sound in the hold (after 300 of 480 frames), and in the ramp, at 48000 Hz
 * in 60-frame blocks: each silent run resumes where the last stopped. */
#define INTERRUPTED(a, d) \
  SIGNAL({NOISE, 480, a, d}, {ZERO, 300}, {NOISE, 120, a, d}, {ZERO, 420}, {NOISE, 60, a, -(d)}, \
         {ZERO, 240}, {NOISE, 60, a, d}, {ZERO, 1200})

/* Full-scale squares and steps. */
#define SQUARES(hi, lo) \
  SIGNAL({SQUARE, 960, hi, lo, 1}, {SQUARE, 960, hi, lo, 7}, {SQUARE, 1920, hi, lo, 240}, \
         {CONST, 500, 0}, {CONST, 500, hi}, {CONST, 500, lo}, {CONST, 500, hi}, {CONST, 300, 0}, \
         {CONST, 300, lo}, {ZERO, 4000})
/* Alternation at and next to the rails, so that outputs land on the rails and one LSB past. */
#define RAIL_ALT(hi, lo, jitter) \
  SIGNAL({ALT, 2000, hi, lo, 0}, {ALT, 4000, hi, lo, jitter}, {ALT, 2000, hi - (jitter), lo, 0}, \
         {RAILS, 4000}, {ZERO, 4000})

/* Every call size: single bytes, odd counts, partial samples and frames, sizes around the scan's
 * 128-byte chunks, zero-length calls, and output room smaller and larger than the input. */
#define ODD_SPLITS \
  CALLS({1, SAME, BYTES}, {2, SAME, BYTES}, {3, SAME, BYTES}, {4, SAME, BYTES}, \
        {5, SAME, BYTES}, {6, SAME, BYTES}, {7, SAME, BYTES}, {8, SAME, BYTES}, \
        {9, SAME, BYTES}, {15, SAME, BYTES}, {16, SAME, BYTES}, {17, SAME, BYTES}, \
        {31, SAME, BYTES}, {63, SAME, BYTES}, {64, SAME, BYTES}, {65, SAME, BYTES}, \
        {127, SAME, BYTES}, {128, SAME, BYTES}, {129, SAME, BYTES}, {130, SAME, BYTES}, \
        {0, 0, BYTES}, {0, 64, BYTES}, {64, 0, BYTES}, {100, 64, BYTES}, {64, 100, BYTES}, \
        {255, SAME, BYTES}, {256, SAME, BYTES}, {257, SAME, BYTES}, {479, SAME, BYTES}, \
        {962, SAME, BYTES}, {1001, SAME, BYTES}, {1920, SAME, BYTES}, {3, 7, BYTES}, \
        {7, 3, BYTES}, {4093, SAME, BYTES}, {3840, SAME, BYTES})
/* Sound and silence in short runs, so that the odd splits meet every state. */
#define SPLIT_SIGNAL(a, d) \
  SIGNAL({NOISE, 700, a, d}, {ZERO, 300}, {NOISE, 33, a, d}, {ZERO, 1500}, {NOISE, 1200, a, -(d)}, \
         {ZERO, 2500}, {NOISE, 100, a, d}, {ZERO, 100})

/* Near-silence: the 32-bit band is -65536 .. 65535. Blocks entirely inside it are silent; one
 * sample at -65537 or 65536 makes a block sound. Every 96th sample carries the edge value, so that
 * with 64-sample calls some blocks hold it and some do not. */
#define BAND_EDGES(edge_lo, edge_hi) \
  SIGNAL({BAND, 512, -65536, 65535}, {CONST, 256, -65536}, {CONST, 256, 65535}, \
         {BAND, 1536, -65536, 65535, edge_lo, 96}, {BAND, 1536, -65536, 65535, edge_hi, 96}, \
         {BAND, 4000, -65536, 65535}, {CONST, 64, 65536}, {CONST, 4000, 65535}, \
         {CONST, 64, -65537}, {CONST, 4000, -65536})

/* A 16-bit sum of exactly 2^31 - 16384 + 16374: the first-order 16-bit path at its output
 * 32767 meets a previous input of -8 and the input 32767, so the rounding add wraps. Only a
 * foreign previous input (x1 written by the 32-bit path; the 16-bit path reads its low 16 bits)
 * reaches this; -7 saturates and -9 wraps in the sum itself. Each case starts from a cleared
 * instance, whose first block [-32768, 32767] ends at 32767; the mirror cases start from the
 * other rail. */
static const int32_t kToRail16[] = {MIN16, MAX16};
static const int32_t kFromRail16[] = {MAX16, MIN16, MAX16, 0, 0, 0};
static const int32_t kToLowRail16[] = {MAX16, MIN16};
static const int32_t kFromLowRail16[] = {MIN16, MAX16, MIN16, 0, 0, 0};
static const int32_t kForeign[] = {-7, -8, -9, 0x7FFFFFF8, 7, 8, 9, 0x00010008};
/* Stereo: left towards the upper rail, right towards the lower, each with its own foreign input. */
static const int32_t kToRails2[] = {MIN16, MAX16, MAX16, MIN16};
static const int32_t kFromRails2[] = {MAX16, MIN16, MIN16, MAX16, MAX16, MIN16, 0, 0, 0, 0};
static const int32_t kForeign2[] = {-7, 7, -8, 8, -9, 9, 0x7FFFFFF8, 0x00010008};
#define WINDOW2(i) \
  RECONFIG(2, 48000, P16, SIGNAL({LIT, 2, .lit = kToRails2}), WHOLE), \
  RUN(P24, 0, SIGNAL({LIT, 1, .lit = &kForeign2[2 * (i)]}), WHOLE), \
  RUN(P16, 0, SIGNAL({LIT, 5, .lit = kFromRails2}), WHOLE)
#define LIT1(array, i) SIGNAL({LIT, 1, .lit = &array[i]})
#define LITN(array) SIGNAL({LIT, sizeof(array) / sizeof(array[0]), .lit = array})
#define WHOLE CALLS({1u << 20, SAME, FRAMES})
#define WINDOW(i, to, from) \
  RECONFIG(1, 48000, P16, LITN(to), WHOLE), RUN(P24, 0, LIT1(kForeign, i), WHOLE), \
  RUN(P16, 0, LITN(from), WHOLE)

/* Rounding ties: the output exactly halfway between two integers, where round half up decides.
 * From a cleared instance the first sample alone gives one: 32766 x / 32768 for x = 8192 + 16384 k
 * on the first-order paths, and G (x >> 3) / 2^28 for x = (2 k + 1) 2^30 on the second-order path.
 * A first-order output held at 4096 (a constant above it, settled) or at -4095 (one below) is a tie
 * at every sample; calls of one frame put those on the call's last frame and the next call's
 * start, where the output is formed from the stored accumulator. */
static const int32_t kTies16[] = {8192, -8192, 24576, -24576};
static const int32_t kTies32[] = {8192, -8192, 0x7FFFE000, -0x7FFFE000};
static const int32_t kTiesHp[] = {0x40000000, -0x40000000};
#define TIE(entry, array, i) RECONFIG(1, 48000, entry, LIT1(array, i), WHOLE)
#define HELD_TIES(entry, rate) \
  RECONFIG(1, rate, entry, SIGNAL({CONST, 6000, 8192}, {CONST, 10000, -8192}), \
           CALLS({480, SAME, FRAMES}, {1, SAME, FRAMES}, {1, SAME, FRAMES}, {7, SAME, FRAMES}))

const struct stream kStreams[] = {
    FIRST_ORDER_RATES(P16, TAIL16),
    FIRST_ORDER_RATES(P24, TAIL32),
    SECOND_ORDER_RATES(PHP, TAIL32),

    STREAM("tail ends inside a block, then exactly at a block's end", 1, 48000, P16,
           0, TAIL_INSIDE(A16, D16), TAIL_INSIDE_CALLS),
    STREAM("tail ends inside a block, then exactly at a block's end", 2, 48000,
           P16, 0, TAIL_INSIDE(A16, D16), TAIL_INSIDE_CALLS),
    STREAM("tail ends inside a block, then exactly at a block's end", 1, 48000, P24,
           0, TAIL_INSIDE(A32, D32), TAIL_INSIDE_CALLS),
    STREAM("tail ends inside a block, then exactly at a block's end", 2, 48000,
           P24, 0, TAIL_INSIDE(A32, D32), TAIL_INSIDE_CALLS),
    STREAM("tail inside a block, then one ending at a block's end", 2, 96000, PHP, 0,
           TAIL_INSIDE(A32, D32), TAIL_INSIDE_CALLS),
    STREAM(ONE_ZERO, 1, 48000, P16, 0, ONE_ZERO_FRAME(A16, D16, 992), ONE_ZERO_FRAME_CALLS(992)),
    STREAM(ONE_ZERO, 2, 44100, P16, 0, ONE_ZERO_FRAME(A16, D16, 953), ONE_ZERO_FRAME_CALLS(953)),
    STREAM(ONE_ZERO, 1, 48000, P24, 0, ONE_ZERO_FRAME(A32, D32, 992), ONE_ZERO_FRAME_CALLS(992)),
    STREAM(ONE_ZERO, 2, 8000, P24, 0, ONE_ZERO_FRAME(A32, D32, 208), ONE_ZERO_FRAME_CALLS(208)),
    STREAM(ONE_ZERO, 1, 96000, PHP, 0, ONE_ZERO_FRAME(A32, D32, 1984), ONE_ZERO_FRAME_CALLS(1984)),
    STREAM(ONE_ZERO, 2, 192000, PHP, 0, ONE_ZERO_FRAME(A32, D32, 3968),
           ONE_ZERO_FRAME_CALLS(3968)),
    STREAM("tails interrupted by sound in the hold and in the ramp", 1, 48000, P16, 0,
           INTERRUPTED(A16, D16), CALLS({60, SAME, FRAMES})),
    STREAM("tails interrupted by sound in the hold and in the ramp", 2, 48000, P24, 0,
           INTERRUPTED(A32, D32), CALLS({60, SAME, FRAMES})),
    STREAM("tails interrupted by sound in the hold and in the ramp", 2, 96000, PHP, 0,
           INTERRUPTED(A32, D32), CALLS({60, SAME, FRAMES})),

    STREAM("full-scale squares and steps", 1, 48000, P16, 0, SQUARES(MAX16, MIN16),
           CALLS({480, SAME, FRAMES})),
    STREAM("full-scale squares and steps", 2, 44100, P16, 0, SQUARES(MAX16, MIN16),
           CALLS({441, SAME, FRAMES})),
    STREAM("full-scale squares and steps", 1, 48000, P24, 0, SQUARES(MAX32, MIN32),
           CALLS({480, SAME, FRAMES})),
    STREAM("full-scale squares and steps", 2, 44100, P24, 0, SQUARES(MAX32, MIN32),
           CALLS({441, SAME, FRAMES})),
    STREAM("full-scale squares and steps", 1, 96000, PHP, 0, SQUARES(MAX32, MIN32),
           CALLS({960, SAME, FRAMES})),
    STREAM("full-scale squares and steps", 2, 192000, PHP, 0, SQUARES(MAX32, MIN32),
           CALLS({1920, SAME, FRAMES})),
    STREAM("alternation at and next to the rails", 1, 48000, P16, 0,
           RAIL_ALT(MAX16, MIN16, 3), CALLS({480, SAME, FRAMES})),
    STREAM("alternation at and next to the rails", 2, 48000, P16, 0,
           RAIL_ALT(MAX16, MIN16, 3), CALLS({479, SAME, FRAMES})),
    STREAM("alternation at and next to the rails", 1, 48000, P24, 0,
           RAIL_ALT(MAX32, MIN32, 3), CALLS({480, SAME, FRAMES})),
    STREAM("alternation within 40000 of the rails", 2, 48000, P24, 0,
           RAIL_ALT(MAX32, MIN32, 40000), CALLS({481, SAME, FRAMES})),
    STREAM("alternation at and next to the rails", 1, 96000, PHP, 0,
           RAIL_ALT(MAX32, MIN32, 9), CALLS({960, SAME, FRAMES})),
    STREAM("alternation within 40000 of the rails", 2, 192000, PHP, 0,
           RAIL_ALT(MAX32, MIN32, 40000), CALLS({1920, SAME, FRAMES})),

    STREAM("alternation whose output crosses the lower rail one LSB at a time", 1, 96000, PHP, 0,
           SIGNAL({SWEEP, 14000, MAX32, MIN32 + 33000, 1}, {ZERO, 4000}),
           CALLS({960, SAME, FRAMES})),
    STREAM("alternation whose output crosses the upper rail one LSB at a time", 1, 96000, PHP, 0,
           SIGNAL({SWEEP, 14000, MIN32, MAX32 - 33000, -1}, {ZERO, 4000}),
           CALLS({960, SAME, FRAMES})),
    STREAM("alternation whose output crosses the rails one LSB at a time", 2, 48000, P24, 0,
           SIGNAL({SWEEP, 4000, MAX32, MIN32 + 2000, -1}, {SWEEP, 4000, MIN32, MAX32 - 2000, 1},
                  {ZERO, 1000}),
           CALLS({480, SAME, FRAMES})),

    STREAM("near-silence at the band edges -65537 -65536 65535 65536", 1, 48000, P24, 0,
           BAND_EDGES(-65537, 65536), CALLS({64, SAME, BYTES}, {256, SAME, BYTES})),
    STREAM("near-silence at the band edges -65537 -65536 65535 65536", 2, 48000, P24, 0,
           BAND_EDGES(-65537, 65536), CALLS({64, SAME, BYTES}, {384, SAME, BYTES})),
    STREAM("near-silence at the band edges -65537 -65536 65535 65536", 1, 96000, PHP, 0,
           BAND_EDGES(-65537, 65536), CALLS({64, SAME, BYTES}, {256, SAME, BYTES})),
    STREAM("near-silence at the band edges -65537 -65536 65535 65536", 2, 192000, PHP, 0,
           BAND_EDGES(-65537, 65536), CALLS({64, SAME, BYTES}, {384, SAME, BYTES})),
    STREAM("near-silence: single samples of -1 and 1 in zeros", 2, 48000, P16, 0,
           SIGNAL({BAND, 3000, 0, 0, -1, 701}, {ZERO, 4000}, {BAND, 3000, 0, 0, 1, 997},
                  {ZERO, 4000}),
           CALLS({480, SAME, FRAMES}, {128, SAME, BYTES})),

    STREAM("odd call sizes", 1, 48000, P16, 0, SPLIT_SIGNAL(A16, D16), ODD_SPLITS),
    STREAM("odd call sizes", 2, 48000, P16, 0, SPLIT_SIGNAL(A16, D16), ODD_SPLITS),
    STREAM("odd call sizes, in place", 2, 44100, P16, IN_PLACE, SPLIT_SIGNAL(A16, D16),
           ODD_SPLITS),
    STREAM("odd call sizes", 1, 48000, P24, 0, SPLIT_SIGNAL(A32, D32), ODD_SPLITS),
    STREAM("odd call sizes", 2, 48000, P24, 0, SPLIT_SIGNAL(A32, D32), ODD_SPLITS),
    STREAM("odd call sizes, in place", 2, 32000, P24, IN_PLACE, SPLIT_SIGNAL(A32, D32),
           ODD_SPLITS),
    STREAM("odd call sizes", 1, 96000, PHP, 0, SPLIT_SIGNAL(A32, D32), ODD_SPLITS),
    STREAM("odd call sizes", 2, 192000, PHP, 0, SPLIT_SIGNAL(A32, D32), ODD_SPLITS),
    STREAM("odd call sizes, in place", 1, 192000, PHP, IN_PLACE, SPLIT_SIGNAL(A32, D32),
           ODD_SPLITS),
    STREAM(SOUND_AND_TAIL ", in place", 2, 48000, P16, IN_PLACE, TAIL16(48000),
           BLOCKS_10MS(48000)),
    STREAM(SOUND_AND_TAIL ", in place", 1, 48000, P24, IN_PLACE, TAIL32(48000),
           BLOCKS_10MS(48000)),
    STREAM(SOUND_AND_TAIL ", in place", 2, 96000, PHP, IN_PLACE, TAIL32(96000),
           BLOCKS_10MS(96000)),
    STREAM("half a second in one call", 2, 48000, P16, 0,
           SIGNAL({NOISE, 24000, A16, D16}), WHOLE),
    STREAM("half a second in one call", 2, 44100, P24, 0,
           SIGNAL({NOISE, 22050, A32, D32}), WHOLE),
    STREAM("half a second in one call", 2, 192000, PHP, 0,
           SIGNAL({NOISE, 96000, A32, D32}), WHOLE),

    STREAMS("reconfigured to mono 44100 Hz inside the tail, then to stereo 48000 Hz in "
            "sound", 2, 48000,
            RUN(P16, 0, SIGNAL({NOISE, 960, A16, D16}, {ZERO, 700}), BLOCKS_10MS(48000)),
            RECONFIG(1, 44100, P16, SIGNAL({ZERO, 441}, {NOISE, 2205, A16, D16}, {ZERO, 2000}),
                     BLOCKS_10MS(44100)),
            RECONFIG(2, 48000, P16, SIGNAL({NOISE, 960, A16, -D16}, {ZERO, 1500}),
                     BLOCKS_10MS(48000))),
    STREAMS("reconfigured inside the ramp, then to stereo 32000 Hz", 1, 48000,
            RUN(P24, 0, SIGNAL({NOISE, 960, A32, D32}, {ZERO, 720}), BLOCKS_10MS(48000)),
            RECONFIG(1, 48000, P24, SIGNAL({ZERO, 480}, {NOISE, 960, A32, D32}, {ZERO, 1200}),
                     BLOCKS_10MS(48000)),
            RECONFIG(2, 32000, P24, SIGNAL({NOISE, 640, A32, D32}, {ZERO, 1200}),
                     BLOCKS_10MS(32000))),
    STREAMS("reconfigured to 96000 Hz on the second-order path, then back to 48000 Hz", 2,
            48000,
            RUN(P24, 0, SIGNAL({NOISE, 960, A32, D32}), BLOCKS_10MS(48000)),
            RECONFIG(2, 96000, PHP, SIGNAL({NOISE, 1920, A32, D32}, {ZERO, 3000}),
                     BLOCKS_10MS(96000)),
            RECONFIG(2, 48000, P24, SIGNAL({NOISE, 960, A32, -D32}, {ZERO, 1500}),
                     BLOCKS_10MS(48000))),
    STREAMS("reconfigured to 192000 Hz inside the tail", 1, 96000,
            RUN(PHP, 0, SIGNAL({NOISE, 1920, A32, D32}, {ZERO, 1500}), BLOCKS_10MS(96000)),
            RECONFIG(1, 192000, PHP, SIGNAL({ZERO, 1920}, {NOISE, 3840, A32, D32}, {ZERO, 4200}),
                     BLOCKS_10MS(192000))),
    STREAMS("channel counts 0, 3, -1, 65537 and INT32_MIN are refused; 1 and 2 then work", 0,
            48000,
            RUN(P16, 0, SIGNAL({NOISE, 480, A16, D16}), CALLS({240, SAME, FRAMES})),
            RECONFIG(3, 48000, P24, SIGNAL({NOISE, 480, A32, D32}), CALLS({240, SAME, FRAMES})),
            RECONFIG(-1, 96000, PHP, SIGNAL({NOISE, 480, A32, D32}), CALLS({240, SAME, FRAMES})),
            RECONFIG(65537, 48000, P16, SIGNAL({NOISE, 480, A16, D16}),
                     CALLS({240, SAME, FRAMES})),
            RECONFIG(MIN32, 48000, P24, SIGNAL({NOISE, 480, A32, D32}),
                     CALLS({240, SAME, FRAMES})),
            RECONFIG(1, 48000, P16, SIGNAL({NOISE, 480, A16, D16}), CALLS({240, SAME, FRAMES})),
            RECONFIG(2, 96000, PHP, SIGNAL({NOISE, 480, A32, D32}), CALLS({240, SAME, FRAMES}))),

    STREAMS("16-bit sums at and past 2^31 - 16384 after a foreign previous input", 1, 48000,
            WINDOW(0, kToRail16, kFromRail16), WINDOW(1, kToRail16, kFromRail16),
            WINDOW(2, kToRail16, kFromRail16), WINDOW(3, kToRail16, kFromRail16),
            WINDOW(4, kToLowRail16, kFromLowRail16), WINDOW(5, kToLowRail16, kFromLowRail16),
            WINDOW(6, kToLowRail16, kFromLowRail16), WINDOW(7, kToLowRail16, kFromLowRail16)),
    STREAMS("16-bit sums at and past 2^31 - 16384 after a foreign previous input", 2, 48000,
            WINDOW2(0), WINDOW2(1), WINDOW2(2), WINDOW2(3)),
    STREAMS("rounding ties from a cleared instance and at a held output", 1, 48000,
            TIE(P16, kTies16, 0), TIE(P16, kTies16, 1), TIE(P16, kTies16, 2), TIE(P16, kTies16, 3),
            HELD_TIES(P16, 48000)),
    STREAMS("rounding ties from a cleared instance and at a held output", 1, 48000,
            TIE(P24, kTies32, 0), TIE(P24, kTies32, 1), TIE(P24, kTies32, 2), TIE(P24, kTies32, 3),
            HELD_TIES(P24, 44100)),
    STREAMS("rounding ties from a cleared instance", 1, 96000, TIE(PHP, kTiesHp, 0),
            TIE(PHP, kTiesHp, 1)),
    STREAMS("one instance driven through all three entry points in turn", 2, 48000,
            RUN(P16, 0, SIGNAL({NOISE, 960, A16, D16}), BLOCKS_10MS(48000)),
            RUN(P24, 0, SIGNAL({NOISE, 960, A32, D32}), BLOCKS_10MS(48000)),
            RUN(PHP, 0, SIGNAL({NOISE, 960, A32, D32}, {ZERO, 500}), BLOCKS_10MS(48000)),
            RUN(P16, 0, SIGNAL({RAILS, 960}, {ZERO, 1500}), BLOCKS_10MS(48000))),

    {REFUSALS, "NULL pointers and zero-length calls", 1, 48000,
     PHASES(RUN(P16, 0, SIGNAL({NOISE, 64, A16, D16}), CALLS({64, SAME, BYTES})))},
    {REFUSALS, "NULL pointers and zero-length calls", 2, 48000,
     PHASES(RUN(P24, 0, SIGNAL({NOISE, 64, A32, D32}), CALLS({64, SAME, BYTES})))},
    {REFUSALS, "NULL pointers and zero-length calls", 2, 96000,
     PHASES(RUN(PHP, 0, SIGNAL({NOISE, 64, A32, D32}), CALLS({64, SAME, BYTES})))},
    {TABLES, "exported tables, instance size, open and reconfigure on NULL, close", 1, 48000,
     PHASES(RUN(P16, 0, SIGNAL({ZERO, 0}), CALLS({0, SAME, BYTES})))},
};

const size_t kStreamCount = sizeof(kStreams) / sizeof(kStreams[0]);
