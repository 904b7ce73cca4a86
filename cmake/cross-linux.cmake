# SPDX-License-Identifier: Apache-2.0
# Shared part of the cross toolchains for Debian's cross compilers: the including file sets
# CMAKE_SYSTEM_PROCESSOR, DCR_TRIPLE, DCR_QEMU (the qemu-user program that runs the target's
# binaries) and DCR_TARGET_FLAGS.
#
# The target's libraries and headers: with -DCMAKE_SYSROOT=DIR, a target root file system (a
# board's image, a Yocto or Buildroot staging directory, or Debian packages of the target
# unpacked with dpkg -x); without it, the cross toolchain's own /usr/<triple>. pkg-config then
# reads the target's .pc files alone (PKG_CONFIG_LIBDIR) and prefixes the paths they give with the
# sysroot (PKG_CONFIG_SYSROOT_DIR), so that libsndfile, libasound and lv2 are the target's or are
# not found. Tests run under that emulator with the same root.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${DCR_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DCR_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "${DCR_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DCR_TARGET_FLAGS}")

if(CMAKE_SYSROOT)
  set(DCR_TARGET_ROOT ${CMAKE_SYSROOT})
  # Debian's multiarch directories inside the sysroot, for the compiler and the linker (whose
  # own search of a sysroot may not know them), and for the libraries' own dependencies.
  foreach(dir lib/${DCR_TRIPLE} usr/lib/${DCR_TRIPLE})
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${CMAKE_SYSROOT}/${dir}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${CMAKE_SYSROOT}/${dir}")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${CMAKE_SYSROOT}/${dir}")
  endforeach()
  set(CMAKE_FIND_ROOT_PATH ${CMAKE_SYSROOT})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/${DCR_TRIPLE}/pkgconfig:${CMAKE_SYSROOT}/usr/lib/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
else()
  set(DCR_TARGET_ROOT /usr/${DCR_TRIPLE})
  set(CMAKE_FIND_ROOT_PATH ${DCR_TARGET_ROOT})
  # No sysroot: only .pc files installed for the target (Debian's multiarch directory, the cross
  # toolchain's own), never the build machine's.
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${DCR_TRIPLE}/pkgconfig:/usr/${DCR_TRIPLE}/lib/pkgconfig")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
unset(ENV{PKG_CONFIG_PATH})

find_program(DCR_QEMU_PROGRAM ${DCR_QEMU})
if(DCR_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DCR_QEMU_PROGRAM} -L ${DCR_TARGET_ROOT})
endif()
