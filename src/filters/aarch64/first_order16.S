// SPDX-License-Identifier: Apache-2.0
// The 16-bit first-order filter's block loops for AArch64 (see first_order16.h).
//
// Per sample n:  T = 16384 + b0*x[n] + b1*x[n-1] + a1*y[n-1]  (modulo 2^32),  y[n] = sat16(T >> 15).
// Only the last multiply-accumulate and the shift depend on the previous output. The loops are
// software-pipelined for in-order cores: while sample n runs its chain, the feed-forward part of
// sample n+1 is finished, that of n+2 begun and the input of n+3 loaded, and outputs are stored
// a sample or two later, so that no instruction waits on the one just before it. T >> 15 leaves
// the 16-bit range exactly when T + T overflows (bit 31 of T ^ 2T); those rare samples take a
// branch out of line that saturates and comes back.
//
// void dcr_a64_fo16_mono(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx)
//   Filters 8 * groups samples (groups > 0), reading 8 * groups + 3.
// void dcr_a64_fo16_stereo(const int16_t *in, int16_t *out, uint64_t groups, int32_t *ctx)
//   Filters 4 * groups frames (groups > 0), reading 4 * groups + 3.
// ctx: b0, b1, a1 (sign-extended 16-bit values), then per channel the previous output y and the
// previous input x, updated on return. In place (in == out) is allowed: nothing is read after
// its slot has been written.

        .text
        .p2align 4
        .globl  dcr_a64_fo16_mono
        .hidden dcr_a64_fo16_mono
        .type   dcr_a64_fo16_mono, %function
// Mono: x w8-w11, T w12-w15 (each is P, then G, then T), y w16 w17 w20 w21, range checks w19 w22,
// each register used for the sample whose index it has modulo 4 (2 for the checks). The check of
// sample n is tested at the end of sample n+1's step; when it fails, sample n is saturated and
// sample n+1's sum, which took the unsaturated value, is corrected by a1 times the difference.
dcr_a64_fo16_mono:
        stp     x19, x20, [sp, #-48]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        ldp     w4, w5, [x3]            // b0, b1
        ldp     w6, w21, [x3, #8]       // a1, y[-1]
        ldr     w11, [x3, #16]          // x[-1]
        mov     w7, #16384
        ldrsh   w8, [x0]
        ldrsh   w9, [x0, #2]
        ldrsh   w10, [x0, #4]
        madd    w12, w5, w11, w7        // P0 = b1*x[-1] + 16384
        madd    w13, w5, w8, w7         // P1
        madd    w12, w4, w8, w12        // G0 = b0*x[0] + P0
1:
        madd    w12, w6, w21, w12
        madd    w14, w5, w9, w7
        asr     w16, w12, #15
        madd    w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #6]
        madd    w13, w6, w16, w13
        madd    w15, w5, w10, w7
        asr     w17, w13, #15
        madd    w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #8]
        tbnz    w19, #31, 81f
91:
        madd    w14, w6, w17, w14
        madd    w12, w5, w11, w7
        asr     w20, w14, #15
        madd    w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #10]
        strh    w16, [x1, #0]
        tbnz    w22, #31, 82f
92:
        madd    w15, w6, w20, w15
        madd    w13, w5, w8, w7
        asr     w21, w15, #15
        madd    w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #12]
        strh    w17, [x1, #2]
        tbnz    w19, #31, 83f
93:
        madd    w12, w6, w21, w12
        madd    w14, w5, w9, w7
        asr     w16, w12, #15
        madd    w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #14]
        strh    w20, [x1, #4]
        tbnz    w22, #31, 84f
94:
        madd    w13, w6, w16, w13
        madd    w15, w5, w10, w7
        asr     w17, w13, #15
        madd    w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #16]
        strh    w21, [x1, #6]
        tbnz    w19, #31, 85f
95:
        madd    w14, w6, w17, w14
        madd    w12, w5, w11, w7
        asr     w20, w14, #15
        madd    w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #18]
        strh    w16, [x1, #8]
        tbnz    w22, #31, 86f
96:
        madd    w15, w6, w20, w15
        madd    w13, w5, w8, w7
        asr     w21, w15, #15
        madd    w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #20]
        strh    w17, [x1, #10]
        tbnz    w19, #31, 87f
97:
        add     x0, x0, #16
        subs    x2, x2, #1
        tbnz    w22, #31, 88f
98:
        strh    w20, [x1, #12]
        strh    w21, [x1, #14]
        add     x1, x1, #16
        b.ne    1b
        stp     w21, w11, [x3, #12]     // y and x of the last sample
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #48
        ret
81:     asr     w23, w12, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       91b
82:     asr     w23, w13, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       92b
83:     asr     w23, w14, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       93b
84:     asr     w23, w15, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w21
        mov     w21, w23
        madd    w12, w6, w24, w12
        asr     w16, w12, #15
        eor     w19, w12, w12, lsl #1
        b       94b
85:     asr     w23, w12, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       95b
86:     asr     w23, w13, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       96b
87:     asr     w23, w14, #31
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       97b
88:     asr     w21, w15, #31
        eor     w21, w21, #0x7fff
        b       98b
        .size   dcr_a64_fo16_mono, . - dcr_a64_fo16_mono

// Stereo: the two channels' chains side by side, each instruction of one channel next to its twin
// of the other, so that neither chain waits on the other; both checks share one branch. Left:
// x w8-w11, T w12-w15, y w16 w17; right: x w19 w20 w21 w24, T w25-w28, y w22 w23.
        .p2align 4
        .globl  dcr_a64_fo16_stereo
        .hidden dcr_a64_fo16_stereo
        .type   dcr_a64_fo16_stereo, %function
dcr_a64_fo16_stereo:
        stp     x19, x20, [sp, #-80]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        ldp     w4, w5, [x3]            // b0, b1
        ldr     w6, [x3, #8]            // a1
        ldp     w17, w11, [x3, #12]     // left y[-1], x[-1]
        ldp     w23, w24, [x3, #20]     // right y[-1], x[-1]
        mov     w7, #16384
        ldrsh   w8, [x0]
        ldrsh   w19, [x0, #2]
        ldrsh   w9, [x0, #4]
        ldrsh   w20, [x0, #6]
        ldrsh   w10, [x0, #8]
        ldrsh   w21, [x0, #10]
        madd    w12, w5, w11, w7
        madd    w25, w5, w24, w7
        madd    w13, w5, w8, w7
        madd    w26, w5, w19, w7
        madd    w12, w4, w8, w12
        madd    w25, w4, w19, w25
1:
        madd    w12, w6, w17, w12
        madd    w25, w6, w23, w25
        madd    w13, w4, w9, w13
        ldrsh   w11, [x0, #12]
        madd    w26, w4, w20, w26
        ldrsh   w24, [x0, #14]
        asr     w16, w12, #15
        cmn     w12, w12
        asr     w22, w25, #15
        ccmn    w25, w25, #1, vc
        madd    w14, w5, w9, w7
        madd    w27, w5, w20, w7
        b.vs    80f
90:
        strh    w16, [x1, #0]
        strh    w22, [x1, #2]
        madd    w13, w6, w16, w13
        madd    w26, w6, w22, w26
        madd    w14, w4, w10, w14
        ldrsh   w8, [x0, #16]
        madd    w27, w4, w21, w27
        ldrsh   w19, [x0, #18]
        asr     w17, w13, #15
        cmn     w13, w13
        asr     w23, w26, #15
        ccmn    w26, w26, #1, vc
        madd    w15, w5, w10, w7
        madd    w28, w5, w21, w7
        b.vs    81f
91:
        strh    w17, [x1, #4]
        strh    w23, [x1, #6]
        madd    w14, w6, w17, w14
        madd    w27, w6, w23, w27
        madd    w15, w4, w11, w15
        ldrsh   w9, [x0, #20]
        madd    w28, w4, w24, w28
        ldrsh   w20, [x0, #22]
        asr     w16, w14, #15
        cmn     w14, w14
        asr     w22, w27, #15
        ccmn    w27, w27, #1, vc
        madd    w12, w5, w11, w7
        madd    w25, w5, w24, w7
        b.vs    82f
92:
        strh    w16, [x1, #8]
        strh    w22, [x1, #10]
        madd    w15, w6, w16, w15
        madd    w28, w6, w22, w28
        madd    w12, w4, w8, w12
        ldrsh   w10, [x0, #24]
        madd    w25, w4, w19, w25
        ldrsh   w21, [x0, #26]
        asr     w17, w15, #15
        cmn     w15, w15
        asr     w23, w28, #15
        ccmn    w28, w28, #1, vc
        madd    w13, w5, w8, w7
        madd    w26, w5, w19, w7
        b.vs    83f
93:
        strh    w17, [x1, #12]
        strh    w23, [x1, #14]
        add     x0, x0, #16
        add     x1, x1, #16
        subs    x2, x2, #1
        b.ne    1b
        stp     w17, w11, [x3, #12]
        stp     w23, w24, [x3, #20]
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #80
        ret
80:     cmn     w12, w12
        b.vc    70f
        asr     w16, w12, #31
        eor     w16, w16, #0x7fff
70:     cmn     w25, w25
        b.vc    90b
        asr     w22, w25, #31
        eor     w22, w22, #0x7fff
        b       90b
81:     cmn     w13, w13
        b.vc    71f
        asr     w17, w13, #31
        eor     w17, w17, #0x7fff
71:     cmn     w26, w26
        b.vc    91b
        asr     w23, w26, #31
        eor     w23, w23, #0x7fff
        b       91b
82:     cmn     w14, w14
        b.vc    72f
        asr     w16, w14, #31
        eor     w16, w16, #0x7fff
72:     cmn     w27, w27
        b.vc    92b
        asr     w22, w27, #31
        eor     w22, w22, #0x7fff
        b       92b
83:     cmn     w15, w15
        b.vc    73f
        asr     w17, w15, #31
        eor     w17, w17, #0x7fff
73:     cmn     w28, w28
        b.vc    93b
        asr     w23, w28, #31
        eor     w23, w23, #0x7fff
        b       93b
        .size   dcr_a64_fo16_stereo, . - dcr_a64_fo16_stereo

        .section .note.GNU-stack, "", %progbits
