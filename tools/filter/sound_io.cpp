// SPDX-License-Identifier: Apache-2.0
#include "sound_io.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "channels.h"
#include "failure.h"
#include "output.h"

namespace dcr_filter {
namespace {

// How much of a stream's front is gathered to find its header; past it, a pipe is checked against
// libsndfile's count alone.
constexpr uint64_t kMaxStreamHeader = uint64_t(16) << 20;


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
  if (fd != STDIN_FILENO) ownedFd_ = fd;
  if (fstat(fd, &identity_) != 0) throw Failure(format("%s: %s", name_.c_str(), strerror(errno)));
  haveIdentity_ = true;
  if (S_ISDIR(identity_.st_mode)) throw Failure(format("%s: is a directory", name_.c_str()));

  if (o.raw) {
    ownedFd_ = -1;
    fd_ = fd;
    channels_ = o.rawChannels;
    rate_ = o.rawRate;
    sample_ = o.rawSampleBytes == 2 ? Sample::Pcm16 : Sample::Word32;
    sampleBytes_ = size_t(o.rawSampleBytes);
    return;
  }

  // The header: read at offsets from a file, or gathered from the front of a stream. The
  // containers the tool takes apart itself (WAV, RF64, Wave64, AIFF, CAF) are read by it whole, their
  // audio by PcmSource, to the declared end or, for a placeholder size, to the end of the stream;
  // the rest through libsndfile.
  if (S_ISREG(identity_.st_mode)) {
    const uint64_t base = uint64_t(std::max<off_t>(lseek(fd, 0, SEEK_CUR), 0));
    const uint64_t size = uint64_t(std::max<off_t>(identity_.st_size, 0));
    if (size <= base) throw Failure(format("%s: the file is empty", name_.c_str()));
    const ReadAt readAt = [fd, base](uint64_t at, void *buf, size_t n) -> size_t {
      const ssize_t got = pread(fd, buf, n, off_t(base + at));
      return got < 0 ? 0 : size_t(got);
    };
    layout_ = read_layout(readAt);
    if (!layout_.form.empty()) {
      open_parsed(fd, true, base, std::string());
      read_file_tail(layout_, readAt, size - base);
      return;
    }
    open_through_sndfile(fd, true, std::string(), Declared{});
    return;
  }
  bool capped = false;
  Declared declared;
  std::string front = gather_front(fd, [&](const ReadAt &gather) {
    layout_ = read_layout(gather);
    if (layout_.form.empty()) declared = declared_audio(gather);
  }, capped);
  if (front.empty()) throw Failure(format("%s: no data", name_.c_str()));
  if (!layout_.form.empty()) {
    // A CAF's parse walks on past audio of known length to name the chunks after it; a stream
    // that holds more than the tool gathers leaves them unnamed, the audio read all the same.
    if (capped && layout_.form == "CAF" && layout_.haveFormat && layout_.dataStart != 0 && layout_.refusal.empty() &&
        layout_.declared.kind != Declared::kHeaderCut) {
      capped = false;
      layout_.lost.push_back(format("any CAF chunks after the audio past the first %llu MiB of the stream",
                                    (unsigned long long)(kMaxStreamHeader >> 20)));
    }
    if (capped) {
      throw Failure(format(layout_.dataStart != 0 && !layout_.haveFormat
                               ? "%s: the format chunk comes after the audio, further into the stream than the tool holds (%llu MiB); read it from a file"
                               : "%s: the header is longer than the tool holds from a stream (%llu MiB); read it from a file",
                           name_.c_str(), (unsigned long long)(kMaxStreamHeader >> 20)));
    }
    open_parsed(fd, false, 0, std::move(front));
    // The chunks after the audio follow it in the stream: read once the audio has been.
    tailFromSource_ = layout_.family != Layout::kNone && layout_.lengthKnown;
    return;
  }
  if (capped) {
    declared = Declared{};
    layout_ = Layout{};
    layout_.lost.push_back("the chunks (the header is longer than the tool holds from a stream)");
  }
  open_through_sndfile(fd, false, std::move(front), declared);
}

std::string SoundIn::gather_front(int fd, const std::function<void(const ReadAt &)> &parse, bool &capped) {
  std::string front;
  bool ended = false;
  const ReadAt gather = [&](uint64_t at, void *buf, size_t n) -> size_t {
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
  };
  parse(gather);
  return front;
}

void SoundIn::open_parsed(int fd, bool seekable, uint64_t base, std::string front) {
  const Layout &l = layout_;
  if (l.declared.kind == Declared::kHeaderCut)
    throw Failure(format("%s: truncated: the file ends inside its header, before the audio", name_.c_str()));
  if (!l.refusal.empty()) throw Failure(format("%s: %s", name_.c_str(), l.refusal.c_str()));
  PcmLayout form;
  std::string why;
  if (!stored_form(l, form, why)) throw Failure(format("%s: %s", name_.c_str(), why.c_str()));
  set_shape(l.channels, l.rate);
  // The format the output takes, as libsndfile would name it: the stored sample size, whatever
  // its container (ALSA's 24 bits in 4 bytes are written back as 24-bit samples).
  int major = SF_FORMAT_AIFF;
  if (l.family == Layout::kRiff) {
    major = l.form == "RF64" || l.form == "BW64" ? SF_FORMAT_RF64 : l.formatTag == 0xFFFE ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
  } else if (l.family == Layout::kWave64) {
    major = SF_FORMAT_W64;
  } else if (l.form == "CAF") {
    major = SF_FORMAT_CAF;
  }
  const int storedBytes = form.lowBits > 0 ? (form.lowBits + 7) / 8 : form.bytes;
  int subtype = storedBytes == 2 ? SF_FORMAT_PCM_16 : storedBytes == 3 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_32;
  if (form.isFloat) subtype = form.bytes == 4 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE;
  const bool littleEndian = (l.family == Layout::kAiff || l.form == "CAF") && !l.bigEndian;
  const int endian = l.form == "RIFX" ? SF_ENDIAN_BIG : littleEndian ? SF_ENDIAN_LITTLE : 0;
  format_ = major | subtype | endian;
  sample_ = form.isFloat ? Sample::Float : form.bytes == 2 ? Sample::Pcm16 : Sample::Word32;
  sampleBytes_ = form.isFloat ? 8 : form.bytes == 2 ? 2 : 4;

  if (form.lowBits > 0) repack_format(form);

  const Declared &d = l.declared;
  const uint64_t limit = take_declared(d, uint64_t(form.bytes) * uint64_t(channels_));
  direct_.reset(new PcmSource(fd, seekable, seekable ? base + d.dataAt : 0, std::move(front), seekable ? 0 : d.dataAt,
                              limit, channels_, form, name_));
}

// The frames the header declares (declaredFrames_, -1 when it declares none) and the bytes of
// audio to read at most: the declared bytes or frames, or everything to the end.
uint64_t SoundIn::take_declared(const Declared &d, uint64_t frameBytes) {
  if (d.kind == Declared::kBytes) {
    declaredFrames_ = int64_t(d.count / frameBytes);
    return d.count;
  }
  if (d.kind == Declared::kFrames) {
    declaredFrames_ = int64_t(d.count);
    return d.count * frameBytes;  // at most 2^32 frames of at most 64 bytes
  }
  declaredFrames_ = -1;
  return UINT64_MAX;
}

void SoundIn::repack_format(const PcmLayout &form) {
  // Samples in the low bits of wider containers are written back packed, in as many bytes as
  // they take: the format chunk the output carries says so (frame size, byte rate), so that every
  // reader reads the output the same.
  Layout &l = layout_;
  const int packed = (form.lowBits + 7) / 8;
  const bool w64 = l.family == Layout::kWave64;
  const size_t header = w64 ? 24 : 8;
  for (std::string &c : l.head) {
    if (!(w64 ? c.compare(0, 16, wave64_guid("fmt ")) == 0 : c.compare(0, 4, "fmt ") == 0) || c.size() < header + 16) continue;
    auto put = [&](size_t at, uint64_t v, int n) {
      for (int i = 0; i < n; ++i) c[header + at + size_t(l.bigEndian ? n - 1 - i : i)] = char(v >> (8 * i));
    };
    l.blockAlign = l.channels * packed;
    put(8, uint64_t(rate_) * uint64_t(l.blockAlign), 4);
    put(12, uint64_t(l.blockAlign), 2);
    break;
  }
  l.validBits = form.lowBits < packed * 8 ? form.lowBits : 0;
}

void SoundIn::open_through_sndfile(int fd, bool file, std::string front, Declared declared) {
  // Where the header says where the audio starts and its samples are plain PCM or float,
  // libsndfile reads the header alone (from memory, for a stream) and the audio is read here.
  // Other streams reach libsndfile through the pump; FLAC and Ogg ones, which libsndfile reads
  // whole only from a file, are copied into one first.
  SF_INFO info{};
  int src = fd;
  if (!file) {
    if (declared.dataAt != 0 && open_header_in_memory(front, info)) {
      describe(info);
      start_direct(fd, false, 0, std::move(front), declared);
      return;
    }
    // FLAC and Ogg are decoded by libraries that read the stream through callbacks of their
    // own, which on a pipe miss the bytes libsndfile took to recognise it ("flac decoder lost
    // sync"): they too are read from a copy.
    if (front.compare(0, 4, "fLaC") == 0 || front.compare(0, 4, "OggS") == 0) {
      src = spool(fd, front);
      if (ownedFd_ >= 0) close(ownedFd_);
      ownedFd_ = src;
      file = true;
    }
  }
  sf_count_t base = 0, size = 0;
  if (file) {
    base = lseek(src, 0, SEEK_CUR);
    struct stat st;
    size = fstat(src, &st) == 0 ? st.st_size : 0;
    if (size - base <= 0) throw Failure(format("%s: the file is empty", name_.c_str()));
    const ReadAt readAt = [&](uint64_t at, void *buf, size_t n) -> size_t {
      const ssize_t got = pread(src, buf, n, off_t(uint64_t(base) + at));
      return got < 0 ? 0 : size_t(got);
    };
    declared = declared_audio(readAt);
  }

  if (declared.kind == Declared::kHeaderCut) {
    throw Failure(format("%s: truncated: the file ends inside its header, before the audio", name_.c_str()));
  }
  int sfFd = -1;
  {
    if (!file) ownedFd_ = -1;  // the pump reads it, and may outlive this object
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
  describe(info);
  if (file) {
    start_direct(src, true, uint64_t(base), std::string(), declared);
    if (direct_) return;
  }

  const uint64_t frameBytes = uint64_t(file_sample_bytes(format_ & SF_FORMAT_SUBMASK)) * uint64_t(channels_);
  if (declared.kind == Declared::kBytes) {
    declaredFrames_ = int64_t(declared.count / frameBytes);
  } else if (declared.kind == Declared::kFrames) {
    declaredFrames_ = declared.count > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(declared.count);
  } else if (declared.kind == Declared::kUnknown) {
    declaredFrames_ = -1;
  } else {
    // A container without a walker here: libsndfile's count, the header's own (through a pipe,
    // where libsndfile cannot see the length, too), unless it is a "not known" (a FLAC stream's
    // total of 0 comes out as the largest count).
    declaredFrames_ = is_unknown_length(info.frames, frameBytes) ? -1 : info.frames;
  }
}

void SoundIn::set_shape(int channels, double rate) {
  if (channels < 1 || channels > dcr_host::kMaxChannels)
    throw Failure(format("%s: %d channels; 1 to %d are supported", name_.c_str(), channels, dcr_host::kMaxChannels));
  if (!(rate >= 1 && rate <= double(INT32_MAX))) throw Failure(format("%s: a sample rate of %.0f Hz", name_.c_str(), rate));
  channels_ = channels;
  rate_ = uint32_t(rate);
}

void SoundIn::describe(const SF_INFO &info) {
  set_shape(info.channels, double(info.samplerate));
  format_ = info.format;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: sample_ = Sample::Pcm16; sampleBytes_ = 2; break;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: sample_ = Sample::Word32; sampleBytes_ = 4; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: sample_ = Sample::Float; sampleBytes_ = 8; break;
    default:
      throw Failure(format("%s: unsupported sample format (16-, 24- or 32-bit PCM, or float, is needed)", name_.c_str()));
  }
}

bool SoundIn::open_header_in_memory(const std::string &front, SF_INFO &info) {
  memory_.bytes = front;
  memory_.pos = 0;
  static SF_VIRTUAL_IO view = {
      [](void *p) { return sf_count_t(static_cast<Memory *>(p)->bytes.size()); },
      [](sf_count_t offset, int whence, void *p) {
        Memory &m = *static_cast<Memory *>(p);
        m.pos = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m.pos + offset : sf_count_t(m.bytes.size()) + offset;
        return m.pos;
      },
      [](void *buf, sf_count_t n, void *p) -> sf_count_t {
        Memory &m = *static_cast<Memory *>(p);
        if (n <= 0 || m.pos < 0 || uint64_t(m.pos) >= m.bytes.size()) return 0;
        const size_t got = std::min<size_t>(size_t(n), m.bytes.size() - size_t(m.pos));
        memcpy(buf, m.bytes.data() + m.pos, got);
        m.pos += sf_count_t(got);
        return sf_count_t(got);
      },
      [](const void *, sf_count_t, void *) -> sf_count_t { return 0; },
      [](void *p) { return static_cast<Memory *>(p)->pos; }};
  info = SF_INFO{};
  sf_ = sf_open_virtual(&view, SFM_READ, &info, &memory_);
  PcmLayout layout;
  if (sf_ != nullptr && pcm_layout_of(info.format & SF_FORMAT_SUBMASK, layout)) return true;
  if (sf_ != nullptr) sf_close(sf_);  // a sample format read only through libsndfile
  sf_ = nullptr;
  info = SF_INFO{};
  return false;
}

void SoundIn::start_direct(int fd, bool seekable, uint64_t base, std::string pending, const Declared &declared) {
  PcmLayout layout;
  if (declared.dataAt == 0 || !pcm_layout_of(format_ & SF_FORMAT_SUBMASK, layout)) return;
  if (declared.kind != Declared::kBytes && declared.kind != Declared::kFrames && declared.kind != Declared::kUnknown) return;
  const bool swap = sf_command(sf_, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
  layout.bigEndian = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) == swap;
  const uint64_t limit = take_declared(declared, uint64_t(layout.bytes) * uint64_t(channels_));
  direct_.reset(new PcmSource(fd, seekable, seekable ? base + declared.dataAt : 0, std::move(pending),
                              seekable ? 0 : declared.dataAt, limit, channels_, layout, name_));
}

int SoundIn::spool(int from, const std::string &front) {
  const int to = unnamed_temporary_file();
  const std::string copy = temporary_file_name() + " for " + name_;
  try {
    write_all(to, front.data(), front.size(), copy);
    std::vector<char> buf(size_t(1) << 20);
    for (size_t got; (got = read_fully(from, buf.data(), buf.size(), name_)) > 0;) write_all(to, buf.data(), got, copy);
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
  auto pump = [name = name_, from, to = p[1], front = std::move(front), state = pumpState_] {
    Trailer *const trailer = &state->trailer;
    bool ok = true;
    try {
      // The bytes after the audio go aside (chunks.h's Trailer), up to the container's end.
      uint64_t at = 0;
      auto send = [&](const char *b, size_t n) {
        const size_t audio = trailer->pass(at, b, n);
        if (audio > 0) write_all(to, b, audio, name);
        at += n;
      };
      send(front.data(), front.size());
      std::vector<char> buf(size_t(1) << 20);
      for (size_t got; !trailer->done_at(at) && (got = read_fully(from, buf.data(), trailer->want(at, buf.size()), name)) > 0;)
        send(buf.data(), got);
    } catch (const std::exception &e) {
      ok = false;
      if (!state->closing) state->error = e.what();  // after closing, the pipe's reader is gone on purpose
    }
    close(to);
    trailer->finish(ok);
    state->done = true;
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

Layout SoundIn::finished_layout() {
  Layout l = layout_;
  bool complete = false;
  if (tailFromSource_) {
    // Up to the container's end by its own size (one that ends before its audio has nothing after
    // it to wait for), or to the end of the stream; one byte more than the tool holds tells that
    // there were too many.
    const uint64_t want = l.end == UINT64_MAX ? kMaxTailBytes + 1 : l.end > l.audioEnd ? l.end - l.audioEnd : 0;
    const uint64_t cap = std::min<uint64_t>(want, kMaxTailBytes + 1);
    std::string tail = direct_->following(size_t(cap));
    complete = tail.size() <= kMaxTailBytes;
    if (!complete) tail.resize(size_t(kMaxTailBytes));
    read_tail(l, tail, complete);
  }
  return l;
}

void SoundIn::close_all() {
  pumpState_->closing = true;
  if (sf_ != nullptr) sf_close(sf_);  // the pump, if still writing, now fails and ends
  sf_ = nullptr;
  if (fd_ > STDIN_FILENO) close(fd_);
  fd_ = -1;
  if (ownedFd_ >= 0) close(ownedFd_);
  ownedFd_ = -1;
  if (pump_.joinable()) {
    // A pump still waiting for its source (a stream that goes on) is left to the process's exit.
    if (pumpState_->done) {
      pump_.join();
    } else {
      pump_.detach();
    }
  }
}

size_t SoundIn::read(void *buf, size_t frames, size_t &partialBytes) {
  partialBytes = 0;
  if (eof_ || frames == 0) return 0;
  if (sf_ == nullptr && !direct_) {
    const size_t frameBytes = sampleBytes_ * size_t(channels_);
    const size_t got = read_fully(fd_, buf, frames * frameBytes, name_);
    if (got < frames * frameBytes) {
      eof_ = true;
      partialBytes = got % frameBytes;
    }
    framesRead_ += got / frameBytes;
    return got / frameBytes;
  }
  if (direct_) {
    size_t got;
    switch (sample_) {
      case Sample::Pcm16: got = direct_->read_int16(static_cast<int16_t *>(buf), frames); break;
      case Sample::Word32: got = direct_->read_int32(static_cast<int32_t *>(buf), frames); break;
      default: got = direct_->read_double(static_cast<double *>(buf), frames); break;
    }
    if (got == 0) eof_ = true;
    framesRead_ += got;
    return got;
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
  framesRead_ += done;
  return done;
}

void SoundIn::finish(uint64_t framesDelivered) const {
  if (pumpState_->done && !pumpState_->error.empty()) throw Failure(pumpState_->error);
  if (sf_ != nullptr && !direct_ && sf_error(sf_) != SF_ERR_NO_ERROR)
    throw Failure(format("%s: read failed: %s", name_.c_str(), sf_strerror(sf_)));
  if (declaredFrames_ >= 0 && framesDelivered < uint64_t(declaredFrames_))
    throw Failure(format("%s: truncated: the header declares %lld frames, the file holds %llu", name_.c_str(),
                         (long long)declaredFrames_, (unsigned long long)framesDelivered));
}

}  // namespace dcr_filter
