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

// Placeholder sizes for a container written forwards whose length is not known: what writers that
// cannot seek back leave (and every reader, this tool's among them, takes as "to the end"), for a
// header whose audio starts at `dataStart`. `audioKnown` keeps the data size in `w` (the chunks
// after the audio are what is not known); `frameBytes` is the output's frame. Throws where the
// container has no such convention.
std::vector<std::pair<uint64_t, std::string>> placeholder_sizes(const Layout &l, const Written &w, bool audioKnown,
                                                               int frameBytes);

class SoundOut {
 public:
  // Whether `in` is written by the tool's own encoder, which can write a container strictly
  // forwards into a pipe (libsndfile's containers need seeks).
  static bool writes_forwards(SoundIn &in);

  // Writes `in`'s format into `fd`, named `name` in messages. A container goes into a `seekable`
  // fd with its sizes set at the end; into one that is not (writes_forwards() only), the header
  // goes first with the sizes the input declares, or placeholders where they are not known.
  SoundOut(SoundIn &in, int fd, const std::string &name, bool seekable = true);
  ~SoundOut();
  SoundOut(const SoundOut &) = delete;
  SoundOut &operator=(const SoundOut &) = delete;

  // How many of a 32-bit word's bits the output keeps: 24 for 24-bit PCM, fewer where the format
  // chunk's valid bits say so, 32 otherwise.
  int word_bits() const { return wordBits_; }
  // Rounds 32-bit words to those bits as the 16-bit narrowing does: clamp((y + half) >> shift),
  // shifted back, so that what is counted is what is written.
  void round(int32_t *words, size_t n) const;
  // The same for 16-bit samples, where the format chunk's valid bits are fewer than 16.
  bool rounds16() const { return sample_ == Sample::Pcm16 && wordBits_ < 16; }
  void round(int16_t *samples, size_t n) const;

  // Whether the output goes forwards into a pipe as it is made (the header already sent).
  bool forwards() const { return !seekable_; }

  // `buf` holds int16_t, int32_t or double samples per the input's Sample.
  void write(const void *buf, size_t frames, size_t partialBytes);
  void close();  // finishes the container: pad bytes, the chunks after the audio, every size

 private:
  void open_own();
  void finish_own();
  void encode(const void *buf, size_t samples);
  void put_at(uint64_t at, const void *p, size_t n);
  bool carried(const std::string &id, bool afterAudio);  // false: dropped, and named in lost_
  // The pad bytes after `dataBytes` of audio, then the carried chunks of `tail` (their fact and
  // PEAK recorded among the patches when `record`).
  std::string after_audio(const std::vector<std::string> &tail, uint64_t dataBytes, bool record);
  // The fields of fact, COMM and PEAK for `frames` of audio and the levels so far.
  std::vector<std::pair<uint64_t, std::string>> count_fields(uint64_t frames);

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
  bool seekable_ = true;
  // Written forwards: the header as sent, whether its sizes are final (exact_) or only the
  // audio's (audioKnown_), and the frames it declares.
  std::string sent_;
  bool exact_ = false, audioKnown_ = false;
  uint64_t declaredFrames_ = 0, sentTotal_ = 0;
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
