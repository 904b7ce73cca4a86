// SPDX-License-Identifier: Apache-2.0
// How many bytes of audio a container's header declares, read from the header itself. The reader
// trusts no log text: a file that delivers fewer frames than this is truncated.
#ifndef DCR_FILTER_DECLARED_H
#define DCR_FILTER_DECLARED_H

#include <stddef.h>
#include <stdint.h>

#include <functional>

namespace dcr_filter {

struct Declared {
  enum Kind {
    kBytes,        // the header declares `count` bytes of audio
    kFrames,       // the header declares `count` frames (AIFF)
    kUnknown,      // a stream of unknown length: read to the end
    kNotParsed,    // a container this reader does not take apart
    kHeaderCut,    // the file ends inside its header, before the audio starts
  } kind = kNotParsed;
  uint64_t count = 0;
  // Where the first byte of audio sits (for kBytes, kFrames and kUnknown; 0: not known), so that
  // a reader can take the samples from there itself, to the declared end or to the end of the
  // stream, past any 32-bit count.
  uint64_t dataAt = 0;
};

// An unsigned value of `n` (up to 8) bytes at `p`, little- or big-endian, as headers store them.
inline uint64_t get_le(const unsigned char *p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
inline uint64_t get_be(const unsigned char *p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Reads up to `n` bytes at `offset` into `buf`, returning how many it got (fewer at the end).
using ReadAt = std::function<size_t(uint64_t offset, void *buf, size_t n)>;

// WAV (RIFF, RIFX), RF64/BW64, Wave64, AIFF/AIFC (these from the container's one parse,
// read_layout() in chunks.h), AU and CAF. The sizes that a writer which did not know the length
// leaves behind are kUnknown: 0xFFFFFFFF, 0x7FFFFFFF and 0x7FFFF000 in a WAV data chunk,
// 0x7F000000 rounded down to whole frames (and the 32-bit sentinels) as AIFF's sound data, an
// all-ones RF64, Wave64 or CAF size, 0xFFFFFFFF in AU, and a data size of 0 (a recorder that never
// came back to write it).
Declared declared_audio(const ReadAt &read);

// The same rule for a count libsndfile took from a header this reader does not walk, or read
// through a pipe (where it cannot see the file's length): true when `frames` of `frameBytes` each
// is one of those sizes, or libsndfile's own "not known" (a FLAC stream's total of 0).
bool is_unknown_length(int64_t frames, uint64_t frameBytes);

}  // namespace dcr_filter

#endif
