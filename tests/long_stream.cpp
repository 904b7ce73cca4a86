// SPDX-License-Identifier: Apache-2.0
// Writes a sound stream of any length to standard output without holding it: a WAV or AIFF header
// with the data size given on the command line (a writer's placeholder, a sentinel, 0, or the
// true size), then that many bytes of 16-bit stereo PCM in a fixed pattern.
//
//   long_stream wav|wav-junk|aiff|raw SIZE_FIELD BYTES
//
// wav-junk puts a 28-byte JUNK chunk after the format chunk (not first, where a ds64 would go).
//
// SIZE_FIELD is the header's data size (decimal or 0x hex; "true" for BYTES itself); AIFF's COMM
// frame count follows it. The pattern is long_stream_sample() below, which the test repeats to
// check what comes out.
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "long_stream.h"

namespace {

void put(std::string &s, uint64_t v, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * (bigEndian ? bytes - 1 - i : i)));
}

std::string wav_header(uint32_t dataSize, bool junkAfterFormat) {
  const uint32_t extra = junkAfterFormat ? 36 : 0;
  std::string h = "RIFF";
  put(h, dataSize > 0xFFFFFFFFu - 36 - extra ? 0xFFFFFFFFu : dataSize + 36 + extra, 4, false);
  h += "WAVEfmt ";
  put(h, 16, 4, false);
  put(h, 1, 2, false);  // PCM
  put(h, long_stream::kChannels, 2, false);
  put(h, long_stream::kRate, 4, false);
  put(h, long_stream::kRate * long_stream::kFrameBytes, 4, false);
  put(h, long_stream::kFrameBytes, 2, false);
  put(h, 16, 2, false);
  if (junkAfterFormat) h += "JUNK" + std::string("\x1c\0\0\0", 4) + std::string(28, '\0');  // not where a ds64 goes
  h += "data";
  put(h, dataSize, 4, false);
  return h;
}

std::string aiff_header(uint32_t dataSize) {
  std::string h = "FORM";
  put(h, dataSize > 0xFFFFFFFFu - 46 ? 0xFFFFFFFFu : dataSize + 46, 4, true);
  h += "AIFFCOMM";
  put(h, 18, 4, true);
  put(h, long_stream::kChannels, 2, true);
  put(h, dataSize / long_stream::kFrameBytes, 4, true);
  put(h, 16, 2, true);
  // The rate as an 80-bit extended float: 48000 = 0xBB80 * 2^0, exponent 16383 + 15.
  put(h, 16383 + 15, 2, true);
  put(h, uint64_t(long_stream::kRate) << 48, 8, true);
  h += "SSND";
  put(h, dataSize > 0xFFFFFFFFu - 8 ? 0xFFFFFFFFu : dataSize + 8, 4, true);
  put(h, 0, 8, true);  // offset and block size
  return h;
}

void write_all(const void *p, size_t n) {
  const char *c = static_cast<const char *>(p);
  while (n > 0) {
    const ssize_t put = write(STDOUT_FILENO, c, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      fprintf(stderr, "long_stream: write failed: %s\n", strerror(errno));
      exit(1);
    }
    c += put;
    n -= size_t(put);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fputs("usage: long_stream wav|wav-junk|aiff|raw SIZE_FIELD BYTES\n", stderr);
    return 2;
  }
  signal(SIGPIPE, SIG_DFL);
  const std::string kind = argv[1];
  const uint64_t bytes = strtoull(argv[3], nullptr, 0);
  const uint64_t field = strcmp(argv[2], "true") == 0 ? bytes : strtoull(argv[2], nullptr, 0);
  const bool bigEndian = kind == "aiff";
  std::string header = kind == "wav" || kind == "wav-junk" ? wav_header(uint32_t(field), kind == "wav-junk")
                       : kind == "aiff"                     ? aiff_header(uint32_t(field))
                                                            : "";
  write_all(header.data(), header.size());

  // One period of the pattern in the stream's byte order, written again and again.
  std::vector<unsigned char> period(size_t(long_stream::kPeriodFrames) * long_stream::kFrameBytes);
  for (uint32_t f = 0; f < long_stream::kPeriodFrames; ++f) {
    for (int c = 0; c < long_stream::kChannels; ++c) {
      const uint16_t v = uint16_t(long_stream::sample(f, c));
      unsigned char *p = &period[(size_t(f) * long_stream::kChannels + size_t(c)) * 2];
      p[bigEndian ? 1 : 0] = uint8_t(v);
      p[bigEndian ? 0 : 1] = uint8_t(v >> 8);
    }
  }
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = size_t(left < period.size() ? left : period.size());
    write_all(period.data(), n);
    left -= n;
  }
  return 0;
}
