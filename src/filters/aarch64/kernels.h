// SPDX-License-Identifier: Apache-2.0
// The AArch64 kernels: each specialises TargetOf for the portable filter it replaces.
#ifndef DCR_FILTERS_AARCH64_KERNELS_H
#define DCR_FILTERS_AARCH64_KERNELS_H

#include "filters/aarch64/first_order.h"
#include "filters/aarch64/second_order.h"

#endif  // DCR_FILTERS_AARCH64_KERNELS_H
