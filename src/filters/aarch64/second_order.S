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
// void NAME(const int32_t *in, int32_t *out, uint64_t groups, int64_t *ctx)
//   Filters 8 * groups samples (groups > 0) of one channel, `stride` samples apart (1 for mono, 2
//   for a channel of a stereo block), reading 2 samples further. ctx: a1 << 32, a2 << 32, Y1, Y2,
//   then as 32-bit words gain, x1, x2. Y1 and Y2 are updated on return; x1 and x2, the inputs of
//   the last two samples, are the caller's to keep (in place they are overwritten).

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
        ldr     w9, [x0, #8]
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
        ldr     w8, [x0, #16]
        ldr     w9, [x0, #24]
        subs    x2, x2, #1
        add     x23, x19, x21, lsl #2
        add     x25, x16, x21, lsl #1
        smaddl  x17, w4, w11, x17
        asr     w12, w8, #3
        ldr     w8, [x0, #32]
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
        ldr     w9, [x0, #40]
        asr     x26, x26, #29
        smulh   x21, x24, x5
        smaddl  x16, w4, w10, x16
        sub     w15, w13, w12
        smulh   x17, x24, x6
        asr     w12, w8, #3
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #8]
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
        ldr     w8, [x0, #48]
        asr     x25, x25, #29
        smulh   x22, x23, x5
        lsl     x20, x17, #2
        add     x17, x7, x17, lsl #1
        smulh   x16, x23, x6
        sub     w11, w15, w14
        sub     x27, x25, w25, sxtw
        str     w25, [x1, #16]
        add     x24, x20, x22, lsl #2
        add     x26, x17, x22, lsl #1
        smaddl  x16, w4, w10, x16
        asr     w12, w8, #3
        cbnz    x27, 82f
92:
        ldr     w9, [x0, #56]
        asr     x26, x26, #29
        smulh   x21, x24, x5
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
        smulh   x17, x24, x6
        sub     w14, w12, w13
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #24]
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
        str     w25, [x1, #32]
        add     x24, x20, x22, lsl #2
        add     x26, x17, x22, lsl #1
        smaddl  x16, w4, w10, x16
        sub     w11, w15, w14
        cbnz    x27, 84f
94:
        ldr     w8, [x0, #64]
        asr     x26, x26, #29
        smulh   x21, x24, x5
        lsl     x19, x16, #2
        add     x16, x7, x16, lsl #1
        smulh   x17, x24, x6
        asr     w12, w8, #3
        sub     x28, x26, w26, sxtw
        str     w26, [x1, #40]
        add     x23, x19, x21, lsl #2
        add     x25, x16, x21, lsl #1
        smaddl  x17, w4, w11, x17
        sub     w14, w12, w13
        cbnz    x28, 85f
95:
        ldr     w9, [x0, #72]
        asr     x25, x25, #29
        smulh   x22, x23, x5
        lsl     x20, x17, #2
        add     x17, x7, x17, lsl #1
        sub     w10, w14, w15
        smulh   x16, x23, x6
        sub     x27, x25, w25, sxtw
        str     w25, [x1, #48]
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
        str     w26, [x1, #56]
        sub     w11, w15, w14
        cbnz    x28, 87f
97:
        add     x0, x0, #64
        add     x1, x1, #64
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
        str     w28, [x1, #8]
        b       91b
82:     asr     x27, x25, #63          // sample 2 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #16]
        b       92b
83:     asr     x28, x26, #63          // sample 3 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #24]
        b       93b
84:     asr     x27, x25, #63          // sample 4 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #32]
        b       94b
85:     asr     x28, x26, #63          // sample 5 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #40]
        b       95b
86:     asr     x27, x25, #63          // sample 6 saturates
        eor     w27, w27, #0x7fffffff
        str     w27, [x1, #48]
        b       96b
87:     asr     x28, x26, #63          // sample 7 saturates
        eor     w28, w28, #0x7fffffff
        str     w28, [x1, #56]
        b       97b
        .size   dcr_a64_hp_stereo, . - dcr_a64_hp_stereo

        .section .note.GNU-stack, "", %progbits
