# SPDX-License-Identifier: Apache-2.0
# Cross build for AArch64 (ARMv8-A), the instruction set and ABI of Android's arm64-v8a. Tests run
# under qemu-aarch64 (Debian's qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DCR_TRIPLE aarch64-linux-gnu)
set(DCR_QEMU qemu-aarch64)
set(DCR_TARGET_FLAGS "-march=armv8-a")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
