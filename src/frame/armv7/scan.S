// SPDX-License-Identifier: Apache-2.0
// The silence scans for ARMv7-A with NEON (Thumb-2): the same results as the portable ones in
// scan.h, a NEON register of samples per instruction.
//
// 16-bit: silent when every sample is 0, an OR of all samples into four accumulators, looked at
// after the first 64 bytes and then once every 512. 32-bit: silent when every sample lies within -65536..65535, that is when
// its high half is 0 or -1, that is when the high half shifted left by 15 does not saturate:
// vld2.16 splits the samples into low and high halves and vqshl.s16 #15 sets the sticky FPSCR.QC
// flag on the first sample with sound (QC is cleared on entry; the calling convention lets a call
// change it), looked at after the first 64 bytes and then once every 1024. The copies store each register as loaded, so on
// silence the output is the input; on sound they stop at the next look, and the caller's filter
// overwrites what was copied. vld1/vst1/vld2/vst2 of 16-bit elements need only 2-byte alignment,
// and nothing is read or written past `count` samples.
//
// bool dcr_silent16(const int16_t *p, uint32_t count)
// bool dcr_silent16_copy(const int16_t *in, int16_t *out, uint32_t count)
// bool dcr_silent32(const int32_t *p, uint32_t count)
// bool dcr_silent32_copy(const int32_t *in, int32_t *out, uint32_t count)

#include "target.h"
        .section .note.GNU-stack, "", %progbits
// Assembled only where src/target.h picks the ARMv7 kernels, to the note above alone elsewhere.
#if defined(DCR_TARGET_ARMV7)
#include "filters/armv7/asm.h"

@ --- 16-bit --------------------------------------------------------------------------------------
@ r0 in, r1 out (copy), r2 samples, r3 turns; q0-q3 the OR of everything read.

        .macro SILENT16 copy
        vmov.i8 q0, #0
        vmov.i8 q1, #0
        vmov.i8 q2, #0
        vmov.i8 q3, #0
        cmp     r2, #32                         @ a look at the first 32 first: sound ends the
        blt     11f                             @ scan of most blocks with sound there
        vld1.16 {d16-d19}, [r0]!
        vld1.16 {d20-d23}, [r0]!
        .if \copy
        vst1.16 {d16-d19}, [r1]!
        vst1.16 {d20-d23}, [r1]!
        .endif
        vorr    q0, q8, q10
        vorr    q1, q9, q11
        vorr    q8, q0, q1
        vorr    d16, d16, d17
        vmov    r12, lr, d16
        orrs    r12, r12, lr
        bne     8f
        sub     r2, r2, #32
11:     lsrs    r3, r2, #8                      @ blocks of 256 samples
        beq     3f
1:      mov     r12, #4
2:      vld1.16 {d16-d19}, [r0]!                @ 64 samples a turn
        vld1.16 {d20-d23}, [r0]!
        vld1.16 {d24-d27}, [r0]!
        vld1.16 {d28-d31}, [r0]!
        .if \copy
        vst1.16 {d16-d19}, [r1]!
        vst1.16 {d20-d23}, [r1]!
        vst1.16 {d24-d27}, [r1]!
        vst1.16 {d28-d31}, [r1]!
        .endif
        vorr    q0, q0, q8
        vorr    q1, q1, q9
        vorr    q2, q2, q10
        vorr    q3, q3, q11
        vorr    q0, q0, q12
        vorr    q1, q1, q13
        vorr    q2, q2, q14
        vorr    q3, q3, q15
        subs    r12, r12, #1
        bne     2b
        vorr    q8, q0, q1
        vorr    q9, q2, q3
        vorr    q8, q8, q9
        vorr    d16, d16, d17
        vmov    r12, lr, d16
        orrs    r12, r12, lr
        bne     8f
        subs    r3, r3, #1
        bne     1b
3:      and     r2, r2, #255
        cmp     r2, #32
        blt     10f
9:      vld1.16 {d16-d19}, [r0]!                @ 32 at a time
        vld1.16 {d20-d23}, [r0]!
        .if \copy
        vst1.16 {d16-d19}, [r1]!
        vst1.16 {d20-d23}, [r1]!
        .endif
        vorr    q0, q0, q8
        vorr    q1, q1, q9
        vorr    q2, q2, q10
        vorr    q3, q3, q11
        sub     r2, r2, #32
        cmp     r2, #32
        bge     9b
10:     cmp     r2, #8
        blt     5f
4:      vld1.16 {d16, d17}, [r0]!               @ eight at a time
        .if \copy
        vst1.16 {d16, d17}, [r1]!
        .endif
        vorr    q0, q0, q8
        sub     r2, r2, #8
        cmp     r2, #8
        bge     4b
5:      vorr    q8, q0, q1
        vorr    q9, q2, q3
        vorr    q8, q8, q9
        vorr    d16, d16, d17
        vmov    r12, lr, d16
        orr     r12, r12, lr
        cbz     r2, 7f
6:      ldrh    lr, [r0], #2                    @ the last few one at a time
        .if \copy
        strh    lr, [r1], #2
        .endif
        orr     r12, r12, lr
        subs    r2, r2, #1
        bne     6b
7:      cmp     r12, #0
        bne     8f
        movs    r0, #1
        pop     {pc}
8:      movs    r0, #0
        pop     {pc}
        .endm

FUNCTION dcr_silent16
        push    {lr}
        mov     r2, r1
        SILENT16 0
ENDFUNCTION dcr_silent16

FUNCTION dcr_silent16_copy
        push    {lr}
        SILENT16 1
ENDFUNCTION dcr_silent16_copy

@ --- 32-bit --------------------------------------------------------------------------------------
@ r0 in, r1 out (copy), r2 samples, r3 turns; FPSCR.QC set once a high half is neither 0 nor -1.

        .macro SILENT32 copy
        vmrs    r12, fpscr
        bic     r12, r12, #0x08000000
        vmsr    fpscr, r12                      @ QC cleared
        cmp     r2, #16                         @ a look at the first 16 first
        blt     11f
        vld2.16 {d16-d19}, [r0]!
        vld2.16 {d20-d23}, [r0]!
        .if \copy
        vst2.16 {d16-d19}, [r1]!
        vst2.16 {d20-d23}, [r1]!
        .endif
        vqshl.s16 q9, q9, #15
        vqshl.s16 q11, q11, #15
        vmrs    r12, fpscr
        tst     r12, #0x08000000
        bne     8f
        sub     r2, r2, #16
11:     lsrs    r3, r2, #8                      @ blocks of 256 samples
        beq     3f
1:      mov     r12, #8
2:      vld2.16 {d16-d19}, [r0]!                @ 32 samples a turn: q8 low halves, q9 high
        vld2.16 {d20-d23}, [r0]!
        vld2.16 {d24-d27}, [r0]!
        vld2.16 {d28-d31}, [r0]!
        .if \copy
        vst2.16 {d16-d19}, [r1]!
        vst2.16 {d20-d23}, [r1]!
        vst2.16 {d24-d27}, [r1]!
        vst2.16 {d28-d31}, [r1]!
        .endif
        vqshl.s16 q9, q9, #15
        vqshl.s16 q11, q11, #15
        vqshl.s16 q13, q13, #15
        vqshl.s16 q15, q15, #15
        subs    r12, r12, #1
        bne     2b
        vmrs    r12, fpscr
        tst     r12, #0x08000000
        bne     8f
        subs    r3, r3, #1
        bne     1b
3:      and     r2, r2, #255
        cmp     r2, #16
        blt     10f
9:      vld2.16 {d16-d19}, [r0]!                @ 16 at a time
        vld2.16 {d20-d23}, [r0]!
        .if \copy
        vst2.16 {d16-d19}, [r1]!
        vst2.16 {d20-d23}, [r1]!
        .endif
        vqshl.s16 q9, q9, #15
        vqshl.s16 q11, q11, #15
        sub     r2, r2, #16
        cmp     r2, #16
        bge     9b
10:     cmp     r2, #4
        blt     5f
4:      vld2.16 {d16, d17}, [r0]!               @ four at a time: d17 high halves
        .if \copy
        vst2.16 {d16, d17}, [r1]!
        .endif
        vqshl.s16 d17, d17, #15
        sub     r2, r2, #4
        cmp     r2, #4
        bge     4b
5:      cbz     r2, 7f
6:      ldr     lr, [r0], #4                    @ the last few one at a time
        .if \copy
        str     lr, [r1], #4
        .endif
        add     lr, lr, #0x10000
        cmp     lr, #0x20000
        bhs     8f                              @ outside -65536..65535
        subs    r2, r2, #1
        bne     6b
7:      vmrs    r12, fpscr
        tst     r12, #0x08000000
        bne     8f
        movs    r0, #1
        pop     {pc}
8:      movs    r0, #0
        pop     {pc}
        .endm

FUNCTION dcr_silent32
        push    {lr}
        mov     r2, r1
        SILENT32 0
ENDFUNCTION dcr_silent32

FUNCTION dcr_silent32_copy
        push    {lr}
        SILENT32 1
ENDFUNCTION dcr_silent32_copy
#endif  // DCR_TARGET_ARMV7
