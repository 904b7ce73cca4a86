// SPDX-License-Identifier: Apache-2.0
// dcr-filter's command line.
#ifndef DCR_FILTER_OPTIONS_H
#define DCR_FILTER_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "route.h"

namespace dcr_filter {

using dcr_host::Path;

struct Options {
  std::string in, out;  // "-" is standard input / output
  double blockMs = 10;
  Path path = Path::Auto;
  bool raw = false;
  int rawSampleBytes = 0;  // 2 (s16) or 4 (s32)
  int rawChannels = 0;
  uint32_t rawRate = 0;
  bool quiet = false;
  bool help = false, version = false;  // print and exit
};

extern const char *const kUsage;

// Parses argv[1..argc-1]; throws Failure (status 2 for a wrong command line) on anything else.
Options parse_options(const std::vector<std::string> &args);

// Strict readers for option values: plain decimal digits only (no sign, space, hex, exponent).
bool parse_decimal_integer(const std::string &s, uint64_t max, uint64_t &v);
bool parse_decimal_number(const std::string &s, double &v);  // digits with at most one '.'

}  // namespace dcr_filter

#endif
