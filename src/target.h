// SPDX-License-Identifier: Apache-2.0
// Which target-specific kernels this build uses, decided once, from what the compiler generates:
// exactly one of DCR_TARGET_ARMV7 (32-bit ARM, A-profile, ARMv7 or later, with NEON),
// DCR_TARGET_AARCH64 and DCR_TARGET_X86_64 (SSE2) is defined, or none, and then the portable C++
// runs everywhere. The ARMv7 kernels are Thumb-2 code that the linker reaches by interworking, so
// code compiled for the ARM instruction set (-marm) uses them too; without NEON (-mfpu=vfpv3-d16,
// soft float) the portable C++ runs. The assembly sources include this header and assemble to
// nothing unless it picks their architecture, and the build asks it the same question for its
// summary, so no build system repeats the rule. Building with DCR_PORTABLE_KERNELS defined (the
// CMake option of that name) leaves them all out: that build is the reference the target kernels
// are held to.
#ifndef DCR_TARGET_H
#define DCR_TARGET_H

#if !defined(DCR_PORTABLE_KERNELS)
#if defined(__arm__) && defined(__ARM_NEON) && defined(__ARM_ARCH) && __ARM_ARCH >= 7 && \
    defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'A'
#define DCR_TARGET_ARMV7 1
#elif defined(__aarch64__)
#define DCR_TARGET_AARCH64 1
#elif defined(__x86_64__) && defined(__SSE2__)
#define DCR_TARGET_X86_64 1
#endif
#endif

#endif  // DCR_TARGET_H
