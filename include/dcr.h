/* SPDX-License-Identifier: Apache-2.0 */
/*
 * dcr: DC-offset removal for 16-bit and 32-bit PCM audio, block by block.
 *
 * Integer fixed point only. The library allocates nothing, creates no threads, takes no locks and
 * keeps no mutable global state: an instance is a record written into a block of memory that the
 * caller owns, and the three tail tables below are read-only data shared by every instance.
 *
 * Threading: different instances may be used from different threads at the same time. Calls on
 * one instance must not overlap; the caller serialises them.
 *
 * Sample formats: native byte order, stereo interleaved left then right. A frame is one sample per
 * channel. Every length at this interface is a byte count.
 *
 * Which entry point to call:
 *   16-bit PCM at any rate up to 48000 Hz        DCR_Process
 *   32-bit words at rates up to 48000 Hz         DCR_Process_24  (first-order filter)
 *   32-bit words at rates above 48000 Hz         DCR_Process_24_High_Precision (second-order)
 * 24-bit audio is passed as left-justified 32-bit words. Drive an instance through one entry point
 * only: the three share history fields in the record.
 */
#ifndef DCR_H
#define DCR_H

#include <stdint.h>

/* The library's version; equal to the build's project version (configuring checks it). */
#define DCR_VERSION_MAJOR 1
#define DCR_VERSION_MINOR 0
#define DCR_VERSION_PATCH 0

/* Bytes the caller provides per instance (what DCR_GetBufferSize reports), and the alignment that
 * block needs: 8 bytes, because the record holds 64-bit fields. malloc, and any object of type
 * uint64_t or double, is aligned well enough. */
#define DCR_INSTANCE_BYTES 128
#define DCR_INSTANCE_ALIGN 8

/* Rows of the tail tables: one per rate with settings of its own, plus a fallback row. */
#define DCR_RATE_ROWS 11

#if defined(DCR_BUILDING_LIBRARY) && defined(__GNUC__)
#define DCR_API __attribute__((visibility("default")))
#else
#define DCR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The instance record. Opaque to callers: it lives in the caller's block and is reached only
 * through the calls below. A handle is a pointer to it. */
typedef struct DCR_State DCR_State;

/* Writes DCR_INSTANCE_BYTES (128) through `size`: the number of bytes to provide per instance.
 * A NULL `size` is ignored. */
DCR_API void DCR_GetBufferSize(int32_t *size);

/* Configures and clears an instance in `block`, which the caller owns, keeps alive until it is done
 * with the instance, and releases itself afterwards. `block` must hold at least
 * DCR_INSTANCE_BYTES bytes aligned to DCR_INSTANCE_ALIGN.
 *
 * `channels` is stored as given; processing accepts only 1 (mono) and 2 (interleaved stereo) and
 * refuses an instance opened with any other count. `sampleRate` is in Hz: 11025, 12000, 16000,
 * 22050, 24000, 32000, 44100, 48000, 96000 and 192000 have settings of their own, any other rate
 * gets a fallback row: 80 frames of hold and a 128-frame fade, so 10 ms of hold at 8000 Hz but
 * 0.91 ms at 88200 Hz and 0.45 ms at 176400 Hz. `reserved` is stored and has no effect.
 *
 * The new instance is idle (silent blocks pass through untouched) with a cleared filter history.
 * Returns `block` as the handle, or NULL (writing nothing) when `block` is NULL. A block may be
 * opened again at any time. */
DCR_API DCR_State *DCR_Open(void *block, int32_t channels, uint32_t sampleRate, int32_t reserved);

/* Reconfigures `handle` for a new channel count, rate and reserved value, exactly as DCR_Open
 * would: filter history, silence-tail progress and the idle flag are cleared. Returns `handle`, or
 * NULL (writing nothing) when `handle` is NULL. With the history cleared the filter starts over: a
 * DC offset in the input passes in full at first and then decays with the filter (at 48000 Hz it
 * stays above 90% for 17-18 ms, and takes about 0.4 s to fall below 10% on the 32-bit path). */
DCR_API DCR_State *DCR_ReConfig(DCR_State *handle, int32_t channels, uint32_t sampleRate,
                                int32_t reserved);

/* Does nothing: the instance holds no resources. The caller then releases its block. */
DCR_API void DCR_Close(DCR_State *handle);

/* Does nothing. Kept for callers that link against it. */
DCR_API void dump_buf(void);

/* The three processing calls share one contract.
 *
 *   handle    an instance from DCR_Open.
 *   in        *inBytes bytes of input samples (int16_t for DCR_Process, int32_t for the others),
 *             aligned to the sample type.
 *   inBytes   on entry the bytes available at `in`; on return the bytes not consumed.
 *   out       room for *outBytes bytes of output samples of the same type, aligned likewise.
 *   outBytes  on entry the capacity of `out` in bytes; on return the bytes produced.
 *
 * The call processes n = min(*inBytes, *outBytes) bytes: it reads only the first n bytes of `in`,
 * writes only the first n bytes of `out`, sets *inBytes to its entry value minus n and *outBytes to
 * n, and returns n. The result is a signed 32-bit count, so one call takes at most
 * DCR_MAX_BLOCK_BYTES bytes; the rest stays in *inBytes for the next call. Bytes after the last
 * whole frame (a partial sample, or the left half of a stereo frame) are copied unchanged.
 *
 * In place: `in` and `out` may be the same buffer; otherwise they must not overlap.
 *
 * Silence: a block is silent when every sample is 0 (16-bit) or within -65536..65535 (32-bit).
 * While the instance is idle (after open, reconfigure, or the end of a silence tail) silent blocks
 * are copied through unchanged. The first block with sound makes it active. Silent blocks of an
 * active instance are filtered, then the output is held for 10 ms, faded linearly to zero and
 * zeroed; at the end of the fade the instance becomes idle again.
 *
 * Refusal: the call returns 0 and writes nothing (neither the counts nor `out`) when `handle` is
 * NULL, when the instance's channel count is not 1 or 2, when `inBytes` or `outBytes` is NULL, or
 * when `in` or `out` is NULL while n is not 0. A zero-length block is not refused: it returns 0
 * with *outBytes set to 0.
 *
 * Latency is zero: each output sample depends on the input up to that sample. A call allocates
 * nothing, takes no lock, makes no system call, and its time is linear in the block. It uses at
 * most about 2.5 KiB of the caller's stack. */
#define DCR_MAX_BLOCK_BYTES 0x7FFFFFF8u

/* 16-bit signed PCM, first-order filter; for rates up to 48000 Hz. The Q15 feedback rounds small
 * outputs back to themselves, so DC offsets below 4096 (about -18 dBFS) are left in place: a
 * constant 3000 stays 3000, and quiet material on an offset passes unchanged. To remove those too,
 * widen the samples to 32 bits (x * 65536) and use DCR_Process_24. */
DCR_API int32_t DCR_Process(DCR_State *handle, const int16_t *in, uint32_t *inBytes, int16_t *out,
                            uint32_t *outBytes);

/* 32-bit signed words, first-order filter with 64-bit accumulation; for rates up to 48000 Hz. */
DCR_API int32_t DCR_Process_24(DCR_State *handle, const int32_t *in, uint32_t *inBytes,
                               int32_t *out, uint32_t *outBytes);

/* 32-bit signed words, second-order filter with unsaturated 64-bit output history; for rates
 * above 48000 Hz. */
DCR_API int32_t DCR_Process_24_High_Precision(DCR_State *handle, const int32_t *in,
                                              uint32_t *inBytes, int32_t *out,
                                              uint32_t *outBytes);

/* Silence-tail settings by rate row (192000, 96000, 48000, 44100, 32000, 24000, 22050, 16000,
 * 12000, 11025 Hz, then the fallback row): hold length in frames, fade length in frames, and the
 * Q15 gain step per fade frame. Read-only. */
DCR_API extern const int32_t DC_Removal_Hold_Sample_Count_Table[DCR_RATE_ROWS];
DCR_API extern const int32_t DC_Removal_Ramp_Sample_Count_Table[DCR_RATE_ROWS];
DCR_API extern const int32_t DC_Removal_Gain_Step_Table[DCR_RATE_ROWS];

#ifdef __cplusplus
}
#endif

#endif /* DCR_H */
