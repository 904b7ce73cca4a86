// SPDX-License-Identifier: Apache-2.0
// Container bytes built by hand for the tests of dcr-filter and its parts: integers in either byte
// order, and RIFF/AIFF chunks with the pad byte an odd size needs.
#ifndef DCR_TESTS_CONTAINER_BYTES_H
#define DCR_TESTS_CONTAINER_BYTES_H

#include <stdint.h>

#include <algorithm>
#include <string>

namespace container_bytes {

// The low `n` bytes of `v`, least significant first.
inline std::string le(uint64_t v, int n) {
  std::string s(size_t(n), '\0');
  for (int i = 0; i < n; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}
// The same, most significant first.
inline std::string be(uint64_t v, int n) {
  std::string s = le(v, n);
  std::reverse(s.begin(), s.end());
  return s;
}

// A RIFF or AIFF chunk: id, size, body and the pad byte an odd size needs.
inline std::string chunk(const std::string &id, const std::string &body, bool bigEndian = false) {
  return id + (bigEndian ? be(body.size(), 4) : le(body.size(), 4)) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

}  // namespace container_bytes

#endif
