// SPDX-License-Identifier: Apache-2.0
#include "sound_io.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "../channels.h"
#include "failure.h"
#include "output.h"

namespace dcr_filter {
namespace {

// How much of a stream's front is gathered to find its header; past it, a pipe is checked against
// libsndfile's count alone.
constexpr uint64_t kMaxStreamHeader = uint64_t(16) << 20;

// Bytes per sample in the file, as its header counts them.
int file_sample_bytes(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

// Reads from `fd` until `n` bytes or the end; returns the bytes read.
size_t read_fully(int fd, void *buf, size_t n, const std::string &name) {
  char *p = static_cast<char *>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, p + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(format("%s: read failed: %s", name.c_str(), strerror(errno)));
    if (got == 0) break;
    done += size_t(got);
  }
  return done;
}

}  // namespace

SoundIn::SoundIn(const Options &o) : name_(o.in == "-" ? "standard input" : o.in) {
  try {
    open(o);
  } catch (...) {
    close_all();  // a constructor that throws gets no destructor
    throw;
  }
}

void SoundIn::open(const Options &o) {
  const int fd = o.in == "-" ? STDIN_FILENO : ::open(o.in.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(format("%s: cannot open: %s", name_.c_str(), strerror(errno)));
  if (fstat(fd, &identity_) != 0) throw Failure(format("%s: %s", name_.c_str(), strerror(errno)));
  haveIdentity_ = true;
  if (S_ISDIR(identity_.st_mode)) throw Failure(format("%s: is a directory", name_.c_str()));

  if (o.raw) {
    fd_ = fd;
    channels_ = o.rawChannels;
    rate_ = o.rawRate;
    sample_ = o.rawSampleBytes == 2 ? Sample::Pcm16 : Sample::Word32;
    sampleBytes_ = size_t(o.rawSampleBytes);
    return;
  }

  // The header's own declaration: read at offsets from a file, or gathered from the front of a
  // stream, whose bytes then reach libsndfile through the pump. RF64 and CAF streams, which
  // libsndfile reads whole only from a file, are copied into one first.
  Declared declared;
  bool file = S_ISREG(identity_.st_mode);
  int src = fd;
  std::string front;
  if (!file) {
    bool ended = false, capped = false;
    declared = declared_audio([&](uint64_t at, void *buf, size_t n) -> size_t {
      if (at + n > kMaxStreamHeader) {
        capped = true;
        return 0;
      }
      while (!ended && front.size() < at + n) {
        char chunk[65536];
        const size_t got = read_fully(fd, chunk, std::min<size_t>(sizeof chunk, size_t(at + n - front.size())), name_);
        front.append(chunk, got);
        ended = got == 0;
      }
      if (at >= front.size()) return 0;
      const size_t got = std::min<size_t>(n, front.size() - size_t(at));
      memcpy(buf, front.data() + at, got);
      return got;
    });
    if (capped) declared = Declared{};
    if (front.empty()) throw Failure(format("%s: no data", name_.c_str()));
    if (front.compare(0, 4, "RF64") == 0 || front.compare(0, 4, "BW64") == 0 || front.compare(0, 4, "caff") == 0) {
      src = ownedFd_ = spool(fd, front);
      file = true;
    }
  }
  sf_count_t base = 0, size = 0;
  if (file) {
    base = lseek(src, 0, SEEK_CUR);
    struct stat st;
    size = fstat(src, &st) == 0 ? st.st_size : 0;
    if (size - base <= 0) throw Failure(format("%s: the file is empty", name_.c_str()));
    declared = declared_audio([&](uint64_t at, void *buf, size_t n) -> size_t {
      const ssize_t got = pread(src, buf, n, off_t(uint64_t(base) + at));
      return got < 0 ? 0 : size_t(got);
    });
  }

  if (declared.kind == Declared::kHeaderCut) {
    if (fd != STDIN_FILENO) close(fd);
    throw Failure(format("%s: truncated: the file ends inside its header, before the audio", name_.c_str()));
  }
  SF_INFO info{};
  int sfFd = -1;
  if (file && declared.allOnesSizeAt != 0) {
    // Show libsndfile the size to the end of the file instead.
    patched_.fd = src;
    patched_.base = base;
    patched_.size = size - base;
    patched_.at = declared.allOnesSizeAt;
    const uint64_t toEnd = uint64_t(patched_.size) > declared.sizeCountsFrom ? uint64_t(patched_.size) - declared.sizeCountsFrom : 0;
    for (int i = 0; i < 8; ++i) patched_.bytes[declared.sizeBigEndian ? 7 - i : i] = (unsigned char)(toEnd >> (8 * i));
    static SF_VIRTUAL_IO view = {
        [](void *p) { return static_cast<Patched *>(p)->size; },
        [](sf_count_t offset, int whence, void *p) {
          Patched &v = *static_cast<Patched *>(p);
          v.pos = whence == SEEK_SET ? offset : whence == SEEK_CUR ? v.pos + offset : v.size + offset;
          return v.pos;
        },
        [](void *buf, sf_count_t n, void *p) -> sf_count_t {
          Patched &v = *static_cast<Patched *>(p);
          const ssize_t got = n > 0 && v.pos >= 0 ? pread(v.fd, buf, size_t(n), off_t(v.base + v.pos)) : 0;
          if (got <= 0) return 0;
          for (ssize_t i = 0; i < got; ++i) {
            const uint64_t at = uint64_t(v.pos + i);
            if (at >= v.at && at < v.at + 8) static_cast<unsigned char *>(buf)[i] = v.bytes[at - v.at];
          }
          v.pos += got;
          return got;
        },
        [](const void *, sf_count_t, void *) -> sf_count_t { return 0; },
        [](void *p) { return static_cast<Patched *>(p)->pos; }};
    sf_ = sf_open_virtual(&view, SFM_READ, &info, &patched_);
    if (src == fd && fd != STDIN_FILENO) ownedFd_ = fd;
  } else {
    sfFd = file ? src : start_pump(fd, std::move(front));
    sf_ = sf_open_fd(sfFd, SFM_READ, &info, sfFd != STDIN_FILENO);
    if (sfFd == ownedFd_) ownedFd_ = -1;  // libsndfile closes it now
  }
  if (sf_ == nullptr) {
    if (sfFd >= 0 && sfFd != STDIN_FILENO) close(sfFd);
    const std::string why = sf_strerror(nullptr);
    throw Failure(format("%s: not a sound file that can be read%s%s%s", name_.c_str(),
                         why.find("SF_INFO") == std::string::npos ? " (" : "",
                         why.find("SF_INFO") == std::string::npos ? why.c_str() : "",
                         why.find("SF_INFO") == std::string::npos ? ")" : ""));
  }
  if (info.channels < 1 || info.channels > dcr_tools::kMaxChannels)
    throw Failure(format("%s: %d channels; 1 to %d are supported", name_.c_str(), info.channels, dcr_tools::kMaxChannels));
  if (info.samplerate <= 0) throw Failure(format("%s: a sample rate of %d Hz", name_.c_str(), info.samplerate));
  channels_ = info.channels;
  rate_ = uint32_t(info.samplerate);
  format_ = info.format;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  switch (subtype) {
    case SF_FORMAT_PCM_16: sample_ = Sample::Pcm16; sampleBytes_ = 2; break;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: sample_ = Sample::Word32; sampleBytes_ = 4; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: sample_ = Sample::Float; sampleBytes_ = 8; break;
    default:
      throw Failure(format("%s: unsupported sample format (16-, 24- or 32-bit PCM, or float, is needed)", name_.c_str()));
  }

  const uint64_t frameBytes = uint64_t(file_sample_bytes(subtype)) * uint64_t(channels_);
  if (declared.kind == Declared::kBytes) {
    declaredFrames_ = int64_t(declared.count / frameBytes);
  } else if (declared.kind == Declared::kFrames) {
    declaredFrames_ = declared.count > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(declared.count);
  } else if (declared.kind == Declared::kUnknown) {
    declaredFrames_ = -1;
  } else if (file) {
    declaredFrames_ = info.frames;  // a container without a walker here: libsndfile's count
  } else {
    // The same, through a pipe, where libsndfile cannot see the length: its count is the header's.
    declaredFrames_ = is_unknown_length(info.frames, frameBytes) ? -1 : info.frames;
  }
}

int SoundIn::spool(int from, const std::string &front) {
  const int to = unnamed_temporary_file(name_);
  try {
    write_all(to, front.data(), front.size(), name_);
    std::vector<char> buf(size_t(1) << 20);
    for (size_t got; (got = read_fully(from, buf.data(), buf.size(), name_)) > 0;) write_all(to, buf.data(), got, name_);
  } catch (...) {
    close(to);
    throw;
  }
  if (lseek(to, 0, SEEK_SET) != 0) throw Failure(format("%s: cannot rewind its copy: %s", name_.c_str(), strerror(errno)));
  return to;
}

int SoundIn::start_pump(int from, std::string front) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) throw Failure(format("%s: cannot make a pipe: %s", name_.c_str(), strerror(errno)));
  auto pump = [this, from, to = p[1], front = std::move(front)] {
    try {
      write_all(to, front.data(), front.size(), name_);
      std::vector<char> buf(size_t(1) << 20);
      for (size_t got; (got = read_fully(from, buf.data(), buf.size(), name_)) > 0;) write_all(to, buf.data(), got, name_);
    } catch (const std::exception &e) {
      if (!closing_) pumpError_ = e.what();  // after closing, the pipe's reader is gone on purpose
    }
    close(to);
    pumpDone_ = true;
  };
  // The pump runs with the signals blocked: they reach the main thread, and a write into the
  // pipe after libsndfile has stopped reading fails with EPIPE instead of a signal.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    pump_ = std::thread(std::move(pump));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(p[0]);
    close(p[1]);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return p[0];
}

SoundIn::~SoundIn() { close_all(); }

void SoundIn::close_all() {
  closing_ = true;
  if (sf_ != nullptr) sf_close(sf_);  // the pump, if still writing, now fails and ends
  sf_ = nullptr;
  if (fd_ > STDIN_FILENO) close(fd_);
  fd_ = -1;
  if (ownedFd_ >= 0) close(ownedFd_);
  ownedFd_ = -1;
  if (pump_.joinable()) {
    // A pump still waiting for its source (a stream that goes on) is left to the process's exit.
    if (pumpDone_) {
      pump_.join();
    } else {
      pump_.detach();
    }
  }
}

size_t SoundIn::read(void *buf, size_t frames, size_t &partialBytes) {
  partialBytes = 0;
  if (eof_ || frames == 0) return 0;
  if (sf_ == nullptr) {
    const size_t frameBytes = sampleBytes_ * size_t(channels_);
    const size_t got = read_fully(fd_, buf, frames * frameBytes, name_);
    if (got < frames * frameBytes) {
      eof_ = true;
      partialBytes = got % frameBytes;
    }
    return got / frameBytes;
  }
  size_t done = 0;
  while (done < frames) {
    const sf_count_t want = sf_count_t(frames - done);
    const size_t at = done * size_t(channels_);
    sf_count_t got;
    switch (sample_) {
      case Sample::Pcm16: got = sf_readf_short(sf_, static_cast<int16_t *>(buf) + at, want); break;
      case Sample::Word32: got = sf_readf_int(sf_, static_cast<int32_t *>(buf) + at, want); break;
      default: got = sf_readf_double(sf_, static_cast<double *>(buf) + at, want); break;
    }
    if (got <= 0) {
      eof_ = true;
      break;
    }
    done += size_t(got);
  }
  return done;
}

void SoundIn::finish(uint64_t framesDelivered) const {
  if (pumpDone_ && !pumpError_.empty()) throw Failure(pumpError_);
  if (sf_ != nullptr && sf_error(sf_) != SF_ERR_NO_ERROR)
    throw Failure(format("%s: read failed: %s", name_.c_str(), sf_strerror(sf_)));
  if (declaredFrames_ >= 0 && framesDelivered < uint64_t(declaredFrames_))
    throw Failure(format("%s: truncated: the header declares %lld frames, the file holds %llu", name_.c_str(),
                         (long long)declaredFrames_, (unsigned long long)framesDelivered));
}

SoundOut::SoundOut(const SoundIn &in, int fd, const std::string &name)
    : name_(name), fd_(fd), frameBytes_(in.sampleBytes() * size_t(in.channels())), sample_(in.sample()) {
  if (in.sndfileFormat() == 0) return;  // headerless: written directly
  SF_INFO info{};
  info.samplerate = int(in.rate());
  info.channels = in.channels();
  info.format = in.sndfileFormat();
  sf_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (sf_ == nullptr) throw Failure(format("%s: cannot write this format: %s", name_.c_str(), sf_strerror(nullptr)));
}

SoundOut::~SoundOut() {
  if (sf_ != nullptr) sf_close(sf_);
}

void SoundOut::write(const void *buf, size_t frames, size_t partialBytes) {
  if (sf_ == nullptr) {
    write_all(fd_, buf, frames * frameBytes_ + partialBytes, name_);
    return;
  }
  const sf_count_t n = sf_count_t(frames);
  sf_count_t put;
  switch (sample_) {
    case Sample::Pcm16: put = sf_writef_short(sf_, static_cast<const int16_t *>(buf), n); break;
    case Sample::Word32: put = sf_writef_int(sf_, static_cast<const int32_t *>(buf), n); break;
    default: put = sf_writef_double(sf_, static_cast<const double *>(buf), n); break;
  }
  if (put != n) throw Failure(format("%s: write failed: %s", name_.c_str(), sf_strerror(sf_)));
}

void SoundOut::close() {
  if (sf_ == nullptr) return;
  const int err = sf_error(sf_);
  const int closed = sf_close(sf_);
  sf_ = nullptr;
  if (err != SF_ERR_NO_ERROR || closed != 0) throw Failure(format("%s: finishing the file failed", name_.c_str()));
}

}  // namespace dcr_filter
