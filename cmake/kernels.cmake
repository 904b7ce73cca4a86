# SPDX-License-Identifier: Apache-2.0
# The library's kernels: the assembly sources of the ARM family (each assembles to nothing unless
# src/target.h picks its architecture), and dcr_kernels(VAR), which asks src/target.h which
# target kernels this build's compiler and flags get: armv7, aarch64, x86-64 or portable.
set(DCR_ARM_FAMILY_ASM
  src/filters/armv7/first_order16.S
  src/filters/armv7/first_order32.S
  src/filters/armv7/second_order32.S
  src/frame/armv7/scan.S
  src/filters/aarch64/first_order.S
  src/filters/aarch64/second_order.S
  src/frame/aarch64/scan.S)

include(CheckCXXSourceCompiles)

function(dcr_kernels var)
  if(DEFINED DCR_KERNELS_CHOSEN AND DCR_KERNELS_CHOSEN_FOR STREQUAL
     "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_FLAGS}|${DCR_PORTABLE_KERNELS}")
    set(${var} ${DCR_KERNELS_CHOSEN} PARENT_SCOPE)
    return()
  endif()
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_INCLUDES ${PROJECT_SOURCE_DIR}/src)
  get_directory_property(options COMPILE_OPTIONS)
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${options}")
  if(DCR_PORTABLE_KERNELS)
    set(CMAKE_REQUIRED_DEFINITIONS -DDCR_PORTABLE_KERNELS)
  endif()
  set(chosen portable)
  foreach(pair IN ITEMS armv7:ARMV7 aarch64:AARCH64 x86-64:X86_64)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 macro)
    unset(DCR_KERNELS_PROBE CACHE)
    check_cxx_source_compiles("#include \"target.h\"
#if !defined(DCR_TARGET_${macro})
#error not this target
#endif
int main() { return 0; }" DCR_KERNELS_PROBE)
    set(found ${DCR_KERNELS_PROBE})
    unset(DCR_KERNELS_PROBE CACHE)
    if(found)
      set(chosen ${name})
      break()
    endif()
  endforeach()
  set(DCR_KERNELS_CHOSEN ${chosen} CACHE INTERNAL "The kernels src/target.h picks for this build")
  set(DCR_KERNELS_CHOSEN_FOR "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_FLAGS}|${DCR_PORTABLE_KERNELS}"
    CACHE INTERNAL "")
  set(${var} ${chosen} PARENT_SCOPE)
endfunction()
