# SPDX-License-Identifier: Apache-2.0
# A toolchain that names its target as the NDK's does: clang with CMAKE_<LANG>_COMPILER_TARGET
# (CMake passes --target), lld, and LLVM's archiver. DCR_CLANG_TARGET, DCR_CLANG_PROCESSOR and
# DCR_CLANG_FLAGS come from the command line; a target other than the host's runs under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DCR_CLANG_PROCESSOR})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
foreach(lang C CXX ASM)
  set(CMAKE_${lang}_COMPILER_TARGET ${DCR_CLANG_TARGET})
endforeach()
set(CMAKE_C_FLAGS_INIT "${DCR_CLANG_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DCR_CLANG_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "${DCR_CLANG_FLAGS}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
endforeach()
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
find_program(CMAKE_NM NAMES llvm-nm llvm-nm-14 REQUIRED)
