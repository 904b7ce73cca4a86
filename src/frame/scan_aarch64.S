// SPDX-License-Identifier: Apache-2.0
// The silence scans' chunk loops for AArch64 (see scan_aarch64.h).
//
// int dcr_a64_scan16(const int16_t *in, int16_t *out, uint64_t chunks)       (and _copy)
// int dcr_a64_scan32(const int32_t *in, int32_t *out, uint64_t chunks)       (and _copy)
//   Scan `chunks` 128-byte chunks (chunks > 0) and return 1 when all are silent, 0 otherwise;
//   the _copy forms also copy each chunk to `out` as they go (`out` is unused otherwise).
//
// 16-bit: any set bit is sound. 32-bit: a sample is silent when its upper half is 0 or 0xFFFF
// (-65536..65535); uzp2 gathers the upper halves of two vectors, and adding 1 maps the silent
// values to 0 and 1, which leave bits 1..15 clear.
//
// A chunk is loaded as eight vectors in one half-turn of the loop, folded to two in the next
// (stored first when copying), reduced to one value while its registers are reloaded in the one
// after, and that value is moved to a general register and tested in the next: on an in-order
// core nothing waits for a result issued just before it. So a chunk with sound is noticed up to
// two chunks later; the chunks scanned (and copied) meanwhile are within `chunks`, and a caller
// that finds sound overwrites the copy anyway. Within a half-turn the instructions are ordered
// so that each follows the ones it needs by their latency. Only v0-v7 and v16-v31 are used: the
// low halves of v8-v15 belong to the caller.

        .text

        .p2align 4
        .globl  dcr_a64_scan16
        .hidden dcr_a64_scan16
        .type   dcr_a64_scan16, %function
dcr_a64_scan16:
        movi    v16.4s, #0              // no fold before the first chunk's
        movi    v20.4s, #0
        movi    v29.4s, #0
        movi    v30.4s, #0
        ldr     q0, [x0, #0]
        ldr     q1, [x0, #16]
        ldr     q2, [x0, #32]
        ldr     q3, [x0, #48]
        ldr     q4, [x0, #64]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        add     x0, x0, #128
        subs    x2, x2, #1
        b.eq    2f
1:
        fmov    x5, d30
        orr     v27.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v1.16b
        orr     v2.16b, v2.16b, v3.16b
        orr     v4.16b, v4.16b, v5.16b
        umaxp   v29.4s, v27.4s, v27.4s
        orr     v6.16b, v6.16b, v7.16b
        orr     v0.16b, v0.16b, v2.16b
        ldr     q17, [x0, #16]
        ldr     q18, [x0, #32]
        orr     v4.16b, v4.16b, v6.16b
        ldr     q19, [x0, #48]
        ldr     q21, [x0, #80]
        ldr     q22, [x0, #96]
        ldr     q23, [x0, #112]
        ldr     q16, [x0, #0]
        ldr     q20, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        b.eq    3f
        fmov    x5, d29
        orr     v27.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v17.16b
        orr     v18.16b, v18.16b, v19.16b
        orr     v20.16b, v20.16b, v21.16b
        umaxp   v30.4s, v27.4s, v27.4s
        orr     v22.16b, v22.16b, v23.16b
        orr     v16.16b, v16.16b, v18.16b
        ldr     q1, [x0, #16]
        ldr     q2, [x0, #32]
        orr     v20.16b, v20.16b, v22.16b
        ldr     q3, [x0, #48]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        ldr     q0, [x0, #0]
        ldr     q4, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        b.ne    1b
2:
        orr     v0.16b, v0.16b, v1.16b
        orr     v2.16b, v2.16b, v3.16b
        orr     v4.16b, v4.16b, v5.16b
        orr     v6.16b, v6.16b, v7.16b
        orr     v0.16b, v0.16b, v2.16b
        orr     v4.16b, v4.16b, v6.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v16.16b
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v0.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
3:
        orr     v16.16b, v16.16b, v17.16b
        orr     v18.16b, v18.16b, v19.16b
        orr     v20.16b, v20.16b, v21.16b
        orr     v22.16b, v22.16b, v23.16b
        orr     v16.16b, v16.16b, v18.16b
        orr     v20.16b, v20.16b, v22.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v0.16b
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v16.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
8:      mov     w0, #0
        ret
        .size   dcr_a64_scan16, . - dcr_a64_scan16

        .p2align 4
        .globl  dcr_a64_scan16_copy
        .hidden dcr_a64_scan16_copy
        .type   dcr_a64_scan16_copy, %function
dcr_a64_scan16_copy:
        movi    v16.4s, #0              // no fold before the first chunk's
        movi    v20.4s, #0
        movi    v29.4s, #0
        movi    v30.4s, #0
        ldr     q0, [x0, #0]
        ldr     q1, [x0, #16]
        ldr     q2, [x0, #32]
        ldr     q3, [x0, #48]
        ldr     q4, [x0, #64]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        add     x0, x0, #128
        subs    x2, x2, #1
        b.eq    2f
1:
        fmov    x5, d30
        orr     v27.16b, v16.16b, v20.16b
        stp     q0, q1, [x1, #0]
        stp     q2, q3, [x1, #32]
        stp     q4, q5, [x1, #64]
        umaxp   v29.4s, v27.4s, v27.4s
        stp     q6, q7, [x1, #96]
        orr     v0.16b, v0.16b, v1.16b
        orr     v2.16b, v2.16b, v3.16b
        orr     v4.16b, v4.16b, v5.16b
        orr     v6.16b, v6.16b, v7.16b
        ldr     q17, [x0, #16]
        orr     v0.16b, v0.16b, v2.16b
        ldr     q18, [x0, #32]
        orr     v4.16b, v4.16b, v6.16b
        ldr     q19, [x0, #48]
        ldr     q21, [x0, #80]
        ldr     q22, [x0, #96]
        ldr     q23, [x0, #112]
        ldr     q16, [x0, #0]
        ldr     q20, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        add     x1, x1, #128
        b.eq    3f
        fmov    x5, d29
        orr     v27.16b, v0.16b, v4.16b
        stp     q16, q17, [x1, #0]
        stp     q18, q19, [x1, #32]
        stp     q20, q21, [x1, #64]
        umaxp   v30.4s, v27.4s, v27.4s
        stp     q22, q23, [x1, #96]
        orr     v16.16b, v16.16b, v17.16b
        orr     v18.16b, v18.16b, v19.16b
        orr     v20.16b, v20.16b, v21.16b
        orr     v22.16b, v22.16b, v23.16b
        ldr     q1, [x0, #16]
        orr     v16.16b, v16.16b, v18.16b
        ldr     q2, [x0, #32]
        orr     v20.16b, v20.16b, v22.16b
        ldr     q3, [x0, #48]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        ldr     q0, [x0, #0]
        ldr     q4, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        add     x1, x1, #128
        b.ne    1b
2:
        stp     q0, q1, [x1, #0]
        stp     q2, q3, [x1, #32]
        stp     q4, q5, [x1, #64]
        stp     q6, q7, [x1, #96]
        orr     v0.16b, v0.16b, v1.16b
        orr     v2.16b, v2.16b, v3.16b
        orr     v4.16b, v4.16b, v5.16b
        orr     v6.16b, v6.16b, v7.16b
        orr     v0.16b, v0.16b, v2.16b
        orr     v4.16b, v4.16b, v6.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v16.16b
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v0.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
3:
        stp     q16, q17, [x1, #0]
        stp     q18, q19, [x1, #32]
        stp     q20, q21, [x1, #64]
        stp     q22, q23, [x1, #96]
        orr     v16.16b, v16.16b, v17.16b
        orr     v18.16b, v18.16b, v19.16b
        orr     v20.16b, v20.16b, v21.16b
        orr     v22.16b, v22.16b, v23.16b
        orr     v16.16b, v16.16b, v18.16b
        orr     v20.16b, v20.16b, v22.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v0.16b
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v16.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
8:      mov     w0, #0
        ret
        .size   dcr_a64_scan16_copy, . - dcr_a64_scan16_copy

        .p2align 4
        .globl  dcr_a64_scan32
        .hidden dcr_a64_scan32
        .type   dcr_a64_scan32, %function
dcr_a64_scan32:
        movi    v31.8h, #1
        movi    v16.4s, #0              // no fold before the first chunk's
        movi    v20.4s, #0
        movi    v29.4s, #0
        movi    v30.4s, #0
        ldr     q0, [x0, #0]
        ldr     q1, [x0, #16]
        ldr     q2, [x0, #32]
        ldr     q3, [x0, #48]
        ldr     q4, [x0, #64]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        add     x0, x0, #128
        subs    x2, x2, #1
        b.eq    2f
1:
        fmov    x5, d30
        orr     v27.16b, v16.16b, v20.16b
        uzp2    v0.8h, v0.8h, v1.8h
        uzp2    v2.8h, v2.8h, v3.8h
        uzp2    v4.8h, v4.8h, v5.8h
        bic     v27.8h, #1
        add     v0.8h, v0.8h, v31.8h
        uzp2    v6.8h, v6.8h, v7.8h
        add     v2.8h, v2.8h, v31.8h
        umaxp   v29.4s, v27.4s, v27.4s
        add     v4.8h, v4.8h, v31.8h
        add     v6.8h, v6.8h, v31.8h
        orr     v0.16b, v0.16b, v2.16b
        ldr     q17, [x0, #16]
        ldr     q18, [x0, #32]
        orr     v4.16b, v4.16b, v6.16b
        ldr     q19, [x0, #48]
        ldr     q21, [x0, #80]
        ldr     q22, [x0, #96]
        ldr     q23, [x0, #112]
        ldr     q16, [x0, #0]
        ldr     q20, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        b.eq    3f
        fmov    x5, d29
        orr     v27.16b, v0.16b, v4.16b
        uzp2    v16.8h, v16.8h, v17.8h
        uzp2    v18.8h, v18.8h, v19.8h
        uzp2    v20.8h, v20.8h, v21.8h
        bic     v27.8h, #1
        add     v16.8h, v16.8h, v31.8h
        uzp2    v22.8h, v22.8h, v23.8h
        add     v18.8h, v18.8h, v31.8h
        umaxp   v30.4s, v27.4s, v27.4s
        add     v20.8h, v20.8h, v31.8h
        add     v22.8h, v22.8h, v31.8h
        orr     v16.16b, v16.16b, v18.16b
        ldr     q1, [x0, #16]
        ldr     q2, [x0, #32]
        orr     v20.16b, v20.16b, v22.16b
        ldr     q3, [x0, #48]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        ldr     q0, [x0, #0]
        ldr     q4, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        b.ne    1b
2:
        uzp2    v0.8h, v0.8h, v1.8h
        uzp2    v2.8h, v2.8h, v3.8h
        uzp2    v4.8h, v4.8h, v5.8h
        add     v0.8h, v0.8h, v31.8h
        uzp2    v6.8h, v6.8h, v7.8h
        add     v2.8h, v2.8h, v31.8h
        add     v4.8h, v4.8h, v31.8h
        orr     v0.16b, v0.16b, v2.16b
        add     v6.8h, v6.8h, v31.8h
        orr     v4.16b, v4.16b, v6.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v16.16b
        bic     v0.8h, #1
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v0.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
3:
        uzp2    v16.8h, v16.8h, v17.8h
        uzp2    v18.8h, v18.8h, v19.8h
        uzp2    v20.8h, v20.8h, v21.8h
        add     v16.8h, v16.8h, v31.8h
        uzp2    v22.8h, v22.8h, v23.8h
        add     v18.8h, v18.8h, v31.8h
        add     v20.8h, v20.8h, v31.8h
        orr     v16.16b, v16.16b, v18.16b
        add     v22.8h, v22.8h, v31.8h
        orr     v20.16b, v20.16b, v22.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v0.16b
        bic     v16.8h, #1
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v16.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
8:      mov     w0, #0
        ret
        .size   dcr_a64_scan32, . - dcr_a64_scan32

        .p2align 4
        .globl  dcr_a64_scan32_copy
        .hidden dcr_a64_scan32_copy
        .type   dcr_a64_scan32_copy, %function
dcr_a64_scan32_copy:
        movi    v31.8h, #1
        movi    v16.4s, #0              // no fold before the first chunk's
        movi    v20.4s, #0
        movi    v29.4s, #0
        movi    v30.4s, #0
        ldr     q0, [x0, #0]
        ldr     q1, [x0, #16]
        ldr     q2, [x0, #32]
        ldr     q3, [x0, #48]
        ldr     q4, [x0, #64]
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        add     x0, x0, #128
        subs    x2, x2, #1
        b.eq    2f
1:
        fmov    x5, d30
        orr     v27.16b, v16.16b, v20.16b
        stp     q0, q1, [x1, #0]
        stp     q2, q3, [x1, #32]
        stp     q4, q5, [x1, #64]
        bic     v27.8h, #1
        stp     q6, q7, [x1, #96]
        uzp2    v0.8h, v0.8h, v1.8h
        uzp2    v2.8h, v2.8h, v3.8h
        umaxp   v29.4s, v27.4s, v27.4s
        uzp2    v4.8h, v4.8h, v5.8h
        add     v0.8h, v0.8h, v31.8h
        uzp2    v6.8h, v6.8h, v7.8h
        add     v2.8h, v2.8h, v31.8h
        add     v4.8h, v4.8h, v31.8h
        ldr     q17, [x0, #16]
        add     v6.8h, v6.8h, v31.8h
        orr     v0.16b, v0.16b, v2.16b
        ldr     q18, [x0, #32]
        ldr     q19, [x0, #48]
        orr     v4.16b, v4.16b, v6.16b
        ldr     q21, [x0, #80]
        ldr     q22, [x0, #96]
        ldr     q23, [x0, #112]
        ldr     q16, [x0, #0]
        ldr     q20, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        add     x1, x1, #128
        b.eq    3f
        fmov    x5, d29
        orr     v27.16b, v0.16b, v4.16b
        stp     q16, q17, [x1, #0]
        stp     q18, q19, [x1, #32]
        stp     q20, q21, [x1, #64]
        bic     v27.8h, #1
        stp     q22, q23, [x1, #96]
        uzp2    v16.8h, v16.8h, v17.8h
        uzp2    v18.8h, v18.8h, v19.8h
        umaxp   v30.4s, v27.4s, v27.4s
        uzp2    v20.8h, v20.8h, v21.8h
        add     v16.8h, v16.8h, v31.8h
        uzp2    v22.8h, v22.8h, v23.8h
        add     v18.8h, v18.8h, v31.8h
        add     v20.8h, v20.8h, v31.8h
        ldr     q1, [x0, #16]
        add     v22.8h, v22.8h, v31.8h
        orr     v16.16b, v16.16b, v18.16b
        ldr     q2, [x0, #32]
        ldr     q3, [x0, #48]
        orr     v20.16b, v20.16b, v22.16b
        ldr     q5, [x0, #80]
        ldr     q6, [x0, #96]
        ldr     q7, [x0, #112]
        ldr     q0, [x0, #0]
        ldr     q4, [x0, #64]
        subs    x2, x2, #1
        cbnz    x5, 8f
        add     x0, x0, #128
        add     x1, x1, #128
        b.ne    1b
2:
        stp     q0, q1, [x1, #0]
        stp     q2, q3, [x1, #32]
        stp     q4, q5, [x1, #64]
        stp     q6, q7, [x1, #96]
        uzp2    v0.8h, v0.8h, v1.8h
        uzp2    v2.8h, v2.8h, v3.8h
        uzp2    v4.8h, v4.8h, v5.8h
        add     v0.8h, v0.8h, v31.8h
        uzp2    v6.8h, v6.8h, v7.8h
        add     v2.8h, v2.8h, v31.8h
        add     v4.8h, v4.8h, v31.8h
        orr     v0.16b, v0.16b, v2.16b
        add     v6.8h, v6.8h, v31.8h
        orr     v4.16b, v4.16b, v6.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v16.16b
        bic     v0.8h, #1
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v0.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
3:
        stp     q16, q17, [x1, #0]
        stp     q18, q19, [x1, #32]
        stp     q20, q21, [x1, #64]
        stp     q22, q23, [x1, #96]
        uzp2    v16.8h, v16.8h, v17.8h
        uzp2    v18.8h, v18.8h, v19.8h
        uzp2    v20.8h, v20.8h, v21.8h
        add     v16.8h, v16.8h, v31.8h
        uzp2    v22.8h, v22.8h, v23.8h
        add     v18.8h, v18.8h, v31.8h
        add     v20.8h, v20.8h, v31.8h
        orr     v16.16b, v16.16b, v18.16b
        add     v22.8h, v22.8h, v31.8h
        orr     v20.16b, v20.16b, v22.16b
        orr     v16.16b, v16.16b, v20.16b
        orr     v0.16b, v0.16b, v4.16b
        orr     v16.16b, v16.16b, v0.16b
        bic     v16.8h, #1
        orr     v28.16b, v29.16b, v30.16b
        orr     v28.16b, v28.16b, v16.16b
        umaxp   v28.4s, v28.4s, v28.4s
        fmov    x5, d28
        cbnz    x5, 8f
        mov     w0, #1
        ret
8:      mov     w0, #0
        ret
        .size   dcr_a64_scan32_copy, . - dcr_a64_scan32_copy

        .section .note.GNU-stack, "", %progbits
