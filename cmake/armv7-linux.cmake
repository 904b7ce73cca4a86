# SPDX-License-Identifier: Apache-2.0
# Shared part of the ARMv7-A cross toolchains: the including file sets DCR_TRIPLE and
# DCR_FLOAT_ABI. Thumb-2 with NEON; tests run under qemu-arm (Debian's qemu-user).
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(DCR_QEMU qemu-arm)
set(DCR_TARGET_FLAGS "-march=armv7-a -mfloat-abi=${DCR_FLOAT_ABI} -mfpu=neon -mthumb")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
