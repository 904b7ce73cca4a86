# SPDX-License-Identifier: Apache-2.0
# Shared part of the ARMv7-A cross toolchains: the including file sets DCR_TRIPLE and
# DCR_FLOAT_ABI. Thumb-2 with NEON; tests run under qemu-arm (Debian's qemu-user) with the cross
# toolchain's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(CMAKE_C_COMPILER ${DCR_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DCR_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfloat-abi=${DCR_FLOAT_ABI} -mfpu=neon -mthumb")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

set(CMAKE_FIND_ROOT_PATH /usr/${DCR_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DCR_QEMU_ARM qemu-arm)
if(DCR_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DCR_QEMU_ARM} -L /usr/${DCR_TRIPLE})
endif()
