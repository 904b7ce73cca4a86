// SPDX-License-Identifier: Apache-2.0
// Reading IN and encoding OUT: through libsndfile for containers, directly for headerless PCM.
//
// SoundIn checks what it delivered against what the container declares (taken from the header
// itself, for a file and for a pipe), so a truncated file is an error whatever
// libsndfile made of it. For the containers the header walker knows, libsndfile reads the header
// only and the audio is read by PcmSource from the data chunk on (see pcm_source.h).
#ifndef DCR_FILTER_SOUND_IO_H
#define DCR_FILTER_SOUND_IO_H

#include <sndfile.h>
#include <stdint.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "declared.h"
#include "options.h"
#include "pcm_source.h"

namespace dcr_filter {

// How samples reach the library: 16-bit PCM, 32-bit words (24/32-bit PCM, left-justified), or
// floating point converted to 32-bit words.
enum class Sample { Pcm16, Word32, Float };

class SoundIn {
 public:
  explicit SoundIn(const Options &o);
  ~SoundIn();
  SoundIn(const SoundIn &) = delete;
  SoundIn &operator=(const SoundIn &) = delete;

  const std::string &name() const { return name_; }
  int channels() const { return channels_; }
  uint32_t rate() const { return rate_; }
  Sample sample() const { return sample_; }
  int sndfileFormat() const { return format_; }  // for the output (0 for headerless)
  size_t sampleBytes() const { return sampleBytes_; }  // as read into memory: 2, 4 or 8
  const struct stat *identity() const { return haveIdentity_ ? &identity_ : nullptr; }
  int64_t declaredFrames() const { return declaredFrames_; }  // -1: unknown

  // Reads up to `frames` whole frames into `buf` (int16_t, int32_t or double per sample()); fewer
  // only at the end. Headerless input may leave a partial frame at its very end: its bytes follow
  // the frames in `buf` and their count goes to `partialBytes`.
  size_t read(void *buf, size_t frames, size_t &partialBytes);

  // After the last read: throws if the input ended early or failed.
  void finish(uint64_t framesDelivered) const;

  uint64_t framesRead() const { return framesRead_; }  // whole frames delivered by read()
  // A container whose audio ends in a partial frame: those bytes, which the output (whole frames
  // only) does not hold.
  uint64_t droppedBytes() const { return direct_ ? direct_->partial_bytes() : 0; }

 private:
  void open(const Options &o);
  void describe(const SF_INFO &info);  // channels, rate and sample form, or a Failure
  bool open_header_in_memory(const std::string &front, const Declared &declared, SF_INFO &info);
  void start_direct(int fd, bool seekable, uint64_t base, std::string pending, const Declared &declared);
  void close_all();
  int start_pump(int from, std::string front);  // returns the pipe libsndfile reads
  int spool(int from, const std::string &front);  // the whole stream in an unnamed file

  std::string name_;
  SNDFILE *sf_ = nullptr;
  int fd_ = -1;  // headerless input
  int channels_ = 0;
  uint32_t rate_ = 0;
  Sample sample_ = Sample::Pcm16;
  int format_ = 0;
  size_t sampleBytes_ = 0;
  struct stat identity_ {};
  bool haveIdentity_ = false;
  int64_t declaredFrames_ = -1;
  bool eof_ = false;
  // Input that cannot be read at an offset (a pipe): its header is read here first, then this
  // thread hands libsndfile the same bytes and the rest through a pipe of its own.
  std::thread pump_;
  // A file whose header libsndfile would refuse, read through a view that shows it a usable size.
  struct Patched {
    int fd = -1;
    sf_count_t base = 0, size = 0, pos = 0;
    uint64_t at = 0;  // where the 8 patched bytes sit, from base
    unsigned char bytes[8] = {};
  } patched_;
  int ownedFd_ = -1;  // a spooled stream, closed with the input
  // A stream's header, shown to libsndfile from memory; the audio then comes from direct_.
  struct Memory {
    std::string bytes;
    sf_count_t pos = 0;
  } memory_;
  // The audio of a container libsndfile has described, read past the header by this reader.
  std::unique_ptr<PcmSource> direct_;
  uint64_t framesRead_ = 0;
  std::atomic<bool> pumpDone_{false}, closing_{false};
  std::string pumpError_;
};

class SoundOut {
 public:
  // Writes the input's format into `fd` (seekable for containers), named `name` in messages.
  SoundOut(const SoundIn &in, int fd, const std::string &name);
  ~SoundOut();
  SoundOut(const SoundOut &) = delete;
  SoundOut &operator=(const SoundOut &) = delete;

  void write(const void *buf, size_t frames, size_t partialBytes);
  void close();  // flushes the container's header and everything buffered

 private:
  std::string name_;
  SNDFILE *sf_ = nullptr;
  int fd_;
  size_t frameBytes_;
  Sample sample_;
};

}  // namespace dcr_filter

#endif
