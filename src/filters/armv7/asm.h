/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Included first by every ARMv7-A assembly source (src/filters/armv7, src/frame/armv7): the instruction
 * set (Thumb-2 with NEON, unified syntax), a stack that is not executable, and the frame of a
 * function that is global to the library and hidden outside it:
 *
 *     FUNCTION name
 *         ...
 *     ENDFUNCTION name
 */
        .syntax unified
        .arch armv7-a
        .fpu neon
        .thumb
        .section .note.GNU-stack, "", %progbits
        .text

        .macro FUNCTION name
        .global \name
        .hidden \name
        .type   \name, %function
        .thumb_func
\name:
        .endm

        .macro ENDFUNCTION name
        .size   \name, .-\name
        .endm
