# SPDX-License-Identifier: Apache-2.0
# Cross build for ARMv7-A with the soft-float calling convention: the instruction set and ABI of
# Android's armeabi-v7a.
set(DCR_TRIPLE arm-linux-gnueabi)
set(DCR_FLOAT_ABI softfp)
include(${CMAKE_CURRENT_LIST_DIR}/armv7-linux.cmake)
