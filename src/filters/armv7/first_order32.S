// SPDX-License-Identifier: Apache-2.0
// The 32-bit first-order filter's short-chain step for ARMv7-A with NEON (Thumb-2), whole groups
// of eight samples, the reset's coefficients only (first_order32.h drives it).
//
// With d = x[n] - x[n-1], the step y = clamp32((32764 y + 32766 d + 16384) >> 15) is, exactly,
//   w  = 8192 - d,  Qh = d + (w >> 14),  Ql = (w mod 2^14) >> 1       (no feedback)
//   y' = clamp32(y + ((Ql - y) >> 13) + Qh)                            (the chain)
// because (32766 d + 16384) >> 2 = Qh * 2^13 + Ql with 0 <= Ql < 2^13, and for an integer y,
// floor((F - 4y) / 2^15) = floor((floor(F / 4) - y) / 2^13). Every value fits in 32 bits as long
// as d and w do and Ql - y does; the instructions that could leave that range saturate (vqsub,
// qsub) and raise the sticky flags, and qadd raises one when the output clamps. Any flag raised
// in a call makes it return nonzero: the caller then runs the portable step over the same
// samples, from the history it passed in and the copy of the input written here (so in-place
// calls redo correctly). A flag means a full-scale step, a clamped output or an output within
// 2^13 of the negative rail; other blocks never take the slow way.
//
// NEON forms Qh and Ql for the next group into one of two 64-byte slots on the stack while the
// scalar chain runs through the other: sub, add, qadd, with the mono chain's qsub beside it (the
// flag only); the two stereo chains interleaved, with qsub in them. The next group is loaded
// before the current one's output is stored and x[n-1] comes from the previous group's register,
// so the output may be the input. 32-bit accesses without alignment hints: buffers aligned to
// their sample are fine.
//
// uint32_t dcr_fo32_groups_mono(Fo32Groups *h, const int32_t *in, int32_t *out, uint32_t groups)
// uint32_t dcr_fo32_groups_stereo(Fo32Groups *h, const int32_t *in, int32_t *out, uint32_t groups)
// h: y[2] at 0, x[n-1][2] at 8 (both read and written), the copy's address at 16; groups >= 1.
// Returns bit 27 of FPSCR | APSR: 0 when the output is exact.
//
// Registers: r0 the copy, r1 in, r2 out, r3 groups left to load, r4/r5 y (mono: alternately;
// stereo: left, right), r6-r9 two (Ql, Qh) pairs, r10/r11 the chain's sums, r12 and lr the slots;
// q0/q1 and q2/q3 input groups, q8-q11 the forming (Ql, Qh), q15 8192 in each lane.

#include "target.h"
        .section .note.GNU-stack, "", %progbits
// Assembled only where src/target.h picks the ARMv7 kernels, to the note above alone elsewhere.
#if defined(DCR_TARGET_ARMV7)
#include "filters/armv7/asm.h"

@ NEON part of a group, one instruction a macro, so that the turn below can spread them between
@ the chain's parts, each after the ones it waits for: \c0/\c1 the group (d halves \c0lo to
@ \c1hi), \prev the register before \c0, \slot where its (Ql, Qh) go.
        .macro NLOAD c0lo, c1hi
        vld1.32 {\c0lo-\c1hi}, [r1]!
        .endm
        .macro NCOPY c0lo, c1hi
        vst1.32 {\c0lo-\c1hi}, [r0]!
        .endm
        .macro NPREV0 prev, c0, channels
        vext.32 q8, \prev, \c0, #(4 - \channels)
        .endm
        .macro NPREV1 c0, c1, channels
        vext.32 q10, \c0, \c1, #(4 - \channels)
        .endm
        .macro ND0 c0
        vqsub.s32 q9, \c0, q8
        .endm
        .macro ND1 c1
        vqsub.s32 q11, \c1, q10
        .endm
        .macro NW0
        vqsub.s32 q8, q15, q9
        .endm
        .macro NW1
        vqsub.s32 q10, q15, q11
        .endm
        .macro NQH0
        vsra.s32 q9, q8, #14
        .endm
        .macro NQH1
        vsra.s32 q11, q10, #14
        .endm
        .macro NQL0
        vshl.i32 q8, q8, #18
        vshr.u32 q8, q8, #19
        .endm
        .macro NQL1a
        vshl.i32 q10, q10, #18
        .endm
        .macro NSTORE slot
        vshr.u32 q10, q10, #19
        vst2.32 {d16-d19}, [\slot]!
        vst2.32 {d20-d23}, [\slot]
        sub     \slot, \slot, #32
        .endm
@ All of it at once, for the first group.
        .macro NGROUP c0lo, c1hi, c0, c1, prev, slot, channels
        NLOAD   \c0lo, \c1hi
        NPREV0  \prev, \c0, \channels
        NCOPY   \c0lo, \c1hi
        NPREV1  \c0, \c1, \channels
        ND0     \c0
        ND1     \c1
        NW0
        NW1
        NQH0
        NQH1
        NQL0
        NQL1a
        NSTORE  \slot
        .endm

@ A quarter of the chain through a slot, two mono samples or one stereo frame, in four parts
@ (\part 1-4): the loads, and the chain in three steps, the last storing the pair.
        .macro QP slot, q, part, channels
        .if \part == 1
        ldrd    r6, r7, [\slot, #(16 * \q)]
        ldrd    r8, r9, [\slot, #(16 * \q + 8)]
        .elseif \channels == 1
        .if \part == 2
        sub     r10, r6, r4
        qsub    r6, r6, r4                      @ the flag only: off the chain
        add.w   r10, r4, r10, asr #13
        qadd    r5, r10, r7
        .elseif \part == 3
        sub     r11, r8, r5
        qsub    r8, r8, r5
        add.w   r11, r5, r11, asr #13
        .else
        qadd    r4, r11, r9
        strd    r5, r4, [r2, #(8 * \q)]
        .endif
        .else
        .if \part == 2
        qsub    r10, r6, r4
        qsub    r11, r8, r5
        .elseif \part == 3
        add.w   r10, r4, r10, asr #13
        add.w   r11, r5, r11, asr #13
        .else
        qadd    r4, r10, r7
        qadd    r5, r11, r9
        strd    r4, r5, [r2, #(8 * \q)]
        .endif
        .endif
        .endm

        .macro QUARTER slot, q, channels
        QP      \slot, \q, 1, \channels
        QP      \slot, \q, 2, \channels
        QP      \slot, \q, 3, \channels
        QP      \slot, \q, 4, \channels
        .endm

@ The next group's NEON part between the current group's chain.
        .macro TURN c0lo, c1hi, c0, c1, prev, nslot, cslot, channels
        QP      \cslot, 0, 1, \channels
        NLOAD   \c0lo, \c1hi
        QP      \cslot, 0, 2, \channels
        QP      \cslot, 0, 3, \channels
        NPREV0  \prev, \c0, \channels
        QP      \cslot, 0, 4, \channels
        NCOPY   \c0lo, \c1hi
        QP      \cslot, 1, 1, \channels
        NPREV1  \c0, \c1, \channels
        QP      \cslot, 1, 2, \channels
        ND0     \c0
        QP      \cslot, 1, 3, \channels
        QP      \cslot, 1, 4, \channels
        ND1     \c1
        QP      \cslot, 2, 1, \channels
        NW0
        QP      \cslot, 2, 2, \channels
        NW1
        QP      \cslot, 2, 3, \channels
        QP      \cslot, 2, 4, \channels
        NQH0
        QP      \cslot, 3, 1, \channels
        NQH1
        QP      \cslot, 3, 2, \channels
        NQL0
        QP      \cslot, 3, 3, \channels
        NQL1a
        QP      \cslot, 3, 4, \channels
        NSTORE  \nslot
        add     r2, r2, #32
        .endm

        .macro CHAIN slot, channels
        QUARTER \slot, 0, \channels
        QUARTER \slot, 1, \channels
        QUARTER \slot, 2, \channels
        QUARTER \slot, 3, \channels
        add     r2, r2, #32
        .endm

        .macro KERNEL name, channels
        FUNCTION \name
        push    {r0, r4-r11, lr}
        sub     sp, sp, #128
        vmrs    r10, fpscr
        bic     r10, r10, #(1 << 27)            @ QC
        vmsr    fpscr, r10
        movs    r10, #0
        msr     APSR_nzcvq, r10                 @ Q
        ldrd    r4, r5, [r0]                    @ y
        ldrd    r6, r7, [r0, #8]                @ x[n-1]
        ldr     r0, [r0, #16]                   @ the copy
        .if \channels == 1
        vdup.32 q3, r6                          @ lane 3
        .else
        vmov    d7, r6, r7                      @ lanes 2 and 3
        .endif
        vmov.i32 q15, #8192
        mov     r12, sp
        add     lr, sp, #64
        NGROUP  d0, d3, q0, q1, q3, r12, \channels
        subs    r3, r3, #1
1:      beq     2f
        TURN    d4, d7, q2, q3, q1, lr, r12, \channels
        subs    r3, r3, #1
        beq     3f
        TURN    d0, d3, q0, q1, q3, r12, lr, \channels
        subs    r3, r3, #1
        b       1b
2:      CHAIN   r12, \channels
        vmov    r6, r7, d3
        b       4f
3:      CHAIN   lr, \channels
        vmov    r6, r7, d7
4:      ldr     r0, [sp, #128]
        .if \channels == 1
        str     r4, [r0]
        str     r7, [r0, #8]
        .else
        strd    r4, r5, [r0]
        strd    r6, r7, [r0, #8]
        .endif
        vmrs    r10, fpscr
        mrs     r11, apsr
        orr     r10, r10, r11
        and     r0, r10, #(1 << 27)
        add     sp, sp, #128
        pop     {r1, r4-r11, pc}
        ENDFUNCTION \name
        .endm

        KERNEL  dcr_fo32_groups_mono, 1
        KERNEL  dcr_fo32_groups_stereo, 2
#endif  // DCR_TARGET_ARMV7
