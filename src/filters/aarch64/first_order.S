// SPDX-License-Identifier: Apache-2.0
// The first-order filters' block loops for AArch64 (see first_order.h), one channel at a time.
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
// Registers: x w8-w11, sums w/x12-15 (each is P = b1*x[n-1] + 16384, then G = P + b0*x[n], then
// T), y w16 w17 w20 w21, checks w/x19 w/x22, each used for the sample whose index it has modulo 4
// (2 for the checks). 16-bit: T >> 15 leaves the range exactly when bit 31 of T ^ 2T is set;
// 32-bit: when the shifted sum differs from its low word sign-extended.
//
// void NAME(const SAMPLE *in, SAMPLE *out, uint64_t groups, int32_t *ctx)
//   Filters 8 * groups samples (groups > 0) of one channel, `stride` samples apart (1 for mono, 2
//   for a channel of a stereo block), reading 3 samples further. ctx: b0, b1, a1 (16-bit ones
//   sign-extended), the previous output y and the previous input x; y and x are updated on
//   return. In place (in == out) is allowed: no slot is read after it has been written.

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
        .size   dcr_a64_fo16_mono, . - dcr_a64_fo16_mono

        .p2align 4
        .globl  dcr_a64_fo16_stereo
        .hidden dcr_a64_fo16_stereo
        .type   dcr_a64_fo16_stereo, %function
dcr_a64_fo16_stereo:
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
        ldrsh   w9, [x0, #4]
        ldrsh   w10, [x0, #8]
        madd   w12, w5, w11, w7       // P0 = b1*x[-1] + 16384
        madd   w13, w5, w8, w7        // P1
        madd   w12, w4, w8, w12       // G0 = b0*x[0] + P0
1:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #12]
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #16]
        tbnz    w19, #31, 81f
91:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #20]
        strh    w16, [x1, #0]
        tbnz    w22, #31, 82f
92:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #24]
        strh    w17, [x1, #4]
        tbnz    w19, #31, 83f
93:
        madd   w12, w6, w21, w12
        madd   w14, w5, w9, w7
        asr     w16, w12, #15
        madd   w13, w4, w9, w13
        eor     w19, w12, w12, lsl #1
        ldrsh   w11, [x0, #28]
        strh    w20, [x1, #8]
        tbnz    w22, #31, 84f
94:
        madd   w13, w6, w16, w13
        madd   w15, w5, w10, w7
        asr     w17, w13, #15
        madd   w14, w4, w10, w14
        eor     w22, w13, w13, lsl #1
        ldrsh   w8, [x0, #32]
        strh    w21, [x1, #12]
        tbnz    w19, #31, 85f
95:
        madd   w14, w6, w17, w14
        madd   w12, w5, w11, w7
        asr     w20, w14, #15
        madd   w15, w4, w11, w15
        eor     w19, w14, w14, lsl #1
        ldrsh   w9, [x0, #36]
        strh    w16, [x1, #16]
        tbnz    w22, #31, 86f
96:
        madd   w15, w6, w20, w15
        madd   w13, w5, w8, w7
        asr     w21, w15, #15
        madd   w12, w4, w8, w12
        eor     w22, w15, w15, lsl #1
        ldrsh   w10, [x0, #40]
        strh    w17, [x1, #20]
        tbnz    w19, #31, 87f
97:
        add     x0, x0, #32
        subs    x2, x2, #1
        tbnz    w22, #31, 88f
98:
        strh    w20, [x1, #24]
        strh    w21, [x1, #28]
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
        mov     w21, w23
        b       98b
        .size   dcr_a64_fo16_stereo, . - dcr_a64_fo16_stereo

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
        smaddl x14, w5, w9, x7
        asr     x16, x12, #15
        smaddl x13, w4, w9, x13
        sub     x19, x16, w16, sxtw
        ldr     w11, [x0, #12]
        smaddl x13, w6, w16, x13
        smaddl x15, w5, w10, x7
        asr     x17, x13, #15
        smaddl x14, w4, w10, x14
        sub     x22, x17, w17, sxtw
        ldr     w8, [x0, #16]
        cbnz    x19, 81f
91:
        smaddl x14, w6, w17, x14
        smaddl x12, w5, w11, x7
        asr     x20, x14, #15
        smaddl x15, w4, w11, x15
        sub     x19, x20, w20, sxtw
        ldr     w9, [x0, #20]
        str     w16, [x1, #0]
        cbnz    x22, 82f
92:
        smaddl x15, w6, w20, x15
        smaddl x13, w5, w8, x7
        asr     x21, x15, #15
        smaddl x12, w4, w8, x12
        sub     x22, x21, w21, sxtw
        ldr     w10, [x0, #24]
        str     w17, [x1, #4]
        cbnz    x19, 83f
93:
        smaddl x12, w6, w21, x12
        smaddl x14, w5, w9, x7
        asr     x16, x12, #15
        smaddl x13, w4, w9, x13
        sub     x19, x16, w16, sxtw
        ldr     w11, [x0, #28]
        str     w20, [x1, #8]
        cbnz    x22, 84f
94:
        smaddl x13, w6, w16, x13
        smaddl x15, w5, w10, x7
        asr     x17, x13, #15
        smaddl x14, w4, w10, x14
        sub     x22, x17, w17, sxtw
        ldr     w8, [x0, #32]
        str     w21, [x1, #12]
        cbnz    x19, 85f
95:
        smaddl x14, w6, w17, x14
        smaddl x12, w5, w11, x7
        asr     x20, x14, #15
        smaddl x15, w4, w11, x15
        sub     x19, x20, w20, sxtw
        ldr     w9, [x0, #36]
        str     w16, [x1, #16]
        cbnz    x22, 86f
96:
        smaddl x15, w6, w20, x15
        smaddl x13, w5, w8, x7
        asr     x21, x15, #15
        smaddl x12, w4, w8, x12
        sub     x22, x21, w21, sxtw
        ldr     w10, [x0, #40]
        str     w17, [x1, #20]
        cbnz    x19, 87f
97:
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
        .size   dcr_a64_fo32_mono, . - dcr_a64_fo32_mono

        .p2align 4
        .globl  dcr_a64_fo32_stereo
        .hidden dcr_a64_fo32_stereo
        .type   dcr_a64_fo32_stereo, %function
dcr_a64_fo32_stereo:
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
        ldr     w9, [x0, #8]
        ldr     w10, [x0, #16]
        smaddl x12, w5, w11, x7       // P0 = b1*x[-1] + 16384
        smaddl x13, w5, w8, x7        // P1
        smaddl x12, w4, w8, x12       // G0 = b0*x[0] + P0
1:
        smaddl x12, w6, w21, x12
        smaddl x14, w5, w9, x7
        asr     x16, x12, #15
        smaddl x13, w4, w9, x13
        sub     x19, x16, w16, sxtw
        ldr     w11, [x0, #24]
        smaddl x13, w6, w16, x13
        smaddl x15, w5, w10, x7
        asr     x17, x13, #15
        smaddl x14, w4, w10, x14
        sub     x22, x17, w17, sxtw
        ldr     w8, [x0, #32]
        cbnz    x19, 81f
91:
        smaddl x14, w6, w17, x14
        smaddl x12, w5, w11, x7
        asr     x20, x14, #15
        smaddl x15, w4, w11, x15
        sub     x19, x20, w20, sxtw
        ldr     w9, [x0, #40]
        str     w16, [x1, #0]
        cbnz    x22, 82f
92:
        smaddl x15, w6, w20, x15
        smaddl x13, w5, w8, x7
        asr     x21, x15, #15
        smaddl x12, w4, w8, x12
        sub     x22, x21, w21, sxtw
        ldr     w10, [x0, #48]
        str     w17, [x1, #8]
        cbnz    x19, 83f
93:
        smaddl x12, w6, w21, x12
        smaddl x14, w5, w9, x7
        asr     x16, x12, #15
        smaddl x13, w4, w9, x13
        sub     x19, x16, w16, sxtw
        ldr     w11, [x0, #56]
        str     w20, [x1, #16]
        cbnz    x22, 84f
94:
        smaddl x13, w6, w16, x13
        smaddl x15, w5, w10, x7
        asr     x17, x13, #15
        smaddl x14, w4, w10, x14
        sub     x22, x17, w17, sxtw
        ldr     w8, [x0, #64]
        str     w21, [x1, #24]
        cbnz    x19, 85f
95:
        smaddl x14, w6, w17, x14
        smaddl x12, w5, w11, x7
        asr     x20, x14, #15
        smaddl x15, w4, w11, x15
        sub     x19, x20, w20, sxtw
        ldr     w9, [x0, #72]
        str     w16, [x1, #32]
        cbnz    x22, 86f
96:
        smaddl x15, w6, w20, x15
        smaddl x13, w5, w8, x7
        asr     x21, x15, #15
        smaddl x12, w4, w8, x12
        sub     x22, x21, w21, sxtw
        ldr     w10, [x0, #80]
        str     w17, [x1, #40]
        cbnz    x19, 87f
97:
        add     x0, x0, #64
        subs    x2, x2, #1
        cbnz    x22, 88f
98:
        str     w20, [x1, #48]
        str     w21, [x1, #56]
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
        mov     w21, w23
        b       98b
        .size   dcr_a64_fo32_stereo, . - dcr_a64_fo32_stereo

        .section .note.GNU-stack, "", %progbits
