# SPDX-License-Identifier: Apache-2.0
# Cross build for ARMv7-A with the hard-float calling convention: the common 32-bit ARM Linux ABI.
set(DCR_TRIPLE arm-linux-gnueabihf)
set(DCR_FLOAT_ABI hard)
include(${CMAKE_CURRENT_LIST_DIR}/armv7-linux.cmake)
