// SPDX-License-Identifier: Apache-2.0
// Encoding OUT in the input's container, rate, channels and sample format.
//
// WAV (RIFF, RIFX, RF64, BW64), Wave64 and AIFF/AIFC are written by the tool itself: the input's
// chunks in their order, byte for byte (the format chunk with its channel mask and valid bits
// too), around a data chunk that holds the filtered samples; the sizes, and the counts that
// describe the audio (fact, COMM's frame count, PEAK), are set when the output is finished. A WAV
// whose length was not known when it began becomes RF64 once it passes 4 GiB. Other containers
// go through libsndfile, with the strings it carries (FLAC's comments among them). What cannot be
// carried is named on one warning line on standard error.
#ifndef DCR_FILTER_SOUND_OUT_H
#define DCR_FILTER_SOUND_OUT_H

#include <sndfile.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "chunks.h"
#include "sound_io.h"

namespace dcr_filter {

// The size fields of a container the tool writes, once its audio is written: (offset, bytes) to
// put there. Throws where the container cannot hold the output (AIFF or RIFX past 4 GiB, a WAV
// with no room for a ds64).
struct Written {
  uint64_t dataStart, dataBytes, frames, total;  // in the output
  long reserveAt;  // a 28-byte JUNK that may become ds64 (-1: none)
  bool rf64;       // the input was RF64 or BW64
};
std::vector<std::pair<uint64_t, std::string>> closing_sizes(const Layout &l, const Written &w, const std::string &name);

class SoundOut {
 public:
  // Writes `in`'s format into `fd` (seekable for containers), named `name` in messages.
  SoundOut(SoundIn &in, int fd, const std::string &name);
  ~SoundOut();
  SoundOut(const SoundOut &) = delete;
  SoundOut &operator=(const SoundOut &) = delete;

  // How many of a 32-bit word's bits the output keeps: 24 for 24-bit PCM, fewer where the format
  // chunk's valid bits say so, 32 otherwise.
  int word_bits() const { return wordBits_; }
  // Rounds 32-bit words to those bits as the 16-bit narrowing does: clamp((y + half) >> shift),
  // shifted back, so that what is counted is what is written.
  void round(int32_t *words, size_t n) const;

  // `buf` holds int16_t, int32_t or double samples per the input's Sample.
  void write(const void *buf, size_t frames, size_t partialBytes);
  void close();  // finishes the container: pad bytes, the chunks after the audio, every size

 private:
  void open_own();
  void finish_own();
  void encode(const void *buf, size_t samples);
  void put_at(uint64_t at, const void *p, size_t n);

  SoundIn &in_;
  std::string name_;
  int fd_;
  SNDFILE *sf_ = nullptr;
  bool own_ = false;
  size_t frameBytes_;  // in memory
  Sample sample_;
  int channels_;
  int wordBits_ = 32;
  int fileBytes_ = 0;  // per sample in the file
  bool floats_ = false;
  Layout layout_;
  std::vector<std::string> lost_;
  // The own container as written so far.
  uint64_t at_ = 0, dataStart_ = 0, dataBytes_ = 0, frames_ = 0;
  long reserveAt_ = -1;  // where a 28-byte JUNK that may become ds64 sits in the output
  bool rf64_ = false;
  struct Patch {
    uint64_t at;  // the chunk's header in the output
    std::string id;
    uint64_t body;
  };
  std::vector<Patch> patches_;  // fact, PEAK and COMM, whose contents follow the audio
  std::vector<unsigned char> buf_;
  std::vector<double> peak_;  // per channel, as written, with the first frame where it was
  std::vector<uint64_t> peakFrame_;
};

}  // namespace dcr_filter

#endif
