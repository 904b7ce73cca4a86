// SPDX-License-Identifier: Apache-2.0
// Which target-specific kernels this build uses, decided once: exactly one of DCR_TARGET_ARMV7
// (ARMv7-A, Thumb-2 with NEON), DCR_TARGET_AARCH64 and DCR_TARGET_X86_64 (SSE2) is defined, or
// none, and then the portable C++ runs everywhere. Building with DCR_PORTABLE_KERNELS defined (the
// CMake option of that name) leaves them all out: that build is the reference the target kernels
// are held to.
#ifndef DCR_TARGET_H
#define DCR_TARGET_H

#if !defined(DCR_PORTABLE_KERNELS)
#if defined(__arm__) && defined(__ARM_ARCH_7A__) && defined(__thumb2__) && defined(__ARM_NEON)
#define DCR_TARGET_ARMV7 1
#elif defined(__aarch64__)
#define DCR_TARGET_AARCH64 1
#elif defined(__x86_64__) && defined(__SSE2__)
#define DCR_TARGET_X86_64 1
#endif
#endif

#endif  // DCR_TARGET_H
