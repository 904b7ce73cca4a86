// SPDX-License-Identifier: Apache-2.0
// Reading IN: WAV (RIFF, RIFX, RF64, BW64), Wave64, AIFF/AIFC and CAF by the tool itself, from the one
// parse of the container (chunks.h) that gives the format, where the audio lies, its declared
// length and the chunks around it; other containers through libsndfile; headerless PCM directly
// (sound_out.h writes).
//
// SoundIn checks what it delivered against what the container declares (taken from the header
// itself, for a file and for a pipe), so a truncated file is an error whatever libsndfile made of
// it. The audio of every container whose header gives where it starts is read by PcmSource (see
// pcm_source.h).
#ifndef DCR_FILTER_SOUND_IO_H
#define DCR_FILTER_SOUND_IO_H

#include <sndfile.h>
#include <stdint.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "chunks.h"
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
  // The container's chunks apart from the audio (chunks.h); from a file with those after the
  // audio, from a stream with those before it.
  const Layout &layout() const { return layout_; }
  // After the last read: the layout with the chunks after the audio (from a stream, once they
  // have arrived).
  Layout finished_layout();
  // Whether layout() already holds every chunk after the audio (a file, or a stream copied whole),
  // so that finished_layout() adds none.
  bool tail_known() const { return !tailFromSource_; }
  // A string libsndfile read from the container (SF_STR_*), or nullptr.
  const char *string(int type) const { return sf_ != nullptr ? sf_get_string(sf_, type) : nullptr; }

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
  // A stream's front, gathered as `parse` reads it (up to kMaxStreamHeader; past it `capped`).
  std::string gather_front(int fd, const std::function<void(const ReadAt &)> &parse, bool &capped);
  // A container this reader takes apart (layout_ holds its parse): refused in one line, or its
  // audio read from `fd` by PcmSource.
  void open_parsed(int fd, bool seekable, uint64_t base, std::string front);
  uint64_t take_declared(const Declared &d, uint64_t frameBytes);  // bytes to read at most
  void repack_format(const PcmLayout &form);  // the format chunk for samples written back packed
  // Any other: the header through libsndfile (`declared`: a stream's, from its front).
  void open_through_sndfile(int fd, bool file, std::string front, Declared declared);
  void set_shape(int channels, double rate);  // channels and rate, or a Failure
  void describe(const SF_INFO &info);  // channels, rate and sample form, or a Failure
  bool open_header_in_memory(const std::string &front, SF_INFO &info);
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
  int ownedFd_ = -1;  // a spooled stream, closed with the input
  Layout layout_;
  // What the pump shares with this object, which it may outlive (a pump still waiting for its
  // source is left to the process's exit): the chunks after a stream's audio, which it takes
  // aside, its flags and its error.
  struct PumpState {
    Trailer trailer;
    std::atomic<bool> done{false}, closing{false};
    std::string error;  // written before `done`
  };
  std::shared_ptr<PumpState> pumpState_ = std::make_shared<PumpState>();
  bool tailFromSource_ = false;  // the same, read after the audio from direct_'s stream
  // A stream's header, shown to libsndfile from memory; the audio then comes from direct_.
  struct Memory {
    std::string bytes;
    sf_count_t pos = 0;
  } memory_;
  // The audio of a container libsndfile has described, read past the header by this reader.
  std::unique_ptr<PcmSource> direct_;
  uint64_t framesRead_ = 0;
};

}  // namespace dcr_filter

#endif
