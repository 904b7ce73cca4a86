# SPDX-License-Identifier: Apache-2.0
# Cross build for AArch64 (ARMv8-A), the instruction set and ABI of Android's arm64-v8a. Tests run
# under qemu-aarch64 (Debian's qemu-user) with the cross toolchain's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DCR_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${DCR_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DCR_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv8-a")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

set(CMAKE_FIND_ROOT_PATH /usr/${DCR_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DCR_QEMU_AARCH64 qemu-aarch64)
if(DCR_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DCR_QEMU_AARCH64} -L /usr/${DCR_TRIPLE})
endif()
