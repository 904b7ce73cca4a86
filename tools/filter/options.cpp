// SPDX-License-Identifier: Apache-2.0
#include "options.h"

#include <stdlib.h>

#include "channels.h"
#include "failure.h"

namespace dcr_filter {

// Turns the argument list into an Options value in a single left-to-right pass, each option either
// setting a flag or consuming the argument after it. File names are gathered separately, and only
// after the loop are their number and the combination with --raw checked, so options and names may
// come in any order before "--". The strict number readers return false on bad text, and
// parse_options turns that into a Failure of status 2 quoting the value.
const char *const kUsage =
    "usage: dcr-filter [options] [--] IN OUT\n"
    "Removes DC offset from 16-, 24- or 32-bit PCM (or float) audio of 1 to 8 channels.\n"
    "IN or OUT may be - for standard input or output.\n"
    "\n"
    "  --block-ms N          block length in milliseconds, above 0 and up to 10000 (default 10);\n"
    "                        silence is judged per block\n"
    "  --path P              auto (the default), 16, first-order or high-precision; auto\n"
    "                        takes first-order up to 48000 Hz and high-precision above, and\n"
    "                        16-bit input the 16-bit filter up to 48000 Hz (at any rate with\n"
    "                        --path 16), widened into the 32-bit filter otherwise\n"
    "  --raw                 headerless input and output; needs --format, --channels, --rate\n"
    "  --format s16|s32      raw sample format (native byte order)\n"
    "  --channels N          raw channel count (1 to 8)\n"
    "  --rate N              raw sample rate in Hz (1 to 2147483647)\n"
    "  --quiet               no progress bar and no summary\n"
    "  --version             the library version\n"
    "  -h, --help            this text\n";

// Both tests come before the step they guard, so n never exceeds max or wraps. With max 8, "8"
// passes, while the second digit of "12" finds n = 1 above 8 / 10 = 0 and fails. Leading zeros are
// accepted, and v is written only on success.
bool parse_decimal_integer(const std::string &s, uint64_t max, uint64_t &v) {
  if (s.empty()) return false;
  uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = uint64_t(c - '0');
    if (n > max / 10) return false;
    n *= 10;
    if (d > max - n) return false;
    n += d;
  }
  v = n;
  return true;
}

bool parse_decimal_number(const std::string &s, double &v) {
  int digits = 0, dots = 0;
  for (const char c : s) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++dots;
    } else {
      return false;
    }
  }
  // Accepts "10", ".5" and "5."; refuses "", "." and "1.2.3". Size is not limited here, so the
  // caller checks the range.
  if (digits == 0 || dots > 1) return false;
  v = strtod(s.c_str(), nullptr);  // only digits and one point: strtod reads all of it
  return true;
}

Options parse_options(const std::vector<std::string> &args) {
  Options o;
  std::vector<std::string> files;
  bool formatGiven = false;
  auto bad = [](const std::string &line) { return Failure(line, 2); };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    auto value = [&]() -> const std::string & {
      // Moving i on here keeps the loop from reading the value again as an option. The next
      // argument is taken whatever it looks like, so "--path --raw" gives --path the value
      // "--raw".
      if (i + 1 >= args.size()) throw bad(format("%s needs a value", a.c_str()));
      return args[++i];
    };
    uint64_t n = 0;
    if (a == "--") {
      files.insert(files.end(), args.begin() + long(i) + 1, args.end());
      break;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--block-ms") {
      const std::string &s = value();
      // A value that passes the reader can still be zero, as "0" or ".0" is, so the lower bound is
      // tested separately.
      if (!parse_decimal_number(s, o.blockMs) || !(o.blockMs > 0) || o.blockMs > 10000)
        throw bad(format("--block-ms must be a number of milliseconds above 0 and up to 10000, not '%s'", s.c_str()));
    } else if (a == "--path") {
      const std::string &s = value();
      if (!dcr_host::parse_path(s.c_str(), &o.path))
        throw bad(format("--path must be %s, not '%s'", dcr_host::kPathChoices, s.c_str()));
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "--format") {
      const std::string &s = value();
      if (s != "s16" && s != "s32") throw bad(format("--format must be s16 or s32, not '%s'", s.c_str()));
      o.rawSampleBytes = s == "s16" ? 2 : 4;
      formatGiven = true;
    } else if (a == "--channels") {
      const std::string &s = value();
      if (!parse_decimal_integer(s, dcr_host::kMaxChannels, n) || n < 1)
        throw bad(format("--channels must be 1 to %d, not '%s'", dcr_host::kMaxChannels, s.c_str()));
      o.rawChannels = int(n);
    } else if (a == "--rate") {
      const std::string &s = value();
      if (!parse_decimal_integer(s, 2147483647, n) || n < 1)
        throw bad(format("--rate must be a whole number of Hz from 1 to 2147483647, not '%s'", s.c_str()));
      o.rawRate = uint32_t(n);
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw bad(format("unknown option '%s' (see --help)", a.c_str()));
    } else {
      // A lone "-" lands here as a file name, and so does an empty argument, which is refused
      // after the loop.
      files.push_back(a);
    }
  }
  // Help and version need no files, so in and out stay empty here. A wrong option earlier in the
  // loop has already thrown.
  if (o.help || o.version) return o;
  if (files.size() != 2)
    throw bad(format("needs IN and OUT, got %zu file name%s (see --help)", files.size(), files.size() == 1 ? "" : "s"));
  o.in = files[0];
  o.out = files[1];
  if (o.in.empty() || o.out.empty()) throw bad("an empty file name");
  // Zero means "not given" for channels and rate, since the loop refuses values below 1.
  if (o.raw && (!formatGiven || o.rawChannels == 0 || o.rawRate == 0)) throw bad("--raw needs --format, --channels and --rate");
  if (!o.raw && (formatGiven || o.rawChannels != 0 || o.rawRate != 0))
    throw bad("--format, --channels and --rate describe --raw input; add --raw");
  return o;
}

}  // namespace dcr_filter
