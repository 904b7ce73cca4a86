// SPDX-License-Identifier: Apache-2.0
// The first-order filters' block loops for AArch64 (see first_order.h).
//
// Per sample n:  T = 16384 + b0*x[n] + b1*x[n-1] + a1*y[n-1]  (modulo 2^32 for 16-bit samples,
// 2^64 for 32-bit ones),  y[n] = sat(T >> 15). Only the last multiply-accumulate and the shift
// depend on the previous output. The loops are software-pipelined for in-order cores: while
// sample n runs its chain, the feed-forward part of sample n+1 is finished, that of n+2 begun and
// the input of n+3 loaded; outputs are stored two samples later and each range check is tested a
// sample later, so that no instruction waits on the one just before it. A failed check (rare:
// only full-scale signals saturate) branches out of line: the sample is saturated, and the next
// sample's sum, formed with the unsaturated value, is corrected by a1 times the difference.
//
// Mono registers: x w8-w11, sums w/x12-15 (each is P = b1*x[n-1] + 16384, then G = P + b0*x[n],
// then T), y w16 w17 w20 w21, checks w/x19 w/x22, each used for the sample whose index it has
// modulo 4 (2 for the checks). 16-bit: T >> 15 leaves the range exactly when bit 31 of T ^ 2T is set;
// 32-bit: when the shifted sum differs from its low word sign-extended.
//
// void dcr_a64_fo{16,32}_mono(const SAMPLE *in, SAMPLE *out, uint64_t groups, int32_t *ctx)
//   Filters 16 * groups samples (groups > 0), reading 3 samples further (the _mono8 forms: 8 *
//   groups, for what is left of a block). ctx: b0, b1, a1 (16-bit ones sign-extended), the
//   previous output y and the previous input x, both updated on return.
// void dcr_a64_fo{16,32}_stereo[_d](const SAMPLE *in, SAMPLE *out, uint64_t groups, int32_t *ctx)
//   Filters 8 * groups stereo frames (groups > 0), reading 2 frames further, the two channels'
//   chains side by side so that neither waits on the other, their range checks tested together
//   a frame later (one branch). ctx: b0, b1, a1, then y and x of each channel; y is updated on
//   return, x is the caller's to keep (the last input, overwritten in place). The _d forms are
//   for b1 == -b0 (the reset's coefficients), where b0*x + b1*xp is b0*(x - xp): one multiply
//   fewer per sample (the input step in 64 bits for 32-bit samples).
// In place (in == out) is allowed: no slot is read after it has been written.

        .text

        .p2align 4
        .globl  dcr_a64_fo16_mono
        .hidden dcr_a64_fo16_mono
        .type   dcr_a64_fo16_mono, %function
dcr_a64_fo16_mono:
        stp     x19, x20, [sp, #-64]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        str     x25, [sp, #48]
        ldp     w4, w5, [x3]            // b0, b1
        ldp     w6, w21, [x3, #8]       // a1, y[-1]
        ldr     w11, [x3, #16]          // x[-1]
        mov     w7, #16384
        sxtw    x25, w6                 // a1, for corrections
        ldrsh   w8, [x0, #0]
        ldrsh   w9, [x0, #2]
        ldrsh   w10, [x0, #4]
        madd   w12, w5, w11, w7       // P0 = b1*x[-1] + 16384
        madd   w13, w5, w8, w7        // P1
        madd   w12, w4, w8, w12       // G0 = b0*x[0] + P0
1:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #6]
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #8]
        tbnz    w19, #31, 81f
91:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #10]
        strh    w16, [x1, #0]
        tbnz    w22, #31, 82f
92:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #12]
        strh    w17, [x1, #2]
        tbnz    w19, #31, 83f
93:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #14]
        strh    w20, [x1, #4]
        tbnz    w22, #31, 84f
94:
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #16]
        strh    w21, [x1, #6]
        tbnz    w19, #31, 85f
95:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #18]
        strh    w16, [x1, #8]
        tbnz    w22, #31, 86f
96:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #20]
        strh    w17, [x1, #10]
        tbnz    w19, #31, 87f
97:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #22]
        strh    w20, [x1, #12]
        tbnz    w22, #31, 88f
98:
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #24]
        strh    w21, [x1, #14]
        tbnz    w19, #31, 89f
99:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #26]
        strh    w16, [x1, #16]
        tbnz    w22, #31, 810f
910:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #28]
        strh    w17, [x1, #18]
        tbnz    w19, #31, 811f
911:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #30]
        strh    w20, [x1, #20]
        tbnz    w22, #31, 812f
912:
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #32]
        strh    w21, [x1, #22]
        tbnz    w19, #31, 813f
913:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #34]
        strh    w16, [x1, #24]
        tbnz    w22, #31, 814f
914:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #36]
        strh    w17, [x1, #26]
        tbnz    w19, #31, 815f
915:
        add     x0, x0, #32
        subs    x2, x2, #1
        tbnz    w22, #31, 78f
79:
        strh    w20, [x1, #28]
        strh    w21, [x1, #30]
        add     x1, x1, #32
        b.ne    1b
        stp     w21, w11, [x3, #12]     // y and x of the last sample
        ldr     x25, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #64
        ret
81:     asr     w23, w12, #31   // sample 0 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13   // the next sum took the unsaturated value
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       91b
82:     asr     w23, w13, #31   // sample 1 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14   // the next sum took the unsaturated value
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       92b
83:     asr     w23, w14, #31   // sample 2 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15   // the next sum took the unsaturated value
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       93b
84:     asr     w23, w15, #31   // sample 3 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w21
        mov     w21, w23
        madd    w12, w6, w24, w12   // the next sum took the unsaturated value
        asr     w16, w12, #15
        eor     w19, w12, w12, lsl #1
        b       94b
85:     asr     w23, w12, #31   // sample 4 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13   // the next sum took the unsaturated value
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       95b
86:     asr     w23, w13, #31   // sample 5 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14   // the next sum took the unsaturated value
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       96b
87:     asr     w23, w14, #31   // sample 6 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15   // the next sum took the unsaturated value
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       97b
88:     asr     w23, w15, #31   // sample 7 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w21
        mov     w21, w23
        madd    w12, w6, w24, w12   // the next sum took the unsaturated value
        asr     w16, w12, #15
        eor     w19, w12, w12, lsl #1
        b       98b
89:     asr     w23, w12, #31   // sample 8 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13   // the next sum took the unsaturated value
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       99b
810:     asr     w23, w13, #31   // sample 9 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14   // the next sum took the unsaturated value
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       910b
811:     asr     w23, w14, #31   // sample 10 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15   // the next sum took the unsaturated value
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       911b
812:     asr     w23, w15, #31   // sample 11 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w21
        mov     w21, w23
        madd    w12, w6, w24, w12   // the next sum took the unsaturated value
        asr     w16, w12, #15
        eor     w19, w12, w12, lsl #1
        b       912b
813:     asr     w23, w12, #31   // sample 12 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13   // the next sum took the unsaturated value
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       913b
814:     asr     w23, w13, #31   // sample 13 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14   // the next sum took the unsaturated value
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       914b
815:     asr     w23, w14, #31   // sample 14 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15   // the next sum took the unsaturated value
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       915b
78:     asr     w23, w15, #31   // sample 15 saturates
        eor     w23, w23, #0x7fff
        mov     w21, w23
        b       79b
        .size   dcr_a64_fo16_mono, . - dcr_a64_fo16_mono

        .p2align 4
        .globl  dcr_a64_fo16_mono8
        .hidden dcr_a64_fo16_mono8
        .type   dcr_a64_fo16_mono8, %function
dcr_a64_fo16_mono8:
        stp     x19, x20, [sp, #-64]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        str     x25, [sp, #48]
        ldp     w4, w5, [x3]            // b0, b1
        ldp     w6, w21, [x3, #8]       // a1, y[-1]
        ldr     w11, [x3, #16]          // x[-1]
        mov     w7, #16384
        sxtw    x25, w6                 // a1, for corrections
        ldrsh   w8, [x0, #0]
        ldrsh   w9, [x0, #2]
        ldrsh   w10, [x0, #4]
        madd   w12, w5, w11, w7       // P0 = b1*x[-1] + 16384
        madd   w13, w5, w8, w7        // P1
        madd   w12, w4, w8, w12       // G0 = b0*x[0] + P0
1:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #6]
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #8]
        tbnz    w19, #31, 81f
91:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #10]
        strh    w16, [x1, #0]
        tbnz    w22, #31, 82f
92:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #12]
        strh    w17, [x1, #2]
        tbnz    w19, #31, 83f
93:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #14]
        strh    w20, [x1, #4]
        tbnz    w22, #31, 84f
94:
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #16]
        strh    w21, [x1, #6]
        tbnz    w19, #31, 85f
95:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #18]
        strh    w16, [x1, #8]
        tbnz    w22, #31, 86f
96:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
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
        ldr     x25, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #64
        ret
81:     asr     w23, w12, #31   // sample 0 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13   // the next sum took the unsaturated value
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       91b
82:     asr     w23, w13, #31   // sample 1 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14   // the next sum took the unsaturated value
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       92b
83:     asr     w23, w14, #31   // sample 2 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15   // the next sum took the unsaturated value
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       93b
84:     asr     w23, w15, #31   // sample 3 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w21
        mov     w21, w23
        madd    w12, w6, w24, w12   // the next sum took the unsaturated value
        asr     w16, w12, #15
        eor     w19, w12, w12, lsl #1
        b       94b
85:     asr     w23, w12, #31   // sample 4 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w16
        mov     w16, w23
        madd    w13, w6, w24, w13   // the next sum took the unsaturated value
        asr     w17, w13, #15
        eor     w22, w13, w13, lsl #1
        b       95b
86:     asr     w23, w13, #31   // sample 5 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w17
        mov     w17, w23
        madd    w14, w6, w24, w14   // the next sum took the unsaturated value
        asr     w20, w14, #15
        eor     w19, w14, w14, lsl #1
        b       96b
87:     asr     w23, w14, #31   // sample 6 saturates
        eor     w23, w23, #0x7fff
        sub     w24, w23, w20
        mov     w20, w23
        madd    w15, w6, w24, w15   // the next sum took the unsaturated value
        asr     w21, w15, #15
        eor     w22, w15, w15, lsl #1
        b       97b
88:     asr     w23, w15, #31   // sample 7 saturates
        eor     w23, w23, #0x7fff
        mov     w21, w23
        b       98b
        .size   dcr_a64_fo16_mono8, . - dcr_a64_fo16_mono8

        .p2align 4
        .globl  dcr_a64_fo16_stereo
        .hidden dcr_a64_fo16_stereo
        .type   dcr_a64_fo16_stereo, %function
dcr_a64_fo16_stereo:
        stp     x19, x20, [sp, #-96]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        str     x29, [sp, #80]
        ldp     w4, w5, [x3]            // b0, b1
        ldr     w6, [x3, #8]            // a1
        sxtw    x25, w6                 // a1, for corrections
        mov     w7, #16384
        ldp     w14, w9, [x3, #12]   // y[-1], x[-1]
        ldp     w23, w17, [x3, #20]   // y[-1], x[-1]
        ldrsh   w8, [x0, #0]
        ldrsh   w10, [x0, #4]
        ldrsh   w16, [x0, #2]
        ldrsh   w19, [x0, #6]
        madd    w11, w5, w9, w7
        madd    w11, w4, w8, w11
        mov     x9, x10
        madd    w20, w5, w17, w7
        madd    w20, w4, w16, w20
        mov     x17, x19
        str     x3, [sp, #-16]!
1:
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        madd w10, w5, w8, w7
        madd w19, w5, w16, w7
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        orr w26, w15, w24
        madd w12, w4, w9, w10
        madd w21, w4, w17, w19
        asr w13, w11, #15
        asr w22, w20, #15
        ldrsh w8, [x0, #8]
        ldrsh w16, [x0, #10]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        madd w10, w5, w9, w7
        madd w19, w5, w17, w7
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        orr w27, w15, w24
        madd w11, w4, w8, w10
        madd w20, w4, w16, w19
        asr w14, w12, #15
        asr w23, w21, #15
        tbnz w26, #31, 80f
90:
        ldrsh w9, [x0, #12]
        ldrsh w17, [x0, #14]
        strh w13, [x1, #0]
        strh w22, [x1, #2]
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        madd w10, w5, w8, w7
        madd w19, w5, w16, w7
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        orr w26, w15, w24
        madd w12, w4, w9, w10
        madd w21, w4, w17, w19
        asr w13, w11, #15
        asr w22, w20, #15
        tbnz w27, #31, 81f
91:
        ldrsh w8, [x0, #16]
        ldrsh w16, [x0, #18]
        strh w14, [x1, #4]
        strh w23, [x1, #6]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        madd w10, w5, w9, w7
        madd w19, w5, w17, w7
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        orr w27, w15, w24
        madd w11, w4, w8, w10
        madd w20, w4, w16, w19
        asr w14, w12, #15
        asr w23, w21, #15
        tbnz w26, #31, 82f
92:
        ldrsh w9, [x0, #20]
        ldrsh w17, [x0, #22]
        strh w13, [x1, #8]
        strh w22, [x1, #10]
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        madd w10, w5, w8, w7
        madd w19, w5, w16, w7
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        orr w26, w15, w24
        madd w12, w4, w9, w10
        madd w21, w4, w17, w19
        asr w13, w11, #15
        asr w22, w20, #15
        tbnz w27, #31, 83f
93:
        ldrsh w8, [x0, #24]
        ldrsh w16, [x0, #26]
        strh w14, [x1, #12]
        strh w23, [x1, #14]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        madd w10, w5, w9, w7
        madd w19, w5, w17, w7
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        orr w27, w15, w24
        madd w11, w4, w8, w10
        madd w20, w4, w16, w19
        asr w14, w12, #15
        asr w23, w21, #15
        tbnz w26, #31, 84f
94:
        ldrsh w9, [x0, #28]
        ldrsh w17, [x0, #30]
        strh w13, [x1, #16]
        strh w22, [x1, #18]
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        madd w10, w5, w8, w7
        madd w19, w5, w16, w7
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        orr w26, w15, w24
        madd w12, w4, w9, w10
        madd w21, w4, w17, w19
        asr w13, w11, #15
        asr w22, w20, #15
        tbnz w27, #31, 85f
95:
        ldrsh w8, [x0, #32]
        ldrsh w16, [x0, #34]
        strh w14, [x1, #20]
        strh w23, [x1, #22]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        madd w10, w5, w9, w7
        madd w19, w5, w17, w7
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        orr w27, w15, w24
        madd w11, w4, w8, w10
        madd w20, w4, w16, w19
        asr w14, w12, #15
        asr w23, w21, #15
        tbnz w26, #31, 86f
96:
        ldrsh w9, [x0, #36]
        ldrsh w17, [x0, #38]
        strh w13, [x1, #24]
        strh w22, [x1, #26]
        tbnz    w27, #31, 87f
97:
        strh    w14, [x1, #28]
        strh    w23, [x1, #30]
        add     x0, x0, #32
        add     x1, x1, #32
        subs    x2, x2, #1
        b.ne    1b
        ldr     x3, [sp], #16
        stp     w14, w9, [x3, #12]
        stp     w23, w17, [x3, #20]
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldr     x29, [sp, #80]
        ldp     x19, x20, [sp], #96
        ret
80:
        cmp     w13, w13, sxth     // channel 0, frame 0
        b.eq    700f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
700:
        cmp     w22, w22, sxth     // channel 1, frame 0
        b.eq    710f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
710:
        orr     w27, w15, w24
        b       90b
81:
        cmp     w14, w14, sxth     // channel 0, frame 1
        b.eq    701f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w14
        madd    w11, w6, w3, w11
        asr     w13, w11, #15
        eor     w15, w11, w11, lsl #1
        mov     w14, w28
701:
        cmp     w23, w23, sxth     // channel 1, frame 1
        b.eq    711f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w23
        madd    w20, w6, w3, w20
        asr     w22, w20, #15
        eor     w24, w20, w20, lsl #1
        mov     w23, w28
711:
        orr     w26, w15, w24
        b       91b
82:
        cmp     w13, w13, sxth     // channel 0, frame 2
        b.eq    702f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
702:
        cmp     w22, w22, sxth     // channel 1, frame 2
        b.eq    712f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
712:
        orr     w27, w15, w24
        b       92b
83:
        cmp     w14, w14, sxth     // channel 0, frame 3
        b.eq    703f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w14
        madd    w11, w6, w3, w11
        asr     w13, w11, #15
        eor     w15, w11, w11, lsl #1
        mov     w14, w28
703:
        cmp     w23, w23, sxth     // channel 1, frame 3
        b.eq    713f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w23
        madd    w20, w6, w3, w20
        asr     w22, w20, #15
        eor     w24, w20, w20, lsl #1
        mov     w23, w28
713:
        orr     w26, w15, w24
        b       93b
84:
        cmp     w13, w13, sxth     // channel 0, frame 4
        b.eq    704f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
704:
        cmp     w22, w22, sxth     // channel 1, frame 4
        b.eq    714f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
714:
        orr     w27, w15, w24
        b       94b
85:
        cmp     w14, w14, sxth     // channel 0, frame 5
        b.eq    705f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w14
        madd    w11, w6, w3, w11
        asr     w13, w11, #15
        eor     w15, w11, w11, lsl #1
        mov     w14, w28
705:
        cmp     w23, w23, sxth     // channel 1, frame 5
        b.eq    715f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w23
        madd    w20, w6, w3, w20
        asr     w22, w20, #15
        eor     w24, w20, w20, lsl #1
        mov     w23, w28
715:
        orr     w26, w15, w24
        b       95b
86:
        cmp     w13, w13, sxth     // channel 0, frame 6
        b.eq    706f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
706:
        cmp     w22, w22, sxth     // channel 1, frame 6
        b.eq    716f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
716:
        orr     w27, w15, w24
        b       96b
87:
        cmp     w14, w14, sxth     // channel 0, frame 7
        b.eq    707f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        mov     w14, w28
707:
        cmp     w23, w23, sxth     // channel 1, frame 7
        b.eq    717f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        mov     w23, w28
717:
        b       97b
        .size   dcr_a64_fo16_stereo, . - dcr_a64_fo16_stereo

        .p2align 4
        .globl  dcr_a64_fo16_stereo_d
        .hidden dcr_a64_fo16_stereo_d
        .type   dcr_a64_fo16_stereo_d, %function
dcr_a64_fo16_stereo_d:
        stp     x19, x20, [sp, #-96]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        str     x29, [sp, #80]
        ldp     w4, w5, [x3]            // b0, b1
        ldr     w6, [x3, #8]            // a1
        sxtw    x25, w6                 // a1, for corrections
        mov     w7, #16384
        ldp     w14, w9, [x3, #12]   // y[-1], x[-1]
        ldp     w23, w17, [x3, #20]   // y[-1], x[-1]
        ldrsh   w8, [x0, #0]
        ldrsh   w10, [x0, #4]
        ldrsh   w16, [x0, #2]
        ldrsh   w19, [x0, #6]
        madd    w11, w5, w9, w7
        madd    w11, w4, w8, w11
        mov     x9, x10
        madd    w20, w5, w17, w7
        madd    w20, w4, w16, w20
        mov     x17, x19
        str     x3, [sp, #-16]!
1:
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        sub w10, w9, w8
        sub w19, w17, w16
        asr w13, w11, #15
        asr w22, w20, #15
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        ldrsh w8, [x0, #8]
        ldrsh w16, [x0, #10]
        orr w26, w15, w24
        madd w12, w4, w10, w7
        madd w21, w4, w19, w7
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        sub w10, w8, w9
        sub w19, w16, w17
        asr w14, w12, #15
        asr w23, w21, #15
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        ldrsh w9, [x0, #12]
        ldrsh w17, [x0, #14]
        orr w27, w15, w24
        tbnz w26, #31, 80f
90:
        madd w11, w4, w10, w7
        madd w20, w4, w19, w7
        strh w13, [x1, #0]
        strh w22, [x1, #2]
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        sub w10, w9, w8
        sub w19, w17, w16
        asr w13, w11, #15
        asr w22, w20, #15
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        ldrsh w8, [x0, #16]
        ldrsh w16, [x0, #18]
        orr w26, w15, w24
        tbnz w27, #31, 81f
91:
        madd w12, w4, w10, w7
        madd w21, w4, w19, w7
        strh w14, [x1, #4]
        strh w23, [x1, #6]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        sub w10, w8, w9
        sub w19, w16, w17
        asr w14, w12, #15
        asr w23, w21, #15
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        ldrsh w9, [x0, #20]
        ldrsh w17, [x0, #22]
        orr w27, w15, w24
        tbnz w26, #31, 82f
92:
        madd w11, w4, w10, w7
        madd w20, w4, w19, w7
        strh w13, [x1, #8]
        strh w22, [x1, #10]
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        sub w10, w9, w8
        sub w19, w17, w16
        asr w13, w11, #15
        asr w22, w20, #15
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        ldrsh w8, [x0, #24]
        ldrsh w16, [x0, #26]
        orr w26, w15, w24
        tbnz w27, #31, 83f
93:
        madd w12, w4, w10, w7
        madd w21, w4, w19, w7
        strh w14, [x1, #12]
        strh w23, [x1, #14]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        sub w10, w8, w9
        sub w19, w16, w17
        asr w14, w12, #15
        asr w23, w21, #15
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        ldrsh w9, [x0, #28]
        ldrsh w17, [x0, #30]
        orr w27, w15, w24
        tbnz w26, #31, 84f
94:
        madd w11, w4, w10, w7
        madd w20, w4, w19, w7
        strh w13, [x1, #16]
        strh w22, [x1, #18]
        madd w11, w6, w14, w11
        madd w20, w6, w23, w20
        sub w10, w9, w8
        sub w19, w17, w16
        asr w13, w11, #15
        asr w22, w20, #15
        eor w15, w11, w11, lsl #1
        eor w24, w20, w20, lsl #1
        ldrsh w8, [x0, #32]
        ldrsh w16, [x0, #34]
        orr w26, w15, w24
        tbnz w27, #31, 85f
95:
        madd w12, w4, w10, w7
        madd w21, w4, w19, w7
        strh w14, [x1, #20]
        strh w23, [x1, #22]
        madd w12, w6, w13, w12
        madd w21, w6, w22, w21
        sub w10, w8, w9
        sub w19, w16, w17
        asr w14, w12, #15
        asr w23, w21, #15
        eor w15, w12, w12, lsl #1
        eor w24, w21, w21, lsl #1
        ldrsh w9, [x0, #36]
        ldrsh w17, [x0, #38]
        orr w27, w15, w24
        tbnz w26, #31, 86f
96:
        madd w11, w4, w10, w7
        madd w20, w4, w19, w7
        strh w13, [x1, #24]
        strh w22, [x1, #26]
        tbnz    w27, #31, 87f
97:
        strh    w14, [x1, #28]
        strh    w23, [x1, #30]
        add     x0, x0, #32
        add     x1, x1, #32
        subs    x2, x2, #1
        b.ne    1b
        ldr     x3, [sp], #16
        stp     w14, w9, [x3, #12]
        stp     w23, w17, [x3, #20]
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldr     x29, [sp, #80]
        ldp     x19, x20, [sp], #96
        ret
80:
        cmp     w13, w13, sxth     // channel 0, frame 0
        b.eq    700f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
700:
        cmp     w22, w22, sxth     // channel 1, frame 0
        b.eq    710f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
710:
        orr     w27, w15, w24
        b       90b
81:
        cmp     w14, w14, sxth     // channel 0, frame 1
        b.eq    701f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w14
        madd    w11, w6, w3, w11
        asr     w13, w11, #15
        eor     w15, w11, w11, lsl #1
        mov     w14, w28
701:
        cmp     w23, w23, sxth     // channel 1, frame 1
        b.eq    711f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w23
        madd    w20, w6, w3, w20
        asr     w22, w20, #15
        eor     w24, w20, w20, lsl #1
        mov     w23, w28
711:
        orr     w26, w15, w24
        b       91b
82:
        cmp     w13, w13, sxth     // channel 0, frame 2
        b.eq    702f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
702:
        cmp     w22, w22, sxth     // channel 1, frame 2
        b.eq    712f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
712:
        orr     w27, w15, w24
        b       92b
83:
        cmp     w14, w14, sxth     // channel 0, frame 3
        b.eq    703f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w14
        madd    w11, w6, w3, w11
        asr     w13, w11, #15
        eor     w15, w11, w11, lsl #1
        mov     w14, w28
703:
        cmp     w23, w23, sxth     // channel 1, frame 3
        b.eq    713f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w23
        madd    w20, w6, w3, w20
        asr     w22, w20, #15
        eor     w24, w20, w20, lsl #1
        mov     w23, w28
713:
        orr     w26, w15, w24
        b       93b
84:
        cmp     w13, w13, sxth     // channel 0, frame 4
        b.eq    704f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
704:
        cmp     w22, w22, sxth     // channel 1, frame 4
        b.eq    714f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
714:
        orr     w27, w15, w24
        b       94b
85:
        cmp     w14, w14, sxth     // channel 0, frame 5
        b.eq    705f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w14
        madd    w11, w6, w3, w11
        asr     w13, w11, #15
        eor     w15, w11, w11, lsl #1
        mov     w14, w28
705:
        cmp     w23, w23, sxth     // channel 1, frame 5
        b.eq    715f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w23
        madd    w20, w6, w3, w20
        asr     w22, w20, #15
        eor     w24, w20, w20, lsl #1
        mov     w23, w28
715:
        orr     w26, w15, w24
        b       95b
86:
        cmp     w13, w13, sxth     // channel 0, frame 6
        b.eq    706f
        asr     w28, w13, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w13
        madd    w12, w6, w3, w12
        asr     w14, w12, #15
        eor     w15, w12, w12, lsl #1
        mov     w13, w28
706:
        cmp     w22, w22, sxth     // channel 1, frame 6
        b.eq    716f
        asr     w28, w22, #31
        eor     w28, w28, #0x7fff
        sub     w3, w28, w22
        madd    w21, w6, w3, w21
        asr     w23, w21, #15
        eor     w24, w21, w21, lsl #1
        mov     w22, w28
716:
        orr     w27, w15, w24
        b       96b
87:
        cmp     w14, w14, sxth     // channel 0, frame 7
        b.eq    707f
        asr     w28, w14, #31
        eor     w28, w28, #0x7fff
        mov     w14, w28
707:
        cmp     w23, w23, sxth     // channel 1, frame 7
        b.eq    717f
        asr     w28, w23, #31
        eor     w28, w28, #0x7fff
        mov     w23, w28
717:
        b       97b
        .size   dcr_a64_fo16_stereo_d, . - dcr_a64_fo16_stereo_d

        .p2align 4
        .globl  dcr_a64_fo32_mono
        .hidden dcr_a64_fo32_mono
        .type   dcr_a64_fo32_mono, %function
dcr_a64_fo32_mono:
        stp     x19, x20, [sp, #-64]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        str     x25, [sp, #48]
        ldp     w4, w5, [x3]            // b0, b1
        ldp     w6, w21, [x3, #8]       // a1, y[-1]
        ldr     w11, [x3, #16]          // x[-1]
        mov     x7, #16384
        sxtw    x25, w6                 // a1, for corrections
        ldr     w8, [x0, #0]
        ldr     w9, [x0, #4]
        ldr     w10, [x0, #8]
        smaddl x12, w5, w11, x7       // P0 = b1*x[-1] + 16384
        smaddl x13, w5, w8, x7        // P1
        smaddl x12, w4, w8, x12       // G0 = b0*x[0] + P0
1:
        smaddl x12, w6, w21, x12
        smaddl x13, w4, w9, x13
        asr     x16, x12, #15
        ldr     w11, [x0, #12]
        smaddl x14, w5, w9, x7
        sub     x19, x16, w16, sxtw
        smaddl x13, w6, w16, x13
        smaddl x14, w4, w10, x14
        asr     x17, x13, #15
        ldr     w8, [x0, #16]
        cbnz    x19, 81f
91:
        smaddl x15, w5, w10, x7
        sub     x22, x17, w17, sxtw
        smaddl x14, w6, w17, x14
        smaddl x15, w4, w11, x15
        asr     x20, x14, #15
        ldr     w9, [x0, #20]
        str     w16, [x1, #0]
        cbnz    x22, 82f
92:
        smaddl x12, w5, w11, x7
        sub     x19, x20, w20, sxtw
        smaddl x15, w6, w20, x15
        smaddl x12, w4, w8, x12
        asr     x21, x15, #15
        ldr     w10, [x0, #24]
        str     w17, [x1, #4]
        cbnz    x19, 83f
93:
        smaddl x13, w5, w8, x7
        sub     x22, x21, w21, sxtw
        smaddl x12, w6, w21, x12
        smaddl x13, w4, w9, x13
        asr     x16, x12, #15
        ldr     w11, [x0, #28]
        str     w20, [x1, #8]
        cbnz    x22, 84f
94:
        smaddl x14, w5, w9, x7
        sub     x19, x16, w16, sxtw
        smaddl x13, w6, w16, x13
        smaddl x14, w4, w10, x14
        asr     x17, x13, #15
        ldr     w8, [x0, #32]
        str     w21, [x1, #12]
        cbnz    x19, 85f
95:
        smaddl x15, w5, w10, x7
        sub     x22, x17, w17, sxtw
        smaddl x14, w6, w17, x14
        smaddl x15, w4, w11, x15
        asr     x20, x14, #15
        ldr     w9, [x0, #36]
        str     w16, [x1, #16]
        cbnz    x22, 86f
96:
        smaddl x12, w5, w11, x7
        sub     x19, x20, w20, sxtw
        smaddl x15, w6, w20, x15
        smaddl x12, w4, w8, x12
        asr     x21, x15, #15
        ldr     w10, [x0, #40]
        str     w17, [x1, #20]
        cbnz    x19, 87f
97:
        smaddl x13, w5, w8, x7
        sub     x22, x21, w21, sxtw
        smaddl x12, w6, w21, x12
        smaddl x13, w4, w9, x13
        asr     x16, x12, #15
        ldr     w11, [x0, #44]
        str     w20, [x1, #24]
        cbnz    x22, 88f
98:
        smaddl x14, w5, w9, x7
        sub     x19, x16, w16, sxtw
        smaddl x13, w6, w16, x13
        smaddl x14, w4, w10, x14
        asr     x17, x13, #15
        ldr     w8, [x0, #48]
        str     w21, [x1, #28]
        cbnz    x19, 89f
99:
        smaddl x15, w5, w10, x7
        sub     x22, x17, w17, sxtw
        smaddl x14, w6, w17, x14
        smaddl x15, w4, w11, x15
        asr     x20, x14, #15
        ldr     w9, [x0, #52]
        str     w16, [x1, #32]
        cbnz    x22, 810f
910:
        smaddl x12, w5, w11, x7
        sub     x19, x20, w20, sxtw
        smaddl x15, w6, w20, x15
        smaddl x12, w4, w8, x12
        asr     x21, x15, #15
        ldr     w10, [x0, #56]
        str     w17, [x1, #36]
        cbnz    x19, 811f
911:
        smaddl x13, w5, w8, x7
        sub     x22, x21, w21, sxtw
        smaddl x12, w6, w21, x12
        smaddl x13, w4, w9, x13
        asr     x16, x12, #15
        ldr     w11, [x0, #60]
        str     w20, [x1, #40]
        cbnz    x22, 812f
912:
        smaddl x14, w5, w9, x7
        sub     x19, x16, w16, sxtw
        smaddl x13, w6, w16, x13
        smaddl x14, w4, w10, x14
        asr     x17, x13, #15
        ldr     w8, [x0, #64]
        str     w21, [x1, #44]
        cbnz    x19, 813f
913:
        smaddl x15, w5, w10, x7
        sub     x22, x17, w17, sxtw
        smaddl x14, w6, w17, x14
        smaddl x15, w4, w11, x15
        asr     x20, x14, #15
        ldr     w9, [x0, #68]
        str     w16, [x1, #48]
        cbnz    x22, 814f
914:
        smaddl x12, w5, w11, x7
        sub     x19, x20, w20, sxtw
        smaddl x15, w6, w20, x15
        smaddl x12, w4, w8, x12
        asr     x21, x15, #15
        ldr     w10, [x0, #72]
        str     w17, [x1, #52]
        cbnz    x19, 815f
915:
        smaddl x13, w5, w8, x7
        sub     x22, x21, w21, sxtw
        add     x0, x0, #64
        subs    x2, x2, #1
        cbnz    x22, 78f
79:
        str     w20, [x1, #56]
        str     w21, [x1, #60]
        add     x1, x1, #64
        b.ne    1b
        stp     w21, w11, [x3, #12]     // y and x of the last sample
        ldr     x25, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #64
        ret
81:     asr     x23, x12, #63   // sample 0 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w16, sxtw
        mov     w16, w23
        madd    x13, x25, x24, x13   // the next sum took the unsaturated value
        asr     x17, x13, #15
        sub     x22, x17, w17, sxtw
        b       91b
82:     asr     x23, x13, #63   // sample 1 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w17, sxtw
        mov     w17, w23
        madd    x14, x25, x24, x14   // the next sum took the unsaturated value
        asr     x20, x14, #15
        sub     x19, x20, w20, sxtw
        b       92b
83:     asr     x23, x14, #63   // sample 2 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w20, sxtw
        mov     w20, w23
        madd    x15, x25, x24, x15   // the next sum took the unsaturated value
        asr     x21, x15, #15
        sub     x22, x21, w21, sxtw
        b       93b
84:     asr     x23, x15, #63   // sample 3 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w21, sxtw
        mov     w21, w23
        madd    x12, x25, x24, x12   // the next sum took the unsaturated value
        asr     x16, x12, #15
        sub     x19, x16, w16, sxtw
        b       94b
85:     asr     x23, x12, #63   // sample 4 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w16, sxtw
        mov     w16, w23
        madd    x13, x25, x24, x13   // the next sum took the unsaturated value
        asr     x17, x13, #15
        sub     x22, x17, w17, sxtw
        b       95b
86:     asr     x23, x13, #63   // sample 5 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w17, sxtw
        mov     w17, w23
        madd    x14, x25, x24, x14   // the next sum took the unsaturated value
        asr     x20, x14, #15
        sub     x19, x20, w20, sxtw
        b       96b
87:     asr     x23, x14, #63   // sample 6 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w20, sxtw
        mov     w20, w23
        madd    x15, x25, x24, x15   // the next sum took the unsaturated value
        asr     x21, x15, #15
        sub     x22, x21, w21, sxtw
        b       97b
88:     asr     x23, x15, #63   // sample 7 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w21, sxtw
        mov     w21, w23
        madd    x12, x25, x24, x12   // the next sum took the unsaturated value
        asr     x16, x12, #15
        sub     x19, x16, w16, sxtw
        b       98b
89:     asr     x23, x12, #63   // sample 8 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w16, sxtw
        mov     w16, w23
        madd    x13, x25, x24, x13   // the next sum took the unsaturated value
        asr     x17, x13, #15
        sub     x22, x17, w17, sxtw
        b       99b
810:     asr     x23, x13, #63   // sample 9 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w17, sxtw
        mov     w17, w23
        madd    x14, x25, x24, x14   // the next sum took the unsaturated value
        asr     x20, x14, #15
        sub     x19, x20, w20, sxtw
        b       910b
811:     asr     x23, x14, #63   // sample 10 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w20, sxtw
        mov     w20, w23
        madd    x15, x25, x24, x15   // the next sum took the unsaturated value
        asr     x21, x15, #15
        sub     x22, x21, w21, sxtw
        b       911b
812:     asr     x23, x15, #63   // sample 11 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w21, sxtw
        mov     w21, w23
        madd    x12, x25, x24, x12   // the next sum took the unsaturated value
        asr     x16, x12, #15
        sub     x19, x16, w16, sxtw
        b       912b
813:     asr     x23, x12, #63   // sample 12 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w16, sxtw
        mov     w16, w23
        madd    x13, x25, x24, x13   // the next sum took the unsaturated value
        asr     x17, x13, #15
        sub     x22, x17, w17, sxtw
        b       913b
814:     asr     x23, x13, #63   // sample 13 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w17, sxtw
        mov     w17, w23
        madd    x14, x25, x24, x14   // the next sum took the unsaturated value
        asr     x20, x14, #15
        sub     x19, x20, w20, sxtw
        b       914b
815:     asr     x23, x14, #63   // sample 14 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w20, sxtw
        mov     w20, w23
        madd    x15, x25, x24, x15   // the next sum took the unsaturated value
        asr     x21, x15, #15
        sub     x22, x21, w21, sxtw
        b       915b
78:     asr     x23, x15, #63   // sample 15 saturates
        eor     w23, w23, #0x7fffffff
        mov     w21, w23
        b       79b
        .size   dcr_a64_fo32_mono, . - dcr_a64_fo32_mono

        .p2align 4
        .globl  dcr_a64_fo32_mono8
        .hidden dcr_a64_fo32_mono8
        .type   dcr_a64_fo32_mono8, %function
dcr_a64_fo32_mono8:
        stp     x19, x20, [sp, #-64]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        str     x25, [sp, #48]
        ldp     w4, w5, [x3]            // b0, b1
        ldp     w6, w21, [x3, #8]       // a1, y[-1]
        ldr     w11, [x3, #16]          // x[-1]
        mov     x7, #16384
        sxtw    x25, w6                 // a1, for corrections
        ldr     w8, [x0, #0]
        ldr     w9, [x0, #4]
        ldr     w10, [x0, #8]
        smaddl x12, w5, w11, x7       // P0 = b1*x[-1] + 16384
        smaddl x13, w5, w8, x7        // P1
        smaddl x12, w4, w8, x12       // G0 = b0*x[0] + P0
1:
        smaddl x12, w6, w21, x12
        smaddl x13, w4, w9, x13
        asr     x16, x12, #15
        ldr     w11, [x0, #12]
        smaddl x14, w5, w9, x7
        sub     x19, x16, w16, sxtw
        smaddl x13, w6, w16, x13
        smaddl x14, w4, w10, x14
        asr     x17, x13, #15
        ldr     w8, [x0, #16]
        cbnz    x19, 81f
91:
        smaddl x15, w5, w10, x7
        sub     x22, x17, w17, sxtw
        smaddl x14, w6, w17, x14
        smaddl x15, w4, w11, x15
        asr     x20, x14, #15
        ldr     w9, [x0, #20]
        str     w16, [x1, #0]
        cbnz    x22, 82f
92:
        smaddl x12, w5, w11, x7
        sub     x19, x20, w20, sxtw
        smaddl x15, w6, w20, x15
        smaddl x12, w4, w8, x12
        asr     x21, x15, #15
        ldr     w10, [x0, #24]
        str     w17, [x1, #4]
        cbnz    x19, 83f
93:
        smaddl x13, w5, w8, x7
        sub     x22, x21, w21, sxtw
        smaddl x12, w6, w21, x12
        smaddl x13, w4, w9, x13
        asr     x16, x12, #15
        ldr     w11, [x0, #28]
        str     w20, [x1, #8]
        cbnz    x22, 84f
94:
        smaddl x14, w5, w9, x7
        sub     x19, x16, w16, sxtw
        smaddl x13, w6, w16, x13
        smaddl x14, w4, w10, x14
        asr     x17, x13, #15
        ldr     w8, [x0, #32]
        str     w21, [x1, #12]
        cbnz    x19, 85f
95:
        smaddl x15, w5, w10, x7
        sub     x22, x17, w17, sxtw
        smaddl x14, w6, w17, x14
        smaddl x15, w4, w11, x15
        asr     x20, x14, #15
        ldr     w9, [x0, #36]
        str     w16, [x1, #16]
        cbnz    x22, 86f
96:
        smaddl x12, w5, w11, x7
        sub     x19, x20, w20, sxtw
        smaddl x15, w6, w20, x15
        smaddl x12, w4, w8, x12
        asr     x21, x15, #15
        ldr     w10, [x0, #40]
        str     w17, [x1, #20]
        cbnz    x19, 87f
97:
        smaddl x13, w5, w8, x7
        sub     x22, x21, w21, sxtw
        add     x0, x0, #32
        subs    x2, x2, #1
        cbnz    x22, 88f
98:
        str     w20, [x1, #24]
        str     w21, [x1, #28]
        add     x1, x1, #32
        b.ne    1b
        stp     w21, w11, [x3, #12]     // y and x of the last sample
        ldr     x25, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #64
        ret
81:     asr     x23, x12, #63   // sample 0 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w16, sxtw
        mov     w16, w23
        madd    x13, x25, x24, x13   // the next sum took the unsaturated value
        asr     x17, x13, #15
        sub     x22, x17, w17, sxtw
        b       91b
82:     asr     x23, x13, #63   // sample 1 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w17, sxtw
        mov     w17, w23
        madd    x14, x25, x24, x14   // the next sum took the unsaturated value
        asr     x20, x14, #15
        sub     x19, x20, w20, sxtw
        b       92b
83:     asr     x23, x14, #63   // sample 2 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w20, sxtw
        mov     w20, w23
        madd    x15, x25, x24, x15   // the next sum took the unsaturated value
        asr     x21, x15, #15
        sub     x22, x21, w21, sxtw
        b       93b
84:     asr     x23, x15, #63   // sample 3 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w21, sxtw
        mov     w21, w23
        madd    x12, x25, x24, x12   // the next sum took the unsaturated value
        asr     x16, x12, #15
        sub     x19, x16, w16, sxtw
        b       94b
85:     asr     x23, x12, #63   // sample 4 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w16, sxtw
        mov     w16, w23
        madd    x13, x25, x24, x13   // the next sum took the unsaturated value
        asr     x17, x13, #15
        sub     x22, x17, w17, sxtw
        b       95b
86:     asr     x23, x13, #63   // sample 5 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w17, sxtw
        mov     w17, w23
        madd    x14, x25, x24, x14   // the next sum took the unsaturated value
        asr     x20, x14, #15
        sub     x19, x20, w20, sxtw
        b       96b
87:     asr     x23, x14, #63   // sample 6 saturates
        eor     w23, w23, #0x7fffffff
        sxtw    x24, w23
        sub     x24, x24, w20, sxtw
        mov     w20, w23
        madd    x15, x25, x24, x15   // the next sum took the unsaturated value
        asr     x21, x15, #15
        sub     x22, x21, w21, sxtw
        b       97b
88:     asr     x23, x15, #63   // sample 7 saturates
        eor     w23, w23, #0x7fffffff
        mov     w21, w23
        b       98b
        .size   dcr_a64_fo32_mono8, . - dcr_a64_fo32_mono8

        .p2align 4
        .globl  dcr_a64_fo32_stereo
        .hidden dcr_a64_fo32_stereo
        .type   dcr_a64_fo32_stereo, %function
dcr_a64_fo32_stereo:
        stp     x19, x20, [sp, #-96]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        str     x29, [sp, #80]
        ldp     w4, w5, [x3]            // b0, b1
        ldr     w6, [x3, #8]            // a1
        sxtw    x25, w6                 // a1, for corrections
        mov     x7, #16384
        ldp     w14, w9, [x3, #12]   // y[-1], x[-1]
        ldp     w23, w17, [x3, #20]   // y[-1], x[-1]
        ldrsw   x8, [x0, #0]
        ldrsw   x10, [x0, #8]
        ldrsw   x16, [x0, #4]
        ldrsw   x19, [x0, #12]
        smaddl  x11, w5, w9, x7
        smaddl  x11, w4, w8, x11
        mov     x9, x10
        smaddl  x20, w5, w17, x7
        smaddl  x20, w4, w16, x20
        mov     x17, x19
        str     x3, [sp, #-16]!
1:
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        smaddl x10, w5, w8, x7
        smaddl x19, w5, w16, x7
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        orr x26, x15, x24
        smaddl x12, w4, w9, x10
        smaddl x21, w4, w17, x19
        ldp w8, w16, [x0, #16]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        smaddl x10, w5, w9, x7
        smaddl x19, w5, w17, x7
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        orr x27, x15, x24
        cbnz x26, 80f
90:
        smaddl x11, w4, w8, x10
        smaddl x20, w4, w16, x19
        stp w13, w22, [x1, #0]
        ldp w9, w17, [x0, #24]
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        smaddl x10, w5, w8, x7
        smaddl x19, w5, w16, x7
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        orr x26, x15, x24
        cbnz x27, 81f
91:
        smaddl x12, w4, w9, x10
        smaddl x21, w4, w17, x19
        stp w14, w23, [x1, #8]
        ldp w8, w16, [x0, #32]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        smaddl x10, w5, w9, x7
        smaddl x19, w5, w17, x7
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        orr x27, x15, x24
        cbnz x26, 82f
92:
        smaddl x11, w4, w8, x10
        smaddl x20, w4, w16, x19
        stp w13, w22, [x1, #16]
        ldp w9, w17, [x0, #40]
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        smaddl x10, w5, w8, x7
        smaddl x19, w5, w16, x7
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        orr x26, x15, x24
        cbnz x27, 83f
93:
        smaddl x12, w4, w9, x10
        smaddl x21, w4, w17, x19
        stp w14, w23, [x1, #24]
        ldp w8, w16, [x0, #48]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        smaddl x10, w5, w9, x7
        smaddl x19, w5, w17, x7
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        orr x27, x15, x24
        cbnz x26, 84f
94:
        smaddl x11, w4, w8, x10
        smaddl x20, w4, w16, x19
        stp w13, w22, [x1, #32]
        ldp w9, w17, [x0, #56]
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        smaddl x10, w5, w8, x7
        smaddl x19, w5, w16, x7
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        orr x26, x15, x24
        cbnz x27, 85f
95:
        smaddl x12, w4, w9, x10
        smaddl x21, w4, w17, x19
        stp w14, w23, [x1, #40]
        ldp w8, w16, [x0, #64]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        smaddl x10, w5, w9, x7
        smaddl x19, w5, w17, x7
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        orr x27, x15, x24
        cbnz x26, 86f
96:
        smaddl x11, w4, w8, x10
        smaddl x20, w4, w16, x19
        stp w13, w22, [x1, #48]
        ldp w9, w17, [x0, #72]
        cbnz    x27, 87f
97:
        stp     w14, w23, [x1, #56]
        add     x0, x0, #64
        add     x1, x1, #64
        subs    x2, x2, #1
        b.ne    1b
        ldr     x3, [sp], #16
        stp     w14, w9, [x3, #12]
        stp     w23, w17, [x3, #20]
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldr     x29, [sp, #80]
        ldp     x19, x20, [sp], #96
        ret
80:
        cmp     x13, w13, sxtw     // channel 0, frame 0
        b.eq    700f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
700:
        cmp     x22, w22, sxtw     // channel 1, frame 0
        b.eq    710f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
710:
        orr     x27, x15, x24
        b       90b
81:
        cmp     x14, w14, sxtw     // channel 0, frame 1
        b.eq    701f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w14, sxtw
        madd    x11, x25, x3, x11
        asr     x13, x11, #15
        sub     x15, x13, w13, sxtw
        mov     w14, w28
701:
        cmp     x23, w23, sxtw     // channel 1, frame 1
        b.eq    711f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w23, sxtw
        madd    x20, x25, x3, x20
        asr     x22, x20, #15
        sub     x24, x22, w22, sxtw
        mov     w23, w28
711:
        orr     x26, x15, x24
        b       91b
82:
        cmp     x13, w13, sxtw     // channel 0, frame 2
        b.eq    702f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
702:
        cmp     x22, w22, sxtw     // channel 1, frame 2
        b.eq    712f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
712:
        orr     x27, x15, x24
        b       92b
83:
        cmp     x14, w14, sxtw     // channel 0, frame 3
        b.eq    703f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w14, sxtw
        madd    x11, x25, x3, x11
        asr     x13, x11, #15
        sub     x15, x13, w13, sxtw
        mov     w14, w28
703:
        cmp     x23, w23, sxtw     // channel 1, frame 3
        b.eq    713f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w23, sxtw
        madd    x20, x25, x3, x20
        asr     x22, x20, #15
        sub     x24, x22, w22, sxtw
        mov     w23, w28
713:
        orr     x26, x15, x24
        b       93b
84:
        cmp     x13, w13, sxtw     // channel 0, frame 4
        b.eq    704f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
704:
        cmp     x22, w22, sxtw     // channel 1, frame 4
        b.eq    714f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
714:
        orr     x27, x15, x24
        b       94b
85:
        cmp     x14, w14, sxtw     // channel 0, frame 5
        b.eq    705f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w14, sxtw
        madd    x11, x25, x3, x11
        asr     x13, x11, #15
        sub     x15, x13, w13, sxtw
        mov     w14, w28
705:
        cmp     x23, w23, sxtw     // channel 1, frame 5
        b.eq    715f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w23, sxtw
        madd    x20, x25, x3, x20
        asr     x22, x20, #15
        sub     x24, x22, w22, sxtw
        mov     w23, w28
715:
        orr     x26, x15, x24
        b       95b
86:
        cmp     x13, w13, sxtw     // channel 0, frame 6
        b.eq    706f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
706:
        cmp     x22, w22, sxtw     // channel 1, frame 6
        b.eq    716f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
716:
        orr     x27, x15, x24
        b       96b
87:
        cmp     x14, w14, sxtw     // channel 0, frame 7
        b.eq    707f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        mov     w14, w28
707:
        cmp     x23, w23, sxtw     // channel 1, frame 7
        b.eq    717f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        mov     w23, w28
717:
        b       97b
        .size   dcr_a64_fo32_stereo, . - dcr_a64_fo32_stereo

        .p2align 4
        .globl  dcr_a64_fo32_stereo_d
        .hidden dcr_a64_fo32_stereo_d
        .type   dcr_a64_fo32_stereo_d, %function
dcr_a64_fo32_stereo_d:
        stp     x19, x20, [sp, #-96]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        str     x29, [sp, #80]
        ldp     w4, w5, [x3]            // b0, b1
        ldr     w6, [x3, #8]            // a1
        sxtw    x25, w6                 // a1, for corrections
        sxtw    x29, w4                 // b0, for the 64-bit input steps
        mov     x7, #16384
        ldp     w14, w9, [x3, #12]   // y[-1], x[-1]
        ldp     w23, w17, [x3, #20]   // y[-1], x[-1]
        ldrsw   x8, [x0, #0]
        ldrsw   x10, [x0, #8]
        ldrsw   x16, [x0, #4]
        ldrsw   x19, [x0, #12]
        smaddl  x11, w5, w9, x7
        smaddl  x11, w4, w8, x11
        mov     x9, x10
        smaddl  x20, w5, w17, x7
        smaddl  x20, w4, w16, x20
        mov     x17, x19
        str     x3, [sp, #-16]!
1:
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        sub x10, x9, x8
        sub x19, x17, x16
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        madd x12, x29, x10, x7
        madd x21, x29, x19, x7
        ldpsw x8, x16, [x0, #16]
        orr x26, x15, x24
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        sub x10, x8, x9
        sub x19, x16, x17
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        madd x11, x29, x10, x7
        madd x20, x29, x19, x7
        ldpsw x9, x17, [x0, #24]
        orr x27, x15, x24
        cbnz x26, 80f
90:
        stp w13, w22, [x1, #0]
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        sub x10, x9, x8
        sub x19, x17, x16
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        madd x12, x29, x10, x7
        madd x21, x29, x19, x7
        ldpsw x8, x16, [x0, #32]
        orr x26, x15, x24
        cbnz x27, 81f
91:
        stp w14, w23, [x1, #8]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        sub x10, x8, x9
        sub x19, x16, x17
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        madd x11, x29, x10, x7
        madd x20, x29, x19, x7
        ldpsw x9, x17, [x0, #40]
        orr x27, x15, x24
        cbnz x26, 82f
92:
        stp w13, w22, [x1, #16]
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        sub x10, x9, x8
        sub x19, x17, x16
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        madd x12, x29, x10, x7
        madd x21, x29, x19, x7
        ldpsw x8, x16, [x0, #48]
        orr x26, x15, x24
        cbnz x27, 83f
93:
        stp w14, w23, [x1, #24]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        sub x10, x8, x9
        sub x19, x16, x17
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        madd x11, x29, x10, x7
        madd x20, x29, x19, x7
        ldpsw x9, x17, [x0, #56]
        orr x27, x15, x24
        cbnz x26, 84f
94:
        stp w13, w22, [x1, #32]
        smaddl x11, w6, w14, x11
        smaddl x20, w6, w23, x20
        asr x13, x11, #15
        asr x22, x20, #15
        sub x10, x9, x8
        sub x19, x17, x16
        sub x15, x13, w13, sxtw
        sub x24, x22, w22, sxtw
        madd x12, x29, x10, x7
        madd x21, x29, x19, x7
        ldpsw x8, x16, [x0, #64]
        orr x26, x15, x24
        cbnz x27, 85f
95:
        stp w14, w23, [x1, #40]
        smaddl x12, w6, w13, x12
        smaddl x21, w6, w22, x21
        asr x14, x12, #15
        asr x23, x21, #15
        sub x10, x8, x9
        sub x19, x16, x17
        sub x15, x14, w14, sxtw
        sub x24, x23, w23, sxtw
        madd x11, x29, x10, x7
        madd x20, x29, x19, x7
        ldpsw x9, x17, [x0, #72]
        orr x27, x15, x24
        cbnz x26, 86f
96:
        stp w13, w22, [x1, #48]
        cbnz    x27, 87f
97:
        stp     w14, w23, [x1, #56]
        add     x0, x0, #64
        add     x1, x1, #64
        subs    x2, x2, #1
        b.ne    1b
        ldr     x3, [sp], #16
        stp     w14, w9, [x3, #12]
        stp     w23, w17, [x3, #20]
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldr     x29, [sp, #80]
        ldp     x19, x20, [sp], #96
        ret
80:
        cmp     x13, w13, sxtw     // channel 0, frame 0
        b.eq    700f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
700:
        cmp     x22, w22, sxtw     // channel 1, frame 0
        b.eq    710f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
710:
        orr     x27, x15, x24
        b       90b
81:
        cmp     x14, w14, sxtw     // channel 0, frame 1
        b.eq    701f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w14, sxtw
        madd    x11, x25, x3, x11
        asr     x13, x11, #15
        sub     x15, x13, w13, sxtw
        mov     w14, w28
701:
        cmp     x23, w23, sxtw     // channel 1, frame 1
        b.eq    711f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w23, sxtw
        madd    x20, x25, x3, x20
        asr     x22, x20, #15
        sub     x24, x22, w22, sxtw
        mov     w23, w28
711:
        orr     x26, x15, x24
        b       91b
82:
        cmp     x13, w13, sxtw     // channel 0, frame 2
        b.eq    702f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
702:
        cmp     x22, w22, sxtw     // channel 1, frame 2
        b.eq    712f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
712:
        orr     x27, x15, x24
        b       92b
83:
        cmp     x14, w14, sxtw     // channel 0, frame 3
        b.eq    703f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w14, sxtw
        madd    x11, x25, x3, x11
        asr     x13, x11, #15
        sub     x15, x13, w13, sxtw
        mov     w14, w28
703:
        cmp     x23, w23, sxtw     // channel 1, frame 3
        b.eq    713f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w23, sxtw
        madd    x20, x25, x3, x20
        asr     x22, x20, #15
        sub     x24, x22, w22, sxtw
        mov     w23, w28
713:
        orr     x26, x15, x24
        b       93b
84:
        cmp     x13, w13, sxtw     // channel 0, frame 4
        b.eq    704f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
704:
        cmp     x22, w22, sxtw     // channel 1, frame 4
        b.eq    714f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
714:
        orr     x27, x15, x24
        b       94b
85:
        cmp     x14, w14, sxtw     // channel 0, frame 5
        b.eq    705f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w14, sxtw
        madd    x11, x25, x3, x11
        asr     x13, x11, #15
        sub     x15, x13, w13, sxtw
        mov     w14, w28
705:
        cmp     x23, w23, sxtw     // channel 1, frame 5
        b.eq    715f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w23, sxtw
        madd    x20, x25, x3, x20
        asr     x22, x20, #15
        sub     x24, x22, w22, sxtw
        mov     w23, w28
715:
        orr     x26, x15, x24
        b       95b
86:
        cmp     x13, w13, sxtw     // channel 0, frame 6
        b.eq    706f
        asr     x28, x13, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w13, sxtw
        madd    x12, x25, x3, x12
        asr     x14, x12, #15
        sub     x15, x14, w14, sxtw
        mov     w13, w28
706:
        cmp     x22, w22, sxtw     // channel 1, frame 6
        b.eq    716f
        asr     x28, x22, #63
        eor     w28, w28, #0x7fffffff
        sxtw    x3, w28
        sub     x3, x3, w22, sxtw
        madd    x21, x25, x3, x21
        asr     x23, x21, #15
        sub     x24, x23, w23, sxtw
        mov     w22, w28
716:
        orr     x27, x15, x24
        b       96b
87:
        cmp     x14, w14, sxtw     // channel 0, frame 7
        b.eq    707f
        asr     x28, x14, #63
        eor     w28, w28, #0x7fffffff
        mov     w14, w28
707:
        cmp     x23, w23, sxtw     // channel 1, frame 7
        b.eq    717f
        asr     x28, x23, #63
        eor     w28, w28, #0x7fffffff
        mov     w23, w28
717:
        b       97b
        .size   dcr_a64_fo32_stereo_d, . - dcr_a64_fo32_stereo_d

        .section .note.GNU-stack, "", %progbits
