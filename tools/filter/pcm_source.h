// SPDX-License-Identifier: Apache-2.0
// A container's audio bytes read by dcr-filter itself, once libsndfile has read the header: from
// the data's first byte to the declared end, or to the end of the stream when the header's size
// is a placeholder. This is how a stream longer than any 32-bit size field is read whole, and how
// a complete file on a pipe that stays open is finished at its declared end.
#ifndef DCR_FILTER_PCM_SOURCE_H
#define DCR_FILTER_PCM_SOURCE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace dcr_filter {

// The stored form of a sample: integer (2, 3 or 4 bytes) or IEEE float (4 or 8), in either order.
// An integer sample fills its bytes from the top (its low bits zero where it has fewer), except
// where `lowBits` is set: then it is the low `lowBits` bits of its bytes, sign-extended above
// (ALSA's S24_LE: 24 bits in the low three bytes of four).
struct PcmLayout {
  int bytes = 0;
  bool isFloat = false;
  bool bigEndian = false;
  int lowBits = 0;
};

// Bytes per sample in the file for libsndfile's subtype, as its header counts them (0: not PCM or
// float).
int file_sample_bytes(int sndfileSubtype);

// Whether libsndfile's subtype is one PcmSource decodes; fills `layout` (all but the byte order).
bool pcm_layout_of(int sndfileSubtype, PcmLayout &layout);

class PcmSource {
 public:
  // The audio starts at byte `start` of `fd` (read with pread where `seekable`) or, for a stream,
  // with the bytes in `pending` (the rest of the header already read) after `skip` bytes of them;
  // `limit` bytes of it (UINT64_MAX: to the end). `name` is for messages.
  PcmSource(int fd, bool seekable, uint64_t start, std::string pending, uint64_t skip, uint64_t limit, int channels,
            PcmLayout layout, std::string name);

  // Up to `frames` whole frames into `out`, converted as libsndfile's readers convert: int16_t for
  // 16-bit integers, int32_t left-justified for 24- and 32-bit, double for float. 0 at the end.
  size_t read_int16(int16_t *out, size_t frames);
  size_t read_int32(int32_t *out, size_t frames);
  size_t read_double(double *out, size_t frames);

  // Once the audio has been read to its declared end: up to `max` of the bytes that follow it in
  // a stream (the container's chunks after the audio), fewer where the stream ends; nothing where
  // the audio itself ended early.
  std::string following(size_t max);

  uint64_t partial_bytes() const { return partial_; }  // a partial frame at the end, not delivered
  uint64_t bytes_read() const { return consumed_; }

 private:
  size_t fill(size_t frames);  // raw bytes of up to `frames` frames into raw_; returns frames
  size_t take(void *buf, size_t n);

  int fd_;
  bool seekable_;
  uint64_t start_;
  std::string pending_;
  size_t pendingAt_;
  uint64_t skip_;
  uint64_t limit_, consumed_ = 0;
  size_t frameBytes_;
  PcmLayout layout_;
  std::string name_;
  std::vector<unsigned char> raw_;
  uint64_t partial_ = 0;
  bool ended_ = false;
};

}  // namespace dcr_filter

#endif
