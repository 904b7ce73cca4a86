// SPDX-License-Identifier: Apache-2.0
// The kernel each processing call runs on the target being built.
//
// The portable filters (FirstOrder16, FirstOrder32, SecondOrder32) are the reference and run
// everywhere. A target that has a faster kernel for one of them specialises `TargetOf` for it in
// its own header, included below; the kernel has the same interface (Sample, run<Channels>) and
// is proven equal to the portable one on the same blocks, output and record alike.
#ifndef DCR_FILTERS_KERNELS_H
#define DCR_FILTERS_KERNELS_H

#include "filters/first_order16.h"
#include "filters/first_order32.h"
#include "filters/second_order.h"

namespace dcr {

template <typename Portable>
struct TargetOf {
  using type = Portable;
};

}  // namespace dcr

// Target-specific kernels, chosen at compile time.
#include "target.h"
#if defined(DCR_TARGET_ARMV7)
#include "filters/armv7/first_order16.h"
#include "filters/armv7/first_order32.h"
#include "filters/armv7/second_order32.h"
#elif defined(DCR_TARGET_AARCH64)
#include "filters/aarch64/kernels.h"
#elif defined(DCR_TARGET_X86_64)
#include "filters/x86/first_order.h"
#endif

namespace dcr {

template <typename Portable>
using TargetKernel = typename TargetOf<Portable>::type;

}  // namespace dcr

#endif  // DCR_FILTERS_KERNELS_H
