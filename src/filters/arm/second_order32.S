@ SPDX-License-Identifier: Apache-2.0
@ The second-order filter's block loop for ARMv7-A with NEON (Thumb-2): one channel, whole
@ groups of eight samples, the reset's coefficients (second_order32.h drives it).
@
@ Per sample, with d the second difference of the inputs pre-shifted by 3 and Y = 4s (mod 2^64):
@   s = g*d + a1*Y1h + floor(a1*Y1l / 2^32) + a2*Y2h + floor(a2*Y2l / 2^32)     (mod 2^64)
@ where a1 > 0, so floor(a1*Y1l / 2^32) is the high word of the unsigned product, and a2 < 0, so
@ floor(a2*Y2l / 2^32) is that of a2 read as unsigned, less Y2l: the same sums as the portable
@ step, exact for every record. The output is clamp32((2s + 2^28) >> 29), the doubling and the
@ rounding constant wrapping modulo 2^64 as they do there: 2(s + 2^27) (vadd, vshl) and a
@ saturating narrow that only truncates (vqshrn #29).
@
@ NEON forms g*d for the next group (vmull) into one of two 64-byte slots on the stack and
@ narrows the previous group's s from the same slot beforehand, while the scalar chain (two
@ smlal, two umull and the carries) runs through the other slot, writing s over g*d. Outputs
@ trail the inputs by a group and x[n-1], x[n-2] come from the previous group's register, so the
@ output may be the input. 32-bit accesses without alignment hints.
@
@ void dcr_hp32_groups(DcrHp32Channel *h, const int32_t *in, int32_t *out, uint32_t groups)
@ h: x1, x2 at 0 and 4, Y1 at 8, Y2 at 16 (low word first); read and written. groups >= 1.
@
@ Registers: r0 and lr a product, r1 in, r2 out, r3 groups left to load, r4/r5 and r6/r7 Y1 and
@ Y2 (their roles swap each sample), r8 a1, r9 a2, r10/r11 the sum, r12 slot addresses;
@ q0/q1 the inputs then the outputs, q2 the previous inputs (>> 3), q3 and q8-q11 d and g*d,
@ q12-q15 s, d8[0] g, q5 2^27 in each 64-bit lane.

        .syntax unified
        .arch armv7-a
        .fpu neon
        .thumb
        .text

        .equ    SLOT_A, 0
        .equ    SLOT_B, 64
        .equ    SCRATCH, 128                    @ where the first turn's narrowing goes
        .equ    FRAME, 160
        .equ    SAVED_H, FRAME + 36             @ r0 as pushed, above d8-d11 and the padding
        .equ    SAVED_OUT, FRAME + 40           @ r2 as pushed

@ g*d for the next eight samples into \slot, in three parts.
        .macro G0
        vld1.32 {d0-d3}, [r1]!
        vshr.s32 q0, q0, #3
        vshr.s32 q1, q1, #3
        vext.32 q8, q2, q0, #3
        vext.32 q9, q2, q0, #2
        vext.32 q10, q0, q1, #3
        vext.32 q11, q0, q1, #2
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
        .macro S1
        vshl.i64 q12, q12, #1
        vshl.i64 q13, q13, #1
        vshl.i64 q14, q14, #1
        vshl.i64 q15, q15, #1
        vqshrn.s64 d0, q12, #29
        vqshrn.s64 d1, q13, #29
        vqshrn.s64 d2, q14, #29
        vqshrn.s64 d3, q15, #29
        vst1.32 {d0-d3}, [r2]!
        .endm

@ One sample of the chain: s from g*d at [sp, #\off] and Y1, Y2; s back there, 4s into Y2's
@ registers (Y1 of the next sample).
        .macro STEP off, y1l, y1h, y2l, y2h
        ldrd    r10, r11, [sp, #\off]
        smlal   r10, r11, r9, \y2h
        umull   r0, lr, r9, \y2l
        adds    r10, r10, lr
        adc     r11, r11, #0
        subs    r10, r10, \y2l
        sbc     r11, r11, #0
        smlal   r10, r11, r8, \y1h
        umull   r0, lr, r8, \y1l
        adds    r10, r10, lr
        adc     r11, r11, #0
        strd    r10, r11, [sp, #\off]
        lsl     \y2h, r11, #2
        orr.w   \y2h, \y2h, r10, lsr #30
        lsl     \y2l, r10, #2
        .endm

        .macro QUARTER slot, q
        STEP    (\slot + 16 * \q), r4, r5, r6, r7
        STEP    (\slot + 16 * \q + 8), r6, r7, r4, r5
        .endm

@ Narrow \pslot, form the next group into it, and run the chain through \cslot.
        .macro TURN pslot, cslot
        S0      \pslot
        G0
        QUARTER \cslot, 0
        G1
        QUARTER \cslot, 1
        G2      \pslot
        QUARTER \cslot, 2
        S1
        QUARTER \cslot, 3
        .endm

        .macro CHAIN slot
        QUARTER \slot, 0
        QUARTER \slot, 1
        QUARTER \slot, 2
        QUARTER \slot, 3
        .endm

@ The last inputs into the record's x1, x2 (still unwritten: their outputs come last).
        .macro LAST_INPUTS
        ldr     r0, [sp, #SAVED_H]
        ldr     r10, [r1, #-4]
        ldr     r11, [r1, #-8]
        strd    r10, r11, [r0]
        .endm

        .global dcr_hp32_groups
        .hidden dcr_hp32_groups
        .type   dcr_hp32_groups, %function
        .thumb_func
dcr_hp32_groups:
        push    {r0, r2, r4-r11, lr}
        sub     sp, sp, #4                      @ 8-byte alignment
        vpush   {d8-d11}
        sub     sp, sp, #FRAME
        ldrd    r10, r11, [r0]                  @ x1, x2
        asr     r10, r10, #3
        asr     r11, r11, #3
        vmov    d5, r11, r10                    @ lanes 2 and 3: x[n-2], x[n-1], shifted
        ldrd    r4, r5, [r0, #8]                @ Y1
        ldrd    r6, r7, [r0, #16]               @ Y2
        movw    r8, #0x781F
        movt    r8, #0x7FFF                     @ a1, and g
        movw    r9, #0x87E0
        movt    r9, #0xC000                     @ a2
        vdup.32 d8, r8
        vmov.i32 q5, #0x08000000
        vshr.u64 q5, q5, #32                    @ 2^27
        add     r2, sp, #SCRATCH
        G0
        G1
        G2      SLOT_A
        subs    r3, r3, #1
        beq     .Lonly
        TURN    SLOT_B, SLOT_A                  @ narrows nothing yet: into the scratch
        ldr     r2, [sp, #SAVED_OUT]
        subs    r3, r3, #1
1:      beq     .Lend_b
        TURN    SLOT_A, SLOT_B
        subs    r3, r3, #1
        beq     .Lend_a
        TURN    SLOT_B, SLOT_A
        subs    r3, r3, #1
        b       1b
.Lonly:
        ldr     r2, [sp, #SAVED_OUT]
        CHAIN   SLOT_A
        LAST_INPUTS
        S0      SLOT_A
        S1
        b       .Ldone
.Lend_a:                                        @ group in A, the one before in B
        S0      SLOT_B
        S1
        CHAIN   SLOT_A
        LAST_INPUTS
        S0      SLOT_A
        S1
        b       .Ldone
.Lend_b:
        S0      SLOT_A
        S1
        CHAIN   SLOT_B
        LAST_INPUTS
        S0      SLOT_B
        S1
.Ldone:
        strd    r4, r5, [r0, #8]
        strd    r6, r7, [r0, #16]
        add     sp, sp, #FRAME
        vpop    {d8-d11}
        add     sp, sp, #4
        pop     {r0, r2, r4-r11, pc}
        .size   dcr_hp32_groups, .-dcr_hp32_groups

        .section .note.GNU-stack, "", %progbits
