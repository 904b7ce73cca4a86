// SPDX-License-Identifier: Apache-2.0
#include "pcm_source.h"

#include <errno.h>
#include <sndfile.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "failure.h"

namespace dcr_filter {
namespace {

// Delivers a container's audio bytes as whole frames of int16, left-justified int32 or double
// samples. Each reader calls fill, which cuts the request at the declared end and has take gather
// the raw bytes, first from the header's leftovers and then from the descriptor; the reader then
// decodes them from raw_. The count of consumed bytes is shared: it places the next positioned
// read, marks the end, and tells following whether a stream now stands just past the audio.
constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The sample at `p` as an unsigned value of `n` bytes, in the stored order.
uint64_t load(const unsigned char *p, int n, bool bigEndian) {
  uint64_t v = 0;
  // Step i picks the byte of weight 256 to the power i: big-endian 12 34 (hex) takes p[1] = 34
  // first, then p[0] = 12 shifted by 8, giving 1234.
  for (int i = 0; i < n; ++i) v |= uint64_t(p[bigEndian ? n - 1 - i : i]) << (8 * i);
  return v;
}

}  // namespace

int file_sample_bytes(int subtype) {
  PcmLayout layout;
  return pcm_layout_of(subtype, layout) ? layout.bytes : 0;
}

bool pcm_layout_of(int subtype, PcmLayout &layout) {
  // Sets neither the byte order nor lowBits; both keep the caller's values.
  switch (subtype) {
    case SF_FORMAT_PCM_16: layout.bytes = 2; layout.isFloat = false; return true;
    case SF_FORMAT_PCM_24: layout.bytes = 3; layout.isFloat = false; return true;
    case SF_FORMAT_PCM_32: layout.bytes = 4; layout.isFloat = false; return true;
    case SF_FORMAT_FLOAT: layout.bytes = 4; layout.isFloat = true; return true;
    case SF_FORMAT_DOUBLE: layout.bytes = 8; layout.isFloat = true; return true;
    default: return false;
  }
}

PcmSource::PcmSource(int fd, bool seekable, uint64_t start, std::string pending, uint64_t skip, uint64_t limit,
                     int channels, PcmLayout layout, std::string name)
    : fd_(fd),
      seekable_(seekable),
      start_(start),
      pending_(std::move(pending)),
      pendingAt_(0),
      skip_(skip),
      limit_(limit),
      frameBytes_(size_t(layout.bytes) * size_t(channels)),
      layout_(layout),
      name_(std::move(name)) {
  // The gap is first taken out of the pending bytes. With 20 pending and a skip of 30, all 20 are
  // dropped and 10 remain for take to read away.
  const size_t drop = size_t(std::min<uint64_t>(skip_, pending_.size()));
  pendingAt_ = drop;
  skip_ -= drop;
}

// Loops over short reads, so fewer than n bytes means the input ended. It leaves consumed_ alone;
// fill adds the result afterwards.
size_t PcmSource::take(void *buf, size_t n) {
  unsigned char *p = static_cast<unsigned char *>(buf);
  size_t done = 0;
  if (n == 0) return 0;
  if (pendingAt_ < pending_.size()) {
    done = std::min(n, pending_.size() - pendingAt_);
    memcpy(p, pending_.data() + pendingAt_, done);
    pendingAt_ += done;
  }
  while (done < n) {
    ssize_t got;
    if (seekable_) {
      // consumed_ is fixed during the call, so done must be added to reach the next unread byte.
      got = pread(fd_, p + done, n - done, off_t(start_ + consumed_ + done));
    } else if (skip_ > 0) {  // the gap before the audio (AIFF's offset), read and dropped
      unsigned char gap[4096];
      got = read(fd_, gap, size_t(std::min<uint64_t>(skip_, sizeof gap)));
      if (got > 0) {
        skip_ -= uint64_t(got);
        continue;
      }
    } else {
      got = read(fd_, p + done, n - done);
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(format("%s: read failed: %s", name_.c_str(), strerror(errno)));
    if (got == 0) break;
    done += size_t(got);
  }
  return done;
}

std::string PcmSource::following(size_t max) {
  std::string bytes;
  // A gap can still be unread when limit_ is 0, because take then returns at once; the next bytes
  // would not be the ones after the audio.
  if (seekable_ || consumed_ != limit_ || skip_ > 0) return bytes;
  if (pendingAt_ < pending_.size()) {
    const size_t n = std::min(max, pending_.size() - pendingAt_);
    bytes.assign(pending_, pendingAt_, n);
    pendingAt_ += n;
  }
  char buf[65536];
  while (bytes.size() < max) {
    const ssize_t got = read(fd_, buf, std::min(sizeof buf, max - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(format("%s: read failed: %s", name_.c_str(), strerror(errno)));
    if (got == 0) break;
    bytes.append(buf, size_t(got));
  }
  return bytes;
}

size_t PcmSource::fill(size_t frames) {
  // Once ended_ is set, no later call touches the descriptor, which could block on an open pipe.
  if (ended_ || frames == 0) return 0;
  const uint64_t left = limit_ - consumed_;
  size_t want = frames * frameBytes_;
  // With 4-byte frames and 10 bytes left, a request for 4 frames is cut from 16 to 10 bytes: 2
  // frames are returned and partial_ becomes 2.
  if (want >= left) {
    want = size_t(left);
    ended_ = true;  // the declared end: nothing past it is read
  }
  // The buffer only grows, so it may hold stale bytes past got; readers must stay within the
  // frames fill returns.
  raw_.resize(std::max(raw_.size(), want));
  const size_t got = take(raw_.data(), want);
  consumed_ += got;
  if (got < want) ended_ = true;
  if (ended_) partial_ = got % frameBytes_;
  return got / frameBytes_;
}

size_t PcmSource::read_int16(int16_t *out, size_t frames) {
  // Needs a 2-byte layout, where frameBytes_ / 2 is the channel count.
  const size_t got = fill(frames), n = got * (frameBytes_ / 2);
  if (!layout_.bigEndian && kHostLittleEndian) {
    if (n > 0) memcpy(out, raw_.data(), n * 2);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(uint16_t(load(&raw_[i * 2], 2, layout_.bigEndian)));
  }
  return got;
}

size_t PcmSource::read_int32(int32_t *out, size_t frames) {
  const size_t channels = frameBytes_ / size_t(layout_.bytes);
  const size_t n = fill(frames) * channels;
  const int b = layout_.bytes;
  if (b == 4 && layout_.lowBits == 0 && !layout_.bigEndian && kHostLittleEndian) {
    if (n > 0) memcpy(out, raw_.data(), n * 4);
    return n / channels;
  }
  // Left-justified in the word, as libsndfile gives 24-bit samples; a sample in the low bits of
  // its bytes is moved up to the top, which drops the bits above it (their sign extension).
  const int shift = layout_.lowBits > 0 ? 32 - layout_.lowBits : 8 * (4 - b);
  for (size_t i = 0; i < n; ++i) {
    // Packed 24-bit 800000 (hex) is shifted by 8 to 80000000. With lowBits 24 in four bytes,
    // FF800000 shifted by 8 loses its top byte in the cast and gives the same word.
    const uint32_t v = uint32_t(load(&raw_[i * size_t(b)], b, layout_.bigEndian) << shift);
    memcpy(&out[i], &v, 4);
  }
  return n / channels;
}

size_t PcmSource::read_double(double *out, size_t frames) {
  const size_t channels = frameBytes_ / size_t(layout_.bytes);
  const size_t n = fill(frames) * channels;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t v = load(&raw_[i * size_t(layout_.bytes)], layout_.bytes, layout_.bigEndian);
    // Expects a float layout: four bytes are reinterpreted as a float and widened exactly, eight
    // are copied as a double's bits.
    if (layout_.bytes == 4) {
      const uint32_t w = uint32_t(v);
      float f;
      memcpy(&f, &w, 4);
      out[i] = double(f);
    } else {
      memcpy(&out[i], &v, 8);
    }
  }
  return n / channels;
}

}  // namespace dcr_filter
