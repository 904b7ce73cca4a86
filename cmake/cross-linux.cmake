# SPDX-License-Identifier: Apache-2.0
# Shared part of the cross toolchains for Debian's cross compilers: the including file sets
# CMAKE_SYSTEM_PROCESSOR, DCR_TRIPLE, DCR_QEMU (the qemu-user program that runs the target's
# binaries) and DCR_TARGET_FLAGS. Tests run under that emulator with the cross toolchain's
# libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${DCR_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DCR_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "${DCR_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DCR_TARGET_FLAGS}")

set(CMAKE_FIND_ROOT_PATH /usr/${DCR_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DCR_QEMU_PROGRAM ${DCR_QEMU})
if(DCR_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DCR_QEMU_PROGRAM} -L /usr/${DCR_TRIPLE})
endif()
