# SPDX-License-Identifier: Apache-2.0
# The Android NDK's compile and link flags for ANDROID_STL=none, emulated on the host compiler, so
# that the NDK command of docs/android.md is known to configure and build: no C++ headers (-nostdinc++), no
# undefined symbols at link time, and a cross build (CMAKE_SYSTEM_NAME set), so that the project
# builds for a target it cannot run. The NDK also links with -nostdlib++, which gcc lacks; the
# library links with the C driver anyway.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(DCR_NDK_COMMON_FLAGS "-fdata-sections -ffunction-sections -funwind-tables -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security")
set(CMAKE_C_FLAGS_INIT "${DCR_NDK_COMMON_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DCR_NDK_COMMON_FLAGS} -nostdinc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--build-id=sha1 -Wl,--fatal-warnings -Wl,--gc-sections -Wl,--no-undefined")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")
