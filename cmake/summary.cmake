# SPDX-License-Identifier: Apache-2.0
# The configure-time summary: which kernels each processing path runs, what is built, and what is
# left out and why. Parts record themselves with dcr_built(WHAT) and dcr_skipped(WHAT WHY); the
# top-level CMakeLists.txt prints it once, at the end.
function(dcr_built what)
  set_property(GLOBAL APPEND PROPERTY DCR_SUMMARY_BUILT "${what}")
endfunction()

function(dcr_skipped what why)
  string(REPLACE ";" "," why "${why}")  # one list item per skipped part
  set_property(GLOBAL APPEND PROPERTY DCR_SUMMARY_SKIPPED "${what} (${why})")
endfunction()

# The kernels of each path for the architecture dcr_kernels() reports.
function(dcr_print_summary kernels)
  if(kernels STREQUAL "armv7")
    set(filters "ARMv7-A NEON assembly (src/filters/armv7)")
    set(second "${filters}")
    set(scan "ARMv7-A NEON assembly (src/frame/armv7)")
    set(fade "NEON")
  elseif(kernels STREQUAL "aarch64")
    set(filters "AArch64 assembly (src/filters/aarch64)")
    set(second "${filters}")
    set(scan "AArch64 assembly (src/frame/aarch64)")
    set(fade "NEON")
  elseif(kernels STREQUAL "x86-64")
    set(filters "x86-64 short-chain C++ (src/filters/x86)")
    set(second "portable C++")
    set(scan "SSE2 (src/frame/x86)")
    set(fade "portable C++")
  else()
    set(filters "portable C++")
    set(second "portable C++")
    set(scan "portable C++")
    set(fade "portable C++")
  endif()
  get_property(built GLOBAL PROPERTY DCR_SUMMARY_BUILT)
  get_property(skipped GLOBAL PROPERTY DCR_SUMMARY_SKIPPED)
  list(JOIN built ", " built)
  set(lines
    "dcr ${PROJECT_VERSION} for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR} (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION})"
    "  kernels: ${kernels}"
    "    16-bit and 32-bit first-order: ${filters}"
    "    32-bit second-order:           ${second}"
    "    silence scan:                  ${scan}"
    "    tail fade:                     ${fade}"
    "  built: ${built}")
  if(skipped)
    foreach(item IN LISTS skipped)
      list(APPEND lines "  skipped: ${item}")
    endforeach()
  endif()
  list(JOIN lines "\n" text)
  message(STATUS "${text}")
endfunction()

# A test that cannot run in this build, shown by ctest as skipped, with its reason in its output
# and in the summary (a cross build's tests run under CMAKE_CROSSCOMPILING_EMULATOR, and a test
# that starts target programs itself or loads a target module into a host program cannot).
function(dcr_skip_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
  dcr_skipped("test ${name}" "${reason}")
endfunction()

# Whether pkg-config's answers are the target's. In a cross build they are the build machine's
# unless pkg-config is pointed at the target's .pc files (PKG_CONFIG_LIBDIR or
# PKG_CONFIG_SYSROOT_DIR, as cmake/cross-linux.cmake sets them, or a <triple>-pkg-config wrapper as
# PKG_CONFIG_EXECUTABLE); otherwise the hosts that need pkg-config are left out, with this reason,
# rather than built against the build machine's libraries.
function(dcr_check_target_pkg_config)
  set(ok ON)
  set(why "")
  if(CMAKE_CROSSCOMPILING AND NOT DEFINED ENV{PKG_CONFIG_LIBDIR} AND "$ENV{PKG_CONFIG_SYSROOT_DIR}" STREQUAL ""
     AND NOT PKG_CONFIG_EXECUTABLE MATCHES "-pkg-config$")
    set(ok OFF)
    set(why "a cross build with pkg-config not pointed at the target: set PKG_CONFIG_LIBDIR and PKG_CONFIG_SYSROOT_DIR or CMAKE_SYSROOT with cmake/'s toolchain files")
  endif()
  set(DCR_PKG_CONFIG_FOR_TARGET ${ok} PARENT_SCOPE)
  set(DCR_PKG_CONFIG_WHY "${why}" PARENT_SCOPE)
endfunction()

# The path by which a test starts the program of TARGET itself (from its code or a shell line): the
# program, or in a cross build a small script of the build machine's that runs it under the
# emulator, so that such a test runs there as it does natively. dcr_emulated_program does the same
# for a target program that is a file (one of the sysroot's), named NAME in the scripts' directory
# (${PROJECT_BINARY_DIR}/emulated, which a test may put first in PATH).
function(dcr_emulated_program var name file)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
  set(wrapper ${PROJECT_BINARY_DIR}/emulated/${name})
  if(NOT TARGET dcr_emulated_${name})  # one script per program
    add_custom_target(dcr_emulated_${name})
    file(GENERATE OUTPUT ${wrapper}
      CONTENT "#!/bin/sh\nexec '${emulator}' '${file}' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  set(${var} ${wrapper} PARENT_SCOPE)
endfunction()

function(dcr_test_program var target)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    dcr_emulated_program(wrapper ${target} "$<TARGET_FILE:${target}>")
    set(${var} ${wrapper} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()
