// SPDX-License-Identifier: Apache-2.0
// What every part of dcr-filter throws when it cannot go on: one line for the user, and the exit
// status (1 for a failed run, 2 for a wrong command line).
#ifndef DCR_FILTER_FAILURE_H
#define DCR_FILTER_FAILURE_H

#include <stdexcept>
#include <string>

namespace dcr_filter {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string &line, int status = 1) : std::runtime_error(line), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// printf-style formatting into a std::string.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dcr_filter

#endif
