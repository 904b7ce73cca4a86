// SPDX-License-Identifier: Apache-2.0
// The second-order filter's block loop for ARMv7-A with NEON (Thumb-2): whole groups of eight
// samples, mono or stereo (left and right interleaved), the reset's coefficients
// (second_order32.h drives it).
//
// Per sample, with d the second difference of the inputs pre-shifted by 3 and Y = 4s (mod 2^64):
//   s = g*d + a1*Y1h + floor(a1*Y1l / 2^32) + a2*Y2h + floor(a2*Y2l / 2^32)     (mod 2^64)
// where a1 > 0, so floor(a1*Y1l / 2^32) is the high word of the unsigned product, and a2 < 0, so
// floor(a2*Y2l / 2^32) is that of a2 read as unsigned, less Y2l: the same sums as the portable
// step, exact for every record. The output is clamp32((2s + 2^28) >> 29), the doubling and the
// rounding constant wrapping modulo 2^64 as they do there: 2(s + 2^27) (vadd, vshl) and a
// saturating narrow that only truncates (vqshrn #29).
//
// NEON forms g*d for the next group (vmull) into one of two 64-byte slots on the stack and
// narrows the previous group's s from the same slot beforehand, while the scalar chain (two
// smlal, two umull and the carries; the stereo chains interleaved) runs through the other slot,
// writing s over g*d. Outputs trail the inputs by a group and x[n-1], x[n-2] come from the
// previous group's register, so the output may be the input. 32-bit accesses without alignment
// hints.
//
// void dcr_hp32_groups(DcrHp32Channel *h, const int32_t *in, int32_t *out, uint32_t groups)
// void dcr_hp32_groups_stereo(DcrHp32Channel h[2], const int32_t *in, int32_t *out, uint32_t groups)
// h (each channel): x1, x2 at 0 and 4, Y1 at 8, Y2 at 16 (low word first), 24 bytes; read and
// written. groups >= 1.
//
// Registers, mono: r0 and lr a product, r1 in, r2 out, r3 groups left to load, r4/r5 and r6/r7
// Y1 and Y2 (their roles swap each sample), r8 a1, r9 a2. Stereo: r0 a1, r1 a2, r2-r5 left
// Y1/Y2, r6-r9 right (roles swapping each frame), lr a product, in, out and the count on the
// stack. Both: r10/r11 the sum, r12 addresses; q0/q1 the inputs then the outputs, q2 the
// previous inputs (>> 3), q3 and q8-q11 d and g*d, q12-q15 s, d8[0] g, q5 2^27 in each 64-bit
// lane.

#include "target.h"
        .section .note.GNU-stack, "", %progbits
// Assembled only where src/target.h picks the ARMv7 kernels, to the note above alone elsewhere.
#if defined(DCR_TARGET_ARMV7)
#include "filters/armv7/asm.h"

        .equ    SLOT_A, 0
        .equ    SLOT_B, 64
        .equ    SCRATCH, 128                    @ where the first turn's narrowing goes
        .equ    IN, 160                         @ stereo: in, out and groups left live here
        .equ    OUT, 164
        .equ    COUNT, 168
        .equ    FRAME, 176
        .equ    SAVED_H, FRAME + 36             @ r0 as pushed, above d8-d11 and the padding
        .equ    SAVED_OUT, FRAME + 40           @ r2 as pushed

@ g*d for the next eight samples into \slot, in three parts. Mono: x[n-1], x[n-2] are one and
@ two lanes back; stereo (left and right interleaved): two and four.
        .macro G0 channels
        .if \channels == 1
        vld1.32 {d0-d3}, [r1]!
        .else
        ldr     r12, [sp, #IN]
        vld1.32 {d0-d3}, [r12]!
        str     r12, [sp, #IN]
        .endif
        vshr.s32 q0, q0, #3
        vshr.s32 q1, q1, #3
        .if \channels == 1
        vext.32 q8, q2, q0, #3
        vext.32 q9, q2, q0, #2
        vext.32 q10, q0, q1, #3
        vext.32 q11, q0, q1, #2
        .else
        vext.32 q8, q2, q0, #2
        vmov    q9, q2
        vext.32 q10, q0, q1, #2
        vmov    q11, q0
        .endif
        vmov    q2, q1
        .endm
        .macro G1
        vsub.i32 q3, q0, q8
        vsub.i32 q1, q1, q10
        vsub.i32 q3, q3, q8
        vsub.i32 q1, q1, q10
        vadd.i32 q3, q3, q9
        vadd.i32 q1, q1, q11
        .endm
        .macro G2 slot
        vmull.s32 q8, d6, d8[0]
        vmull.s32 q9, d7, d8[0]
        vmull.s32 q10, d2, d8[0]
        vmull.s32 q11, d3, d8[0]
        add     r12, sp, #\slot
        vst1.64 {d16-d19}, [r12]!
        vst1.64 {d20-d23}, [r12]
        .endm

@ The eight s of \slot to outputs at r2, in two parts: the loads before G2 refills the slot,
@ the narrowing (into q0/q1) after G2 has used them.
        .macro S0 slot
        add     r12, sp, #\slot
        vld1.64 {d24-d27}, [r12]!
        vld1.64 {d28-d31}, [r12]
        vadd.i64 q12, q12, q5
        vadd.i64 q13, q13, q5
        vadd.i64 q14, q14, q5
        vadd.i64 q15, q15, q5
        .endm
        .macro S1 channels
        vshl.i64 q12, q12, #1
        vshl.i64 q13, q13, #1
        vshl.i64 q14, q14, #1
        vshl.i64 q15, q15, #1
        vqshrn.s64 d0, q12, #29
        vqshrn.s64 d1, q13, #29
        vqshrn.s64 d2, q14, #29
        vqshrn.s64 d3, q15, #29
        .if \channels == 1
        vst1.32 {d0-d3}, [r2]!
        .else
        ldr     r12, [sp, #OUT]
        vst1.32 {d0-d3}, [r12]!
        str     r12, [sp, #OUT]
        .endif
        .endm

@ One sample: s from g*d at [sp, #\off], Y1 and Y2 (the a2 part first: Y2 is older); s back
@ there and 4s into Y2's registers, which hold Y1 for the channel's next sample. \tmp takes the
@ unused low words of the products (mono r0; stereo Y2's high word, read by then).
        .macro STEP off, y1l, y1h, y2l, y2h, a1, a2, tmp
        ldrd    r10, r11, [sp, #\off]
        smlal   r10, r11, \a2, \y2h
        umull   \tmp, lr, \a2, \y2l
        adds    r10, r10, lr
        adc     r11, r11, #0
        subs    r10, r10, \y2l
        sbc     r11, r11, #0
        smlal   r10, r11, \a1, \y1h
        umull   \tmp, lr, \a1, \y1l
        adds    r10, r10, lr
        adc     r11, r11, #0
        strd    r10, r11, [sp, #\off]
        lsl     \y2h, r11, #2
        orr.w   \y2h, \y2h, r10, lsr #30
        lsl     \y2l, r10, #2
        .endm

@ Two samples: mono, Y1/Y2 in r4/r5 and r6/r7, a1 r8, a2 r9; stereo, one frame, left Y in
@ r2/r3 and r4/r5, right in r6/r7 and r8/r9 (the roles swapping each frame), a1 r0, a2 r1.
        .macro QUARTER slot, q, channels
        .if \channels == 1
        STEP    (\slot + 16 * \q), r4, r5, r6, r7, r8, r9, r0
        STEP    (\slot + 16 * \q + 8), r6, r7, r4, r5, r8, r9, r0
        .elseif (\q % 2) == 0
        STEP    (\slot + 16 * \q), r2, r3, r4, r5, r0, r1, r5
        STEP    (\slot + 16 * \q + 8), r6, r7, r8, r9, r0, r1, r9
        .else
        STEP    (\slot + 16 * \q), r4, r5, r2, r3, r0, r1, r3
        STEP    (\slot + 16 * \q + 8), r8, r9, r6, r7, r0, r1, r7
        .endif
        .endm

@ Narrow \pslot, form the next group into it, and run the chain through \cslot.
        .macro TURN pslot, cslot, channels
        S0      \pslot
        G0      \channels
        QUARTER \cslot, 0, \channels
        G1
        QUARTER \cslot, 1, \channels
        G2      \pslot
        QUARTER \cslot, 2, \channels
        S1      \channels
        QUARTER \cslot, 3, \channels
        .endm

        .macro CHAIN slot, channels
        QUARTER \slot, 0, \channels
        QUARTER \slot, 1, \channels
        QUARTER \slot, 2, \channels
        QUARTER \slot, 3, \channels
        .endm

@ The record's x1, x2 from the last inputs (not yet overwritten: their outputs come last).
        .macro LAST channels
        .if \channels == 1
        ldr     r0, [sp, #SAVED_H]
        ldr     r10, [r1, #-4]
        ldr     r11, [r1, #-8]
        strd    r10, r11, [r0]
        .else
        ldr     r12, [sp, #IN]
        ldr     lr, [sp, #SAVED_H]
        ldr     r10, [r12, #-8]
        ldr     r11, [r12, #-16]
        strd    r10, r11, [lr]
        ldr     r10, [r12, #-4]
        ldr     r11, [r12, #-12]
        strd    r10, r11, [lr, #24]
        .endif
        .endm

        .macro COUNT_DOWN channels
        .if \channels == 1
        subs    r3, r3, #1
        .else
        ldr     r12, [sp, #COUNT]
        subs    r12, r12, #1
        str     r12, [sp, #COUNT]
        .endif
        .endm

        .macro TO_OUT channels
        .if \channels == 1
        ldr     r2, [sp, #SAVED_OUT]
        .else
        ldr     r12, [sp, #SAVED_OUT]
        str     r12, [sp, #OUT]
        .endif
        .endm

        .macro KERNEL name, channels
        FUNCTION \name
        push    {r0, r2, r4-r11, lr}
        sub     sp, sp, #4                      @ 8-byte alignment
        vpush   {d8-d11}
        sub     sp, sp, #FRAME
        movw    r8, #0x781F
        movt    r8, #0x7FFF                     @ a1, and g
        vdup.32 d8, r8
        vmov.i32 q5, #0x08000000
        vshr.u64 q5, q5, #32                    @ 2^27
        .if \channels == 1
        movw    r9, #0x87E0
        movt    r9, #0xC000                     @ a2
        ldrd    r10, r11, [r0]                  @ x1, x2
        asr     r10, r10, #3
        asr     r11, r11, #3
        vmov    d5, r11, r10                    @ lanes 2 and 3: x[n-2], x[n-1], shifted
        ldrd    r4, r5, [r0, #8]                @ Y1
        ldrd    r6, r7, [r0, #16]               @ Y2
        add     r2, sp, #SCRATCH
        .else
        str     r1, [sp, #IN]
        str     r3, [sp, #COUNT]
        add     r12, sp, #SCRATCH
        str     r12, [sp, #OUT]
        mov     lr, r0
        ldrd    r10, r11, [lr]                  @ left x1, x2
        ldrd    r4, r5, [lr, #24]               @ right
        asr     r10, r10, #3
        asr     r11, r11, #3
        asr     r4, r4, #3
        asr     r5, r5, #3
        vmov    d4, r11, r5                     @ x[n-2]: lanes 0 and 1
        vmov    d5, r10, r4                     @ x[n-1]: lanes 2 and 3
        ldrd    r2, r3, [lr, #8]                @ left Y1
        ldrd    r4, r5, [lr, #16]               @ left Y2
        ldrd    r6, r7, [lr, #32]               @ right Y1
        mov     r0, r8                          @ a1
        ldrd    r8, r9, [lr, #40]               @ right Y2
        movw    r1, #0x87E0
        movt    r1, #0xC000                     @ a2
        .endif
        G0      \channels
        G1
        G2      SLOT_A
        COUNT_DOWN \channels
        beq     .L\name\()_only
        TURN    SLOT_B, SLOT_A, \channels       @ narrows nothing yet: into the scratch
        TO_OUT  \channels
        COUNT_DOWN \channels
1:      beq     .L\name\()_end_b
        TURN    SLOT_A, SLOT_B, \channels
        COUNT_DOWN \channels
        beq     .L\name\()_end_a
        TURN    SLOT_B, SLOT_A, \channels
        COUNT_DOWN \channels
        b       1b
.L\name\()_only:
        TO_OUT  \channels
        CHAIN   SLOT_A, \channels
        LAST    \channels
        S0      SLOT_A
        S1      \channels
        b       .L\name\()_done
.L\name\()_end_a:                               @ the last group in A, the one before in B
        S0      SLOT_B
        S1      \channels
        CHAIN   SLOT_A, \channels
        LAST    \channels
        S0      SLOT_A
        S1      \channels
        b       .L\name\()_done
.L\name\()_end_b:
        S0      SLOT_A
        S1      \channels
        CHAIN   SLOT_B, \channels
        LAST    \channels
        S0      SLOT_B
        S1      \channels
.L\name\()_done:
        .if \channels == 1
        strd    r4, r5, [r0, #8]
        strd    r6, r7, [r0, #16]
        .else
        ldr     lr, [sp, #SAVED_H]
        strd    r2, r3, [lr, #8]
        strd    r4, r5, [lr, #16]
        strd    r6, r7, [lr, #32]
        strd    r8, r9, [lr, #40]
        .endif
        add     sp, sp, #FRAME
        vpop    {d8-d11}
        add     sp, sp, #4
        pop     {r0, r2, r4-r11, pc}
        ENDFUNCTION \name
        .endm

        KERNEL  dcr_hp32_groups, 1
        KERNEL  dcr_hp32_groups_stereo, 2
#endif  // DCR_TARGET_ARMV7
