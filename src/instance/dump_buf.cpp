// SPDX-License-Identifier: Apache-2.0
// dump_buf, which does nothing, in an object of its own: in libdcr.a the linker takes this member
// only for a program that calls it, so a program with a dump_buf of its own links with the archive.
#include "dcr.h"

extern "C" DCR_API void dump_buf(void) {}
