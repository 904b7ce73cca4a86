// SPDX-License-Identifier: Apache-2.0
// The second-order filter's block loops for AArch64 (see second_order.h).
//
// Per sample:  d = (x >> 3) - 2 (x1 >> 3) + (x2 >> 3),
//              s = gain*d + floor(Y1*a1 / 2^32) + floor(Y2*a2 / 2^32)   (modulo 2^64),
//              Y2 = Y1, Y1 = 4s (modulo 2^64),  y = sat32((2s + 2^28) >> 29).
// floor(Y*a / 2^32) is exactly smulh(Y, a << 32), the high half of the 128-bit product. Only the
// smulh on Y1 and the shifted add that forms the next Y1 depend on the previous sample; the input
// differences run two samples ahead and the Y2 product and the gain one sample ahead, and the
// output's range check is tested a sample later, with an out-of-line store of the saturated
// value when it fails (the output does not feed back). Each turn's instructions are ordered so
// that each follows the ones it needs by their latency.
//
// void dcr_a64_hp_mono(const int32_t *in, int32_t *out, uint64_t groups, ctx *ctx)
//   Filters 8 * groups samples (groups > 0), reading 2 samples further. ctx: a1 << 32, a2 << 32,
//   Y1, Y2, then as 32-bit words gain, x1, x2 (48 bytes). Y1 and Y2 are updated on return; x1 and
//   x2, the inputs of the last two samples, are the caller's to keep (in place they are
//   overwritten).
// void dcr_a64_hp_stereo(const int32_t *in, int32_t *out, uint64_t groups, ctx ctx[2])
//   The same for 8 * groups stereo frames, one ctx per channel (coefficients from the first): the
//   two chains side by side, both channels' inputs in one load and outputs in one store, their
//   range checks tested together. Registers are short: most values live in one register and the
//   order keeps each read before the write that replaces it.

        .text

        .p2align 4
        .globl  dcr_a64_hp_mono
        .hidden dcr_a64_hp_mono
        .type   dcr_a64_hp_mono, %function
dcr_a64_hp_mono:
        stp     x19, x20, [sp, #-80]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        ldp     x5, x6, [x3]            // a1 << 32, a2 << 32
        ldp     x24, x23, [x3, #16]     // Y[-1], Y[-2]
        ldr     w4, [x3, #32]           // gain
        ldp     w12, w14, [x3, #36]     // x[-1], x[-2]
        mov     x7, #0x10000000         // 2^28, the rounding of 2s
        asr     w13, w12, #3
        asr     w14, w14, #3
        sub     w15, w13, w14
        ldr     w8, [x0, #0]
        asr     w12, w8, #3
        sub     w14, w12, w13
        sub     w10, w14, w15
        ldr     w9, [x0, #4]
        asr     w13, w9, #3
        sub     w15, w13, w12
        sub     w11, w15, w14
        smulh   x16, x23, x6
        smaddl  x16, w4, w10, x16
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
1:
        smulh   x21, x24, x5
        smulh   x17, x24, x6
        ldr     w8, [x0, #8]
        ldr     w9, [x0, #12]
        subs    x2, x2, #1
        add     x23, x19, x21, lsl #2
        add     x25, x16, x21, lsl #1
        smaddl  x17, w4, w11, x17
        asr     w12, w8, #3
        ldr     w8, [x0, #16]
        asr     x25, x25, #29
        smulh   x22, x23, x5
        lsl     x20, x17, #2
        add     x17, x7, x17, lsl #1
        sub     w14, w12, w13
        smulh   x16, x23, x6
        sub     x27, x25, w25, sxtw
        str     w25, [x1, #0]
        add     x24, x20, x22, lsl #2
        add     x26, x17, x22, lsl #1
        sub     w10, w14, w15
        asr     w13, w9, #3
        cbnz    x27, 80f
90:
        ldr     w9, [x0, #20]
        asr     x26, x26, #29
        smulh   x21, x24, x5
        smaddl  x16, w4, w10, x16
        sub     w15, w13, w12
        smulh   x17, x24, x6
        asr     w12, w8, #3
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #4]
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
        sub     w11, w15, w14
        sub     w14, w12, w13
        cbnz    x28, 81f
91:
        asr     w13, w9, #3
        add     x23, x19, x21, lsl #2
        add     x25, x16, x21, lsl #1
        smaddl  x17, w4, w11, x17
        sub     w10, w14, w15
        sub     w15, w13, w12
        ldr     w8, [x0, #24]
        asr     x25, x25, #29
        smulh   x22, x23, x5
        lsl     x20, x17, #2
        add     x17, x7, x17, lsl #1
        smulh   x16, x23, x6
        sub     w11, w15, w14
        sub     x27, x25, w25, sxtw
        str     w25, [x1, #8]
        add     x24, x20, x22, lsl #2
        add     x26, x17, x22, lsl #1
        smaddl  x16, w4, w10, x16
        asr     w12, w8, #3
        cbnz    x27, 82f
92:
        ldr     w9, [x0, #28]
        asr     x26, x26, #29
        smulh   x21, x24, x5
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
        smulh   x17, x24, x6
        sub     w14, w12, w13
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #12]
        add     x23, x19, x21, lsl #2
        add     x25, x16, x21, lsl #1
        smaddl  x17, w4, w11, x17
        sub     w10, w14, w15
        cbnz    x28, 83f
93:
        asr     w13, w9, #3
        asr     x25, x25, #29
        smulh   x22, x23, x5
        lsl     x20, x17, #2
        add     x17, x7, x17, lsl #1
        smulh   x16, x23, x6
        sub     w15, w13, w12
        sub     x27, x25, w25, sxtw
        str     w25, [x1, #16]
        add     x24, x20, x22, lsl #2
        add     x26, x17, x22, lsl #1
        smaddl  x16, w4, w10, x16
        sub     w11, w15, w14
        cbnz    x27, 84f
94:
        ldr     w8, [x0, #32]
        asr     x26, x26, #29
        smulh   x21, x24, x5
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
        smulh   x17, x24, x6
        asr     w12, w8, #3
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #20]
        add     x23, x19, x21, lsl #2
        add     x25, x16, x21, lsl #1
        smaddl  x17, w4, w11, x17
        sub     w14, w12, w13
        cbnz    x28, 85f
95:
        ldr     w9, [x0, #36]
        asr     x25, x25, #29
        smulh   x22, x23, x5
        lsl     x20, x17, #2
        add     x17, x7, x17, lsl #1
        sub     w10, w14, w15
        smulh   x16, x23, x6
        sub     x27, x25, w25, sxtw
        str     w25, [x1, #24]
        add     x24, x20, x22, lsl #2
        add     x26, x17, x22, lsl #1
        smaddl  x16, w4, w10, x16
        asr     w13, w9, #3
        cbnz    x27, 86f
96:
        asr     x26, x26, #29
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
        sub     w15, w13, w12
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #28]
        sub     w11, w15, w14
        cbnz    x28, 87f
97:
        add     x0, x0, #32
        add     x1, x1, #32
        b.ne    1b
        stp     x24, x23, [x3, #16]     // Y of the last two samples
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #80
        ret
80:     asr     x27, x25, #63          // sample 0 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #0]
        b       90b
81:     asr     x28, x26, #63          // sample 1 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #4]
        b       91b
82:     asr     x27, x25, #63          // sample 2 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #8]
        b       92b
83:     asr     x28, x26, #63          // sample 3 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #12]
        b       93b
84:     asr     x27, x25, #63          // sample 4 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #16]
        b       94b
85:     asr     x28, x26, #63          // sample 5 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #20]
        b       95b
86:     asr     x27, x25, #63          // sample 6 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #24]
        b       96b
87:     asr     x28, x26, #63          // sample 7 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #28]
        b       97b
        .size   dcr_a64_hp_mono, . - dcr_a64_hp_mono

        .p2align 4
        .globl  dcr_a64_hp_stereo
        .hidden dcr_a64_hp_stereo
        .type   dcr_a64_hp_stereo, %function
dcr_a64_hp_stereo:
        stp     x19, x20, [sp, #-96]!
        stp     x21, x22, [sp, #16]
        stp     x23, x24, [sp, #32]
        stp     x25, x26, [sp, #48]
        stp     x27, x28, [sp, #64]
        stp     x29, x30, [sp, #80]
        ldp     x5, x6, [x3]            // a1 << 32, a2 << 32
        ldr     w4, [x3, #32]           // gain
        mov     x7, #0x10000000         // 2^28, the rounding of 2s
        ldp     x16, x13, [x3, #16]   // channel 0: Y[-1], Y[-2]
        ldp     w9, w10, [x3, #36]   // x[-1], x[-2]
        asr     w9, w9, #3
        asr     w10, w10, #3
        sub     w11, w9, w10
        ldr     w8, [x0, #0]
        asr     w8, w8, #3
        sub     w10, w8, w9
        sub     w12, w10, w11
        smulh   x13, x13, x6
        smaddl  x13, w4, w12, x13
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        ldr     w9, [x0, #8]
        asr     w9, w9, #3
        sub     w11, w9, w8
        sub     w12, w11, w10
        ldp     x27, x24, [x3, #64]   // channel 1: Y[-1], Y[-2]
        ldp     w20, w21, [x3, #84]   // x[-1], x[-2]
        asr     w20, w20, #3
        asr     w21, w21, #3
        sub     w22, w20, w21
        ldr     w19, [x0, #4]
        asr     w19, w19, #3
        sub     w21, w19, w20
        sub     w23, w21, w22
        smulh   x24, x24, x6
        smaddl  x24, w4, w23, x24
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        ldr     w20, [x0, #12]
        asr     w20, w20, #3
        sub     w22, w20, w19
        sub     w23, w22, w21
        str     x3, [sp, #-32]!
1:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        ldp     w8, w19, [x0, #16]
        subs    x2, x2, #1
        asr     w8, w8, #3
        asr     w19, w19, #3
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w10, w8, w9
        sub     w21, w19, w20
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w12, w10, w11
        sub     w23, w21, w22
        sub     x15, x17, w17, sxtw
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #0]
        ldp     w9, w20, [x0, #24]
        orr     x29, x15, x26
        asr     w9, w9, #3
        asr     w20, w20, #3
        cbnz    x29, 80f
90:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        sub     w11, w9, w8
        sub     w22, w20, w19
        ldp     w8, w19, [x0, #32]
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w11, w10
        sub     x15, x17, w17, sxtw
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w22, w21
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #8]
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        asr     w8, w8, #3
        asr     w19, w19, #3
        cbnz    x29, 81f
91:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        sub     w10, w8, w9
        sub     w21, w19, w20
        ldp     w9, w20, [x0, #40]
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w10, w11
        sub     x15, x17, w17, sxtw
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w21, w22
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #16]
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        asr     w9, w9, #3
        asr     w20, w20, #3
        cbnz    x29, 82f
92:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        sub     w11, w9, w8
        sub     w22, w20, w19
        ldp     w8, w19, [x0, #48]
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w11, w10
        sub     x15, x17, w17, sxtw
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w22, w21
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #24]
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        asr     w8, w8, #3
        asr     w19, w19, #3
        cbnz    x29, 83f
93:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        sub     w10, w8, w9
        sub     w21, w19, w20
        ldp     w9, w20, [x0, #56]
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w10, w11
        sub     x15, x17, w17, sxtw
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w21, w22
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #32]
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        asr     w9, w9, #3
        asr     w20, w20, #3
        cbnz    x29, 84f
94:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        sub     w11, w9, w8
        sub     w22, w20, w19
        ldp     w8, w19, [x0, #64]
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w11, w10
        sub     x15, x17, w17, sxtw
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w22, w21
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #40]
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        asr     w8, w8, #3
        asr     w19, w19, #3
        cbnz    x29, 85f
95:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        sub     w10, w8, w9
        sub     w21, w19, w20
        ldp     w9, w20, [x0, #72]
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w10, w11
        sub     x15, x17, w17, sxtw
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w21, w22
        sub     x26, x28, w28, sxtw
        stp     w17, w28, [x1, #48]
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        str     x16, [sp, #8]
        str     x27, [sp, #16]
        cbnz    x29, 86f
96:
        smulh   x15, x16, x5
        smulh   x26, x27, x5
        asr     w9, w9, #3
        asr     w20, w20, #3
        sub     w11, w9, w8
        add     x17, x13, x15, lsl #1
        smulh   x13, x16, x6
        add     x16, x14, x15, lsl #2
        asr     x17, x17, #29
        add     x28, x24, x26, lsl #1
        smulh   x24, x27, x6
        add     x27, x25, x26, lsl #2
        smaddl  x13, w4, w12, x13
        asr     x28, x28, #29
        sub     w12, w11, w10
        sub     w22, w20, w19
        lsl     x14, x13, #2
        add     x13, x7, x13, lsl #1
        smaddl  x24, w4, w23, x24
        sub     w23, w22, w21
        sub     x15, x17, w17, sxtw
        sub     x26, x28, w28, sxtw
        lsl     x25, x24, #2
        add     x24, x7, x24, lsl #1
        orr     x29, x15, x26
        stp     w17, w28, [x1, #56]
        cbnz    x29, 87f
97:
        add     x0, x0, #64
        add     x1, x1, #64
        b.ne    1b
        ldr     x3, [sp]
        ldp     x9, x10, [sp, #8]
        add     sp, sp, #32
        str     x16, [x3, #16]   // Y[n-1]
        str     x9, [x3, #24]   // Y[n-2]
        str     x27, [x3, #64]   // Y[n-1]
        str     x10, [x3, #72]   // Y[n-2]
        ldp     x29, x30, [sp, #80]
        ldp     x27, x28, [sp, #64]
        ldp     x25, x26, [sp, #48]
        ldp     x23, x24, [sp, #32]
        ldp     x21, x22, [sp, #16]
        ldp     x19, x20, [sp], #96
        ret
80:
        cbz     x15, 700f           // channel 0, frame 0 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #0]
700:
        cbz     x26, 710f           // channel 1, frame 0 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #4]
710:
        b       90b
81:
        cbz     x15, 701f           // channel 0, frame 1 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #8]
701:
        cbz     x26, 711f           // channel 1, frame 1 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #12]
711:
        b       91b
82:
        cbz     x15, 702f           // channel 0, frame 2 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #16]
702:
        cbz     x26, 712f           // channel 1, frame 2 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #20]
712:
        b       92b
83:
        cbz     x15, 703f           // channel 0, frame 3 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #24]
703:
        cbz     x26, 713f           // channel 1, frame 3 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #28]
713:
        b       93b
84:
        cbz     x15, 704f           // channel 0, frame 4 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #32]
704:
        cbz     x26, 714f           // channel 1, frame 4 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #36]
714:
        b       94b
85:
        cbz     x15, 705f           // channel 0, frame 5 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #40]
705:
        cbz     x26, 715f           // channel 1, frame 5 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #44]
715:
        b       95b
86:
        cbz     x15, 706f           // channel 0, frame 6 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #48]
706:
        cbz     x26, 716f           // channel 1, frame 6 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #52]
716:
        b       96b
87:
        cbz     x15, 707f           // channel 0, frame 7 in range
        asr     x15, x17, #63
        eor     w15, w15, #0x7fffffff
        str     w15, [x1, #56]
707:
        cbz     x26, 717f           // channel 1, frame 7 in range
        asr     x26, x28, #63
        eor     w26, w26, #0x7fffffff
        str     w26, [x1, #60]
717:
        b       97b
        .size   dcr_a64_hp_stereo, . - dcr_a64_hp_stereo

        .section .note.GNU-stack, "", %progbits
