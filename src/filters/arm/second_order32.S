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

@ g*d for the next eight samples into \slot, in three parts. Mono: x[n-1], x[n-2] are one and
@ two lanes back; stereo (left and right interleaved): two and four.
        .macro G0 channels
        vld1.32 {d0-d3}, [r1]!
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

@ The feedback from Y (\yl, \yh) through a2, a2*Yh + floor(a2*Yl / 2^32), added to the sum at
@ [sp, #\off]: into r10/r11, and back there unless \keep (the sample goes on at once).
        .macro FEED2 off, yl, yh, keep=0
        ldrd    r10, r11, [sp, #\off]
        smlal   r10, r11, r9, \yh
        umull   r0, lr, r9, \yl
        adds    r10, r10, lr
        adc     r11, r11, #0
        subs    r10, r10, \yl
        sbc     r11, r11, #0
        .if \keep == 0
        strd    r10, r11, [sp, #\off]
        .endif
        .endm

@ The rest of one sample: s from the sum at [sp, #\off] and the feedback from Y1 through a1;
@ s back there, and 4s into \yl, \yh.
        .macro FEED1 off, y1l, y1h, yl, yh
        smlal   r10, r11, r8, \y1h
        umull   r0, lr, r8, \y1l
        adds    r10, r10, lr
        adc     r11, r11, #0
        strd    r10, r11, [sp, #\off]
        lsl     \yh, r11, #2
        orr.w   \yh, \yh, r10, lsr #30
        lsl     \yl, r10, #2
        .endm

@ Mono: Y1 and Y2 in registers (r4/r5, r6/r7, the roles swapping each sample); the a2 part of
@ each sample when it starts. Stereo: only Y1 of each channel (left r4/r5, right r6/r7); each
@ new Y's a2 part goes at once into the sum of its channel's sample after next, which sits two
@ frames on: in this slot, or in the next group's slot \nslot (filled by then).
        .macro QUARTER slot, q, channels, nslot
        .if \channels == 1
        FEED2   (\slot + 16 * \q), r6, r7, 1
        FEED1   (\slot + 16 * \q), r4, r5, r6, r7
        FEED2   (\slot + 16 * \q + 8), r4, r5, 1
        FEED1   (\slot + 16 * \q + 8), r6, r7, r4, r5
        .else
        ldrd    r10, r11, [sp, #(\slot + 16 * \q)]
        FEED1   (\slot + 16 * \q), r4, r5, r4, r5
        ldrd    r10, r11, [sp, #(\slot + 16 * \q + 8)]
        FEED1   (\slot + 16 * \q + 8), r6, r7, r6, r7
        .if \q < 2
        FEED2   (\slot + 16 * \q + 32), r4, r5
        FEED2   (\slot + 16 * \q + 40), r6, r7
        .else
        FEED2   (\nslot + 16 * \q - 32), r4, r5
        FEED2   (\nslot + 16 * \q - 24), r6, r7
        .endif
        .endif
        .endm

@ Narrow \pslot, form the next group into it, and run the chain through \cslot.
        .macro TURN pslot, cslot, channels
        S0      \pslot
        G0      \channels
        QUARTER \cslot, 0, \channels, \pslot
        G1
        QUARTER \cslot, 1, \channels, \pslot
        G2      \pslot
        QUARTER \cslot, 2, \channels, \pslot
        S1
        QUARTER \cslot, 3, \channels, \pslot
        .endm

        .macro CHAIN slot, other, channels
        QUARTER \slot, 0, \channels, \other
        QUARTER \slot, 1, \channels, \other
        QUARTER \slot, 2, \channels, \other
        QUARTER \slot, 3, \channels, \other
        .endm

@ The record's x1, x2 from the last inputs (not yet overwritten: their outputs come last) and,
@ for stereo, Y2 from the s of the frame before the last, in \slot.
        .macro LAST slot, channels
        ldr     r0, [sp, #SAVED_H]
        .if \channels == 1
        ldr     r10, [r1, #-4]
        ldr     r11, [r1, #-8]
        strd    r10, r11, [r0]
        .else
        ldr     r10, [r1, #-8]
        ldr     r11, [r1, #-16]
        strd    r10, r11, [r0]
        ldr     r10, [r1, #-4]
        ldr     r11, [r1, #-12]
        strd    r10, r11, [r0, #24]
        ldrd    r10, r11, [sp, #(\slot + 32)]
        lsl     r11, r11, #2
        orr.w   r11, r11, r10, lsr #30
        lsl     r10, r10, #2
        strd    r10, r11, [r0, #16]
        ldrd    r10, r11, [sp, #(\slot + 40)]
        lsl     r11, r11, #2
        orr.w   r11, r11, r10, lsr #30
        lsl     r10, r10, #2
        strd    r10, r11, [r0, #40]
        .endif
        .endm

        .macro KERNEL name, channels
        .global \name
        .hidden \name
        .type   \name, %function
        .thumb_func
\name:
        push    {r0, r2, r4-r11, lr}
        sub     sp, sp, #4                      @ 8-byte alignment
        vpush   {d8-d11}
        sub     sp, sp, #FRAME
        movw    r8, #0x781F
        movt    r8, #0x7FFF                     @ a1, and g
        movw    r9, #0x87E0
        movt    r9, #0xC000                     @ a2
        vdup.32 d8, r8
        vmov.i32 q5, #0x08000000
        vshr.u64 q5, q5, #32                    @ 2^27
        .if \channels == 1
        ldrd    r10, r11, [r0]                  @ x1, x2
        asr     r10, r10, #3
        asr     r11, r11, #3
        vmov    d5, r11, r10                    @ lanes 2 and 3: x[n-2], x[n-1], shifted
        ldrd    r4, r5, [r0, #8]                @ Y1
        ldrd    r6, r7, [r0, #16]               @ Y2
        G0      \channels
        G1
        G2      SLOT_A
        .else
        ldrd    r10, r11, [r0]                  @ left x1, x2
        ldrd    r4, r5, [r0, #24]               @ right
        asr     r10, r10, #3
        asr     r11, r11, #3
        asr     r4, r4, #3
        asr     r5, r5, #3
        vmov    d4, r11, r5                     @ x[n-2]: lanes 0 and 1
        vmov    d5, r10, r4                     @ x[n-1]: lanes 2 and 3
        G0      \channels
        G1
        G2      SLOT_A
        ldr     r12, [sp, #SAVED_H]             @ the a2 part of the first two frames
        ldrd    r4, r5, [r12, #16]              @ left Y2
        FEED2   SLOT_A, r4, r5
        ldrd    r4, r5, [r12, #40]              @ right Y2
        FEED2   (SLOT_A + 8), r4, r5
        ldrd    r6, r7, [r12, #32]              @ right Y1
        FEED2   (SLOT_A + 24), r6, r7
        ldrd    r4, r5, [r12, #8]               @ left Y1
        FEED2   (SLOT_A + 16), r4, r5
        .endif
        add     r2, sp, #SCRATCH
        subs    r3, r3, #1
        beq     .L\name\()_only
        TURN    SLOT_B, SLOT_A, \channels       @ narrows nothing yet: into the scratch
        ldr     r2, [sp, #SAVED_OUT]
        subs    r3, r3, #1
1:      beq     .L\name\()_end_b
        TURN    SLOT_A, SLOT_B, \channels
        subs    r3, r3, #1
        beq     .L\name\()_end_a
        TURN    SLOT_B, SLOT_A, \channels
        subs    r3, r3, #1
        b       1b
.L\name\()_only:
        ldr     r2, [sp, #SAVED_OUT]
        CHAIN   SLOT_A, SLOT_B, \channels
        LAST    SLOT_A, \channels
        S0      SLOT_A
        S1
        b       .L\name\()_done
.L\name\()_end_a:                               @ the last group in A, the one before in B
        S0      SLOT_B
        S1
        CHAIN   SLOT_A, SLOT_B, \channels
        LAST    SLOT_A, \channels
        S0      SLOT_A
        S1
        b       .L\name\()_done
.L\name\()_end_b:
        S0      SLOT_A
        S1
        CHAIN   SLOT_B, SLOT_A, \channels
        LAST    SLOT_B, \channels
        S0      SLOT_B
        S1
.L\name\()_done:
        .if \channels == 1
        strd    r4, r5, [r0, #8]
        strd    r6, r7, [r0, #16]
        .else
        strd    r4, r5, [r0, #8]
        strd    r6, r7, [r0, #32]
        .endif
        add     sp, sp, #FRAME
        vpop    {d8-d11}
        add     sp, sp, #4
        pop     {r0, r2, r4-r11, pc}
        .size   \name, .-\name
        .endm

        KERNEL  dcr_hp32_groups, 1
        KERNEL  dcr_hp32_groups_stereo, 2

        .section .note.GNU-stack, "", %progbits
