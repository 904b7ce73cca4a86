// SPDX-License-Identifier: Apache-2.0
// The 16-bit first-order filter for ARMv7-A with NEON (Thumb-2), any coefficients and record.
//
// Per sample, with the rounding constant inside the wrapped sum:
//   g = 16384 + b0*x[n] + b1*x[n-1]      (mod 2^32; no feedback)
//   T = g + a1*y[n-1]                    (mod 2^32; smlabb)
//   y[n] = ssat16(T >> 15)               (ssat ..., asr #15)
// T is the defining sum a1*y + b1*xp + b0*x plus 16384, wrapped as that sum is, so the output is
// the defining output for every coefficient and history: no wrap check and no slow step. The
// record keeps T - 16384 of the last sample, and its input.
//
// The feedback-free part runs in NEON, eight samples (a group) at a time, a group ahead of the
// feedback chain: each turn computes g for the next group into one of two 32-byte slots on the
// stack while the scalar chain (smlabb, ssat; the stereo chains interleaved) runs through the
// other. The next group's input is read before the current group's output is written, and x[n-1]
// comes from the previous group's register, so the output may be the input (in place). The
// samples left after the last whole group take a scalar form of the same sums. vld1.16 needs only
// 2-byte alignment and no load goes past the end, so buffers aligned to their sample are fine.
//
// void dcr_fo16_run_mono(DCR_State *st, const int16_t *in, int16_t *out, uint32_t frames)
// void dcr_fo16_run_stereo(DCR_State *st, const int16_t *in, int16_t *out, uint32_t frames)
// Record offsets: x1 16, acc16 32, b0 72, b1 76, a1 80 (fixed by static_asserts in state.h).
//
// Registers: r1 in, r2 out, r3 samples not yet loaded by NEON, r4 a1, r5 y (left), r6 y right
// (stereo) or x[n-1] (mono, scalar part), r7 T (mono) or x[n-1] left (stereo, scalar part),
// r8/r9 the slots, then b0/b1; r10-r12, lr g and T; d0[0] b0, d0[1] b1, q15 16384 in each lane,
// q1/q2 input groups, q3 the inputs one sample (mono) or frame (stereo) back, q8/q9 g.

#include "target.h"
        .section .note.GNU-stack, "", %progbits
// Assembled only where src/target.h picks the ARMv7 kernels, to the note above alone elsewhere.
#if defined(DCR_TARGET_ARMV7)
#include "filters/armv7/asm.h"

@ One turn: g for the group loaded into \cur (d halves \lo, \hi; its predecessor in \prev) into
@ \nslot, and the feedback chain through the eight g of \cslot. The NEON instructions are spread
@ between the chain's so that they issue while the chain waits for its multiplies.
        .macro TURN cur, lo, hi, prev, nslot, cslot, channels
        vld1.16 {\lo, \hi}, [r1]!
        QUARTER \cslot, 0, \channels
        vext.16 q3, \prev, \cur, #(8 - \channels)
        vmov    q8, q15
        QUARTER \cslot, 1, \channels
        vmov    q9, q15
        vmlal.s16 q8, \lo, d0[0]
        QUARTER \cslot, 2, \channels
        vmlal.s16 q9, \hi, d0[0]
        vmlal.s16 q8, d6, d0[1]
        QUARTER \cslot, 3, \channels
        vmlal.s16 q9, d7, d0[1]
        vst1.32 {d16-d19}, [\nslot]
        add     r2, r2, #16
        .endm

@ g alone, for the first group.
        .macro GROUP cur, lo, hi, prev, slot, channels
        vld1.16 {\lo, \hi}, [r1]!
        vext.16 q3, \prev, \cur, #(8 - \channels)
        vmov    q8, q15
        vmov    q9, q15
        vmlal.s16 q8, \lo, d0[0]
        vmlal.s16 q9, \hi, d0[0]
        vmlal.s16 q8, d6, d0[1]
        vmlal.s16 q9, d7, d0[1]
        vst1.32 {d16-d19}, [\slot]
        .endm

@ The chain alone, for the last group.
        .macro CHAIN slot, channels
        QUARTER \slot, 0, \channels
        QUARTER \slot, 1, \channels
        QUARTER \slot, 2, \channels
        QUARTER \slot, 3, \channels
        add     r2, r2, #16
        .endm

@ A quarter of the chain through a slot: two mono samples or one stereo frame, stored at their
@ place in the group's output (r2 moves on once a group).
        .macro QUARTER slot, q, channels
        ldrd    r10, r11, [\slot, #(8 * \q)]
        .if \channels == 1
        smlabb  r7, r4, r5, r10
        ssat    r5, #16, r7, asr #15
        strh    r5, [r2, #(4 * \q)]
        smlabb  r7, r4, r5, r11
        ssat    r5, #16, r7, asr #15
        strh    r5, [r2, #(4 * \q + 2)]
        .else
        smlabb  r10, r4, r5, r10
        smlabb  r11, r4, r6, r11
        ssat    r5, #16, r10, asr #15
        ssat    r6, #16, r11, asr #15
        strh    r5, [r2, #(4 * \q)]
        strh    r6, [r2, #(4 * \q + 2)]
        .endif
        .endm

        .macro MONO_STEP g
        smlabb  r7, r4, r5, \g
        ssat    r5, #16, r7, asr #15
        strh    r5, [r2], #2
        .endm

@ x[n-1] of each channel from the last group loaded, into the scalar registers.
        .macro LAST_INPUT hi, channels
        .if \channels == 1
        vmov.s16 r6, \hi[3]
        .else
        vmov.s16 r7, \hi[2]
        vmov.s16 r0, \hi[3]
        .endif
        .endm

        .macro KERNEL name, channels
        FUNCTION \name
        cmp     r3, #0
        it      eq
        bxeq    lr                              @ no frames: the record is left as it is
        push    {r0, r4-r11, lr}
        sub     sp, sp, #64
        .if \channels == 2
        lsl     r3, r3, #1
        .endif
        ldr     r4, [r0, #80]                   @ a1 (its low half is used)
        movw    r12, #16384
        ldr     r5, [r0, #32]
        add     r5, r5, r12
        ssat    r5, #16, r5, asr #15            @ y[n-1] from the stored sum
        .if \channels == 2
        ldr     r6, [r0, #36]
        add     r6, r6, r12
        ssat    r6, #16, r6, asr #15
        .endif
        ldr     r8, [r0, #72]
        ldr     r9, [r0, #76]
        cmp     r3, #8
        blt     .L\name\()_record_input
        vmov.16 d0[0], r8
        vmov.16 d0[1], r9
        vmov.i32 q15, #16384
        ldr     r10, [r0, #16]
        vdup.16 q2, r10                         @ x[n-1] (mono: lane 7; stereo: left, lane 6)
        .if \channels == 2
        ldr     r10, [r0, #20]
        vmov.16 d5[3], r10                      @ right x[n-1], lane 7
        .endif
        mov     r8, sp
        add     r9, sp, #32
        GROUP   q1, d2, d3, q2, r8, \channels
        sub     r3, r3, #8
1:      subs    r3, r3, #8                      @ another whole group to load?
        blt     2f
        TURN    q2, d4, d5, q1, r9, r8, \channels
        subs    r3, r3, #8
        blt     3f
        TURN    q1, d2, d3, q2, r8, r9, \channels
        b       1b
2:      CHAIN   r8, \channels
        LAST_INPUT d3, \channels
        add     r3, r3, #8
        b       4f
3:      CHAIN   r9, \channels
        LAST_INPUT d5, \channels
        add     r3, r3, #8
        b       4f
.L\name\()_record_input:
        ldr     r10, [r0, #16]
        .if \channels == 1
        sxth    r6, r10
        .else
        sxth    r7, r10
        ldr     r10, [r0, #20]
        sxth    r0, r10
        .endif
@ The samples after the last group, g formed with two smlabb.
4:      ldr     lr, [sp, #64]
        ldr     r8, [lr, #72]
        ldr     r9, [lr, #76]
        movw    r12, #16384
        .if \channels == 1
5:      subs    r3, r3, #1
        blt     6f
        ldrsh   lr, [r1], #2
        smlabb  r10, r8, lr, r12
        smlabb  r10, r9, r6, r10
        mov     r6, lr
        MONO_STEP r10
        b       5b
6:      ldr     r0, [sp, #64]
        sub     r7, r7, r12
        str     r7, [r0, #32]                   @ acc16 = T - 16384
        str     r6, [r0, #16]                   @ x1
        .else
5:      subs    r3, r3, #2
        blt     6f
        ldrsh   lr, [r1], #2
        smlabb  r10, r8, lr, r12
        smlabb  r10, r9, r7, r10
        mov     r7, lr
        ldrsh   lr, [r1], #2
        smlabb  r11, r8, lr, r12
        smlabb  r11, r9, r0, r11
        mov     r0, lr
        smlabb  r10, r4, r5, r10
        smlabb  r11, r4, r6, r11
        ssat    r5, #16, r10, asr #15
        ssat    r6, #16, r11, asr #15
        strh    r5, [r2], #2
        strh    r6, [r2], #2
        b       5b
6:      ldr     lr, [sp, #64]
        sub     r10, r10, r12
        sub     r11, r11, r12
        str     r10, [lr, #32]                  @ acc16 = T - 16384
        str     r11, [lr, #36]
        str     r7, [lr, #16]                   @ x1
        str     r0, [lr, #20]
        .endif
        add     sp, sp, #64
        pop     {r0, r4-r11, pc}
        ENDFUNCTION \name
        .endm

        KERNEL  dcr_fo16_run_mono, 1
        KERNEL  dcr_fo16_run_stereo, 2
#endif  // DCR_TARGET_ARMV7
