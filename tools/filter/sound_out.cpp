// SPDX-License-Identifier: Apache-2.0
#include "sound_out.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "failure.h"
#include "output.h"
#include "samples.h"

namespace dcr_filter {
namespace {

// Lays out the low `n` bytes of `v`: put(0x1234, 4, false) gives 34 12 00 00, and big-endian 00 00
// 12 34. Bytes above `n` are dropped without a word, so a value that may be too large has to be
// clamped or checked before it gets here.
std::string put(uint64_t v, int n, bool bigEndian) {
  std::string s(size_t(n), '\0');
  for (int i = 0; i < n; ++i) s[size_t(bigEndian ? n - 1 - i : i)] = char((v >> (8 * i)) & 0xFF);
  return s;
}


// Words for the warning that close() prints; nothing here reaches the output file.
const char *string_name(int type) {
  switch (type) {
    case SF_STR_TITLE: return "title";
    case SF_STR_COPYRIGHT: return "copyright";
    case SF_STR_SOFTWARE: return "software";
    case SF_STR_ARTIST: return "artist";
    case SF_STR_COMMENT: return "comment";
    case SF_STR_DATE: return "date";
    case SF_STR_ALBUM: return "album";
    case SF_STR_LICENSE: return "license";
    case SF_STR_TRACKNUMBER: return "track number";
    case SF_STR_GENRE: return "genre";
    default: return "text";
  }
}

// The containers the tool writes itself, by libsndfile's major format.
bool own_family(int major, Layout::Family f) {
  // The parsed family and libsndfile's format must name the same container; a family not listed
  // here always goes to libsndfile.
  switch (f) {
    case Layout::kRiff: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    case Layout::kWave64: return major == SF_FORMAT_W64;
    case Layout::kAiff: return major == SF_FORMAT_AIFF;
    default: return false;
  }
}

// The frame count that goes with a placeholder size, for fact and COMM.
uint64_t unknown_frames(const Layout &l, uint64_t frameBytes) {
  // The same quotient placeholder_sizes() uses for the sound data, so COMM and SSND agree: with
  // 4-byte frames, 532676608 frames.
  if (l.family == Layout::kAiff) return 0x7F000000u / frameBytes;
  // count_fields() writes this as eight bytes of ones, or clamps it to four where the fact chunk
  // is shorter.
  if (l.family == Layout::kWave64) return UINT64_MAX;
  return 0x7FFFF000u / frameBytes;
}

}  // namespace

// True when open_own() can build the header from the parsed chunks. The constructor sets own_ from
// this same test, so a caller asking beforehand gets the answer the constructor will act on.
bool SoundOut::writes_forwards(SoundIn &in) {
  if (in.sndfileFormat() == 0) return false;
  const int subtype = in.sndfileFormat() & SF_FORMAT_SUBMASK, major = in.sndfileFormat() & SF_FORMAT_TYPEMASK;
  const Layout &l = in.layout();
  // The parse and libsndfile must agree on the frame too: stereo samples of 3 bytes need a
  // blockAlign of 6. Otherwise the copied format chunk would describe other samples than encode()
  // writes.
  return own_family(major, l.family) && l.channels == in.channels() && l.blockAlign == in.channels() * file_sample_bytes(subtype);
}

// Picks one of three routes that write() and close() then follow: headerless (own_ false, sf_
// null), the tool's own header (own_ true), or libsndfile (sf_ set). `in` is kept by reference and
// read again in close(), so it must outlive this object.
SoundOut::SoundOut(SoundIn &in, int fd, const std::string &name, bool seekable)
    : in_(in), name_(name), fd_(fd), frameBytes_(in.sampleBytes() * size_t(in.channels())), sample_(in.sample()),
      channels_(in.channels()), seekable_(seekable) {
  if (in.sndfileFormat() == 0) return;  // headerless: written directly
  const int subtype = in.sndfileFormat() & SF_FORMAT_SUBMASK, major = in.sndfileFormat() & SF_FORMAT_TYPEMASK;
  fileBytes_ = file_sample_bytes(subtype);
  floats_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
  layout_ = in.layout();
  own_ = writes_forwards(in);
  // Word32 samples are left-justified, so 24 bits means the lowest byte is rounded away before
  // encode() shifts it out.
  if (subtype == SF_FORMAT_PCM_24) wordBits_ = 24;
  if (own_ && !floats_) {
    // The format's own word length, where it keeps fewer bits than its samples have room for: the
    // valid bits of an extensible format chunk, or the bits per sample of a plain one (20 in 3
    // bytes) and of AIFF's COMM. The samples are rounded to it, as the header says they hold.
    const int bits = layout_.validBits > 0 ? layout_.validBits : layout_.bits;
    // 20 valid bits in 3 bytes pass (20 < 24) and become the rounding width; 24 in 3 bytes change
    // nothing, and counts under 8 are ignored.
    if (bits >= 8 && bits < fileBytes_ * 8) wordBits_ = bits;
  }
  if (own_) {
    open_own();
    return;
  }
  // Only the major format is compared here: these are containers the tool could write itself, had
  // writes_forwards() accepted the parsed layout.
  if (own_family(major, Layout::kRiff) || own_family(major, Layout::kWave64) || own_family(major, Layout::kAiff))
    lost_.push_back("the chunks other than the format and the audio (a header the tool does not take apart)");
  lost_.insert(lost_.end(), layout_.lost.begin(), layout_.lost.end());
  SF_INFO info{};
  info.samplerate = int(in.rate());
  info.channels = in.channels();
  info.format = in.sndfileFormat();
  // SF_FALSE leaves the descriptor open when libsndfile closes its handle; closing it stays with
  // the caller.
  sf_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  // No handle exists after a failed open, so the error text is asked for with a null one.
  if (sf_ == nullptr) throw Failure(format("%s: cannot write this format: %s", name_.c_str(), sf_strerror(nullptr)));
  // The strings libsndfile carries for this container, and the FLAC comments it does not.
  std::vector<std::string> carried;
  // Strings are set before the first audio is written, while libsndfile can still place them in
  // the header.
  for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type) {
    const char *s = in.string(type);
    if (s == nullptr) continue;
    if (sf_set_string(sf_, type, s) != 0) {
      lost_.push_back(format("the %s string", string_name(type)));
    } else {
      carried.push_back(s);
    }
  }
  // The comments are matched by value, not key: "TITLE=Dawn" counts as carried if some string
  // "Dawn" was accepted above. Without an '=' the whole text is the key and the value is empty.
  for (const std::string &c : layout_.comments) {
    const size_t eq = c.find('=');
    const std::string key = c.substr(0, eq), value = eq == std::string::npos ? "" : c.substr(eq + 1);
    const auto hit = std::find(carried.begin(), carried.end(), value);
    if (hit == carried.end()) {
      lost_.push_back("the FLAC comment " + key);
    } else {
      carried.erase(hit);  // a second comment with the same text is a second loss
    }
  }
}

// Releases the handle when close() was not reached, for instance after a Failure. close() nulls
// sf_, so it is not closed twice. The tool's own header is not completed here.
SoundOut::~SoundOut() {
  if (sf_ != nullptr) sf_close(sf_);
}

// Decides whether an input chunk is copied and, if not, adds the reason to lost_. Each call for a
// refused chunk adds another entry, which is why the trial run in open_own() sets lost_ aside.
bool SoundOut::carried(const std::string &id, bool afterAudio) {
  if (layout_.family == Layout::kRiff && id == "levl") {
    // BWF's peak envelope: block by block, the levels of the audio before filtering.
    lost_.push_back("the levl chunk (a peak envelope of the audio before filtering)");
    return false;
  }
  // After the audio the levels are known by the time the chunk goes out, so a pipe can carry PEAK
  // there; a seekable output is patched afterwards.
  if (!seekable_ && !afterAudio && id == "PEAK") {
    lost_.push_back("the PEAK chunk before the audio (its levels are known only at the end, and a pipe cannot go back)");
    return false;
  }
  return true;
}

// Builds the header in memory with zero sizes. A seekable output gets it that way and is patched
// by finish_own(); for a pipe the sizes are filled in here, before the one write. The offsets kept
// in patches_ count from the start of the output.
void SoundOut::open_own() {
  const Layout &l = layout_;
  const bool w64 = l.family == Layout::kWave64;
  const bool big = l.bigEndian && !w64;
  std::string h;
  auto chunk = [&](const std::string &c) {
    const size_t idBytes = w64 ? 16 : 4;
    // A Wave64 chunk starts with a 16-byte GUID and an 8-byte size, the others with a 4-byte id
    // and a 4-byte size.
    const std::string id = c.substr(0, idBytes);
    if (!carried(id, false)) return;
    const uint64_t body = c.size() - (w64 ? 24 : 8);
    // The offset is h.size() before the chunk is appended, so this must come before `h += c`. A
    // fact chunk of 12 bytes in all is recorded with a body of 4.
    if (id == "fact" || id == wave64_guid("fact") || id == "PEAK" || (l.family == Layout::kAiff && id == "COMM"))
      patches_.push_back({at_ + h.size(), id.substr(0, 4), body});
    h += c;
  };
  if (l.family == Layout::kRiff) {
    rf64_ = l.form == "RF64" || l.form == "BW64";
    h = l.form + put(0, 4, big) + "WAVE";
    if (rf64_ || (!l.lengthKnown && l.form != "RIFX")) {
      // Room for a ds64 at the front: RF64's own, or a JUNK that becomes one if the audio passes
      // what 32-bit sizes hold (an input's own 28-byte JUNK there serves as it is).
      reserveAt_ = 12;
      // The JUNK takes 36 bytes with its header, from offset 12 to 47, exactly what the ds64
      // written over it needs; the chunks after it keep their places.
      if (rf64_ || l.reserve != 0) h += "JUNK" + put(28, 4, false) + std::string(28, '\0');
    }
    for (const std::string &c : l.head) chunk(c);
    h += "data" + put(0, 4, big);
  } else if (w64) {
    // The form takes 16 + 8 + 16 bytes, so its size lies at offset 16, where closing_sizes() and
    // placeholder_sizes() write it.
    h = std::string(reinterpret_cast<const char *>(kWave64Riff), 16) + put(0, 8, false) + wave64_guid("wave");
    for (const std::string &c : l.head) chunk(c);
    h += wave64_guid("data") + put(0, 8, false);
  } else {
    h = "FORM" + put(0, 4, true) + l.form;
    for (const std::string &c : l.head) chunk(c);
    // dataPrefix lies between the SSND size and the first sample; it counts towards the chunk's
    // size but not towards dataBytes_.
    h += "SSND" + put(0, 4, true) + l.dataPrefix;
  }
  // dataStart_ stays fixed from here on, while at_ moves with each block of audio. The size
  // functions find the audio chunk's size field by counting back from dataStart_.
  at_ = dataStart_ = h.size();
  // A PEAK chunk, before the audio or (from a file) after it, asks for the levels as written.
  const bool peaks = std::any_of(patches_.begin(), patches_.end(), [](const Patch &p) { return p.id == "PEAK"; }) ||
                     std::any_of(l.tail.begin(), l.tail.end(), [](const std::string &c) { return c.compare(0, 4, "PEAK") == 0; });
  if (peaks) {
    // An empty peak_ is what tells encode() not to measure and count_fields() not to write levels.
    peak_.assign(size_t(channels_), 0.0);
    peakFrame_.assign(size_t(channels_), 0);
  }
  if (!seekable_) {
    // Written forwards: the sizes go out now. Exact where the input declares its audio and every
    // chunk after it is already known; the audio's alone where the chunks after it are still to
    // come from a stream; placeholders where the audio runs to the end.
    const uint64_t outFrame = uint64_t(channels_) * uint64_t(fileBytes_);
    audioKnown_ = l.lengthKnown;
    // Rounds down to whole frames: 10 declared bytes with 4-byte output frames make 2 frames, and
    // 8 bytes go into the header.
    declaredFrames_ = audioKnown_ ? l.dataBytes / outFrame : 0;
    // Whether the input ends with its audio, allowing for padding: up to 1 byte, or 7 in Wave64.
    // UINT64_MAX marks an end that is not known and never counts as a match.
    const bool nothingAfter = l.end != UINT64_MAX && l.audioEnd != UINT64_MAX && l.end <= l.audioEnd + (w64 ? 7 : 1);
    exact_ = audioKnown_ && (in_.tail_known() || nothingAfter);
    Written w{dataStart_, declaredFrames_ * outFrame, declaredFrames_, 0, reserveAt_, rf64_};
    std::vector<std::pair<uint64_t, std::string>> fields;
    if (exact_) {
      // after_audio() runs here only to learn its length. lost_ is swapped out and back, and
      // `record` is false, so the trial leaves neither warnings nor patches; finish_own() makes
      // the real run.
      std::vector<std::string> lost;
      lost.swap(lost_);
      // With a 44-byte header and 9 bytes of audio, one pad byte makes the total 54, and the RIFF
      // size becomes 46.
      w.total = dataStart_ + w.dataBytes + after_audio(nothingAfter ? std::vector<std::string>() : l.tail, w.dataBytes, false).size();
      lost.swap(lost_);
      fields = closing_sizes(l, w, name_);
    } else {
      fields = placeholder_sizes(l, w, audioKnown_, int(outFrame));
    }
    const uint64_t counted = audioKnown_ ? declaredFrames_ : unknown_frames(l, outFrame);
    for (const auto &f : count_fields(counted)) fields.push_back(f);
    // Each field replaces as many bytes as it has, so later offsets stay valid; a field past the
    // header's end is skipped.
    for (const auto &f : fields)
      if (f.first + f.second.size() <= h.size()) h.replace(size_t(f.first), f.second.size(), f.second);
    // finish_own() compares this with what was really written, but only when exact_ is set.
    sentTotal_ = w.total;
    sent_ = h;
  }
  write_all(fd_, h.data(), h.size(), name_);
}

// Changes the words in place and leaves other sample forms alone. encode() cuts low bits off
// without rounding, so rounding has to come before write().
void SoundOut::round(int32_t *words, size_t n) const {
  if (sample_ == Sample::Word32) dcr_host::round_words_to_bits(words, n, wordBits_);
}

void SoundOut::round(int16_t *samples, size_t n) const {
  if (!rounds16()) return;
  // Goes through the left-justified 32-bit form so that both overloads round by the same function.
  for (size_t i = 0; i < n; ++i)
    samples[i] = dcr_host::pcm16_of_word(dcr_host::round_word_to_bits(dcr_host::word_of_pcm16(samples[i]), wordBits_));
}

// Turns samples into the file's width and byte order in buf_, and keeps the peaks when they are
// wanted. Frame positions count from frames_, so write() must advance that only afterwards.
void SoundOut::encode(const void *buf, size_t samples) {
  const bool big = layout_.bigEndian && layout_.family != Layout::kWave64;
  buf_.resize(samples * size_t(fileBytes_));
  unsigned char *o = buf_.data();
  // Writes the low `n` bytes and moves `o` on. The memcpy branches fill the whole block at once
  // and leave `o` where it was.
  auto store = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) o[big ? n - 1 - i : i] = (unsigned char)(v >> (8 * i));
    o += n;
  };
  // The first byte in memory of a 16-bit 1 is 1 only on a little-endian host; only there can
  // samples be copied as they are into a little-endian file.
  const bool hostLittle = [] {
    const uint16_t one = 1;
    unsigned char b;
    memcpy(&b, &one, 1);
    return b == 1;
  }();
  std::vector<double> level;  // for PEAK: each sample's magnitude as a fraction of full scale
  const bool peaks = !peak_.empty();
  if (peaks) level.resize(samples);
  switch (sample_) {
    case Sample::Pcm16: {
      const int16_t *s = static_cast<const int16_t *>(buf);
      if (hostLittle && !big) {
        memcpy(o, s, samples * 2);
      } else {
        for (size_t i = 0; i < samples; ++i) store(uint16_t(s[i]), 2);
      }
      // -32768 gives 1.0 and 16384 gives 0.5. `peaks` is part of the loop condition because
      // `level` is empty without it.
      for (size_t i = 0; peaks && i < samples; ++i) level[i] = fabs(double(s[i])) / 32768.0;
      break;
    }
    case Sample::Word32: {
      const int32_t *w = static_cast<const int32_t *>(buf);
      if (fileBytes_ == 4 && hostLittle && !big) {
        memcpy(o, w, samples * 4);
      } else {
        // The left-justified word 0x12345600 becomes 0x123456, stored as 56 34 12 in little-endian
        // order. The cast to unsigned comes first, so no sign bits are shifted in.
        for (size_t i = 0; i < samples; ++i) store(fileBytes_ == 3 ? uint32_t(w[i]) >> 8 : uint32_t(w[i]), fileBytes_);
      }
      for (size_t i = 0; peaks && i < samples; ++i) level[i] = fabs(double(w[i])) / 2147483648.0;
      break;
    }
    default: {
      const double *d = static_cast<const double *>(buf);
      for (size_t i = 0; i < samples; ++i) {
        if (fileBytes_ == 4) {
          const float f = float(d[i]);
          uint32_t bits;
          memcpy(&bits, &f, 4);
          store(bits, 4);
          // Measured after narrowing to float, since that is the value the file holds.
          if (peaks) level[i] = fabs(double(f));
        } else {
          uint64_t bits;
          memcpy(&bits, &d[i], 8);
          store(bits, 8);
          if (peaks) level[i] = fabs(d[i]);
        }
      }
      break;
    }
  }
  for (size_t i = 0; peaks && i < samples; ++i) {
    // Samples are interleaved and each call starts on a frame: in stereo, i = 5 is channel 1 of
    // frame frames_ + 2.
    const size_t c = i % size_t(channels_);
    // Strictly greater, so the first of several equal peaks keeps its position, and a silent
    // channel stays at level 0, frame 0.
    if (level[i] > peak_[c]) {
      peak_[c] = level[i];
      peakFrame_[c] = frames_ + i / size_t(channels_);
    }
  }
}

// Takes the route the constructor chose. `partialBytes` matters only without a header, where the
// bytes of a last partial frame follow the whole frames in `buf`.
void SoundOut::write(const void *buf, size_t frames, size_t partialBytes) {
  if (sf_ == nullptr && !own_) {
    write_all(fd_, buf, frames * frameBytes_ + partialBytes, name_);
    return;
  }
  if (own_) {
    const size_t samples = frames * size_t(channels_);
    const uint64_t bytes = uint64_t(samples) * uint64_t(fileBytes_);
    // What 32-bit sizes hold, for the containers that cannot grow past them.
    // (Written forwards, the sizes were settled with the header.)
    const bool capped = seekable_ && (layout_.family == Layout::kAiff || (layout_.family == Layout::kRiff && reserveAt_ < 0));
    // Checked before the block goes out, so an oversized run stops early. closing_sizes() checks
    // again at the end, when the chunks after the audio count as well.
    if (capped && dataStart_ + dataBytes_ + bytes > 0xFFFFFFF0u)
      throw Failure(format("%s: the audio passes 4 GiB, more than %s holds", name_.c_str(),
                           layout_.family == Layout::kAiff ? "AIFF" : layout_.form == "RIFX" ? "RIFX" : "this WAV"));
    encode(buf, samples);
    write_all(fd_, buf_.data(), buf_.size(), name_);
    at_ += bytes;
    dataBytes_ += bytes;
    frames_ += frames;
    return;
  }
  const sf_count_t n = sf_count_t(frames);
  // This local hides the function put() for the rest of the method.
  sf_count_t put;
  switch (sample_) {
    case Sample::Pcm16: put = sf_writef_short(sf_, static_cast<const int16_t *>(buf), n); break;
    case Sample::Word32: put = sf_writef_int(sf_, static_cast<const int32_t *>(buf), n); break;
    default: put = sf_writef_double(sf_, static_cast<const double *>(buf), n); break;
  }
  // libsndfile returns the number of frames it took, so a short count is a failure even if some
  // were written.
  if (put != n) throw Failure(format("%s: write failed: %s", name_.c_str(), sf_strerror(sf_)));
}

// Overwrites bytes at an absolute offset with pwrite, which leaves the file position alone. A
// short write goes on from where it stopped, an interrupted one is retried, and zero progress is
// an error, as it could otherwise loop for ever.
void SoundOut::put_at(uint64_t at, const void *p, size_t n) {
  const char *b = static_cast<const char *>(p);
  while (n > 0) {
    const ssize_t done = pwrite(fd_, b, n, off_t(at));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) throw Failure(format("%s: write failed: %s", name_.c_str(), done < 0 ? strerror(errno) : "no progress"));
    b += done;
    at += uint64_t(done);
    n -= size_t(done);
  }
}

// Returns the padding and the tail chunks that carried() lets through, as one string. `record`
// also notes the chunks whose counts or levels must be filled in; the caller then has to run
// count_fields() afterwards.
std::string SoundOut::after_audio(const std::vector<std::string> &tail, uint64_t dataBytes, bool record) {
  const bool w64 = layout_.family == Layout::kWave64;
  const uint64_t audioChunk = layout_.dataPrefix.size() + dataBytes;
  // Wave64 pads the audio to 8 bytes: 13 bytes get 3 more. The others pad an odd chunk by one
  // byte, with dataPrefix counted in.
  std::string after(w64 ? size_t(((dataBytes + 7) & ~uint64_t(7)) - dataBytes) : size_t(audioChunk & 1), '\0');
  for (const std::string &c : tail) {
    const std::string id = c.substr(0, w64 ? 16 : 4);
    if (!carried(id, true)) continue;
    if (record && (id == "fact" || id == wave64_guid("fact") || id == "PEAK"))
      patches_.push_back({dataStart_ + dataBytes + after.size(), id.substr(0, 4), c.size() - (w64 ? 24 : 8)});
    after += c;
  }
  return after;
}

// Gives offset and bytes for each count or level in the recorded chunks, without writing them.
// open_own() calls it with a declared or assumed count, finish_own() with the real one; bodies too
// short for their field are passed over.
std::vector<std::pair<uint64_t, std::string>> SoundOut::count_fields(uint64_t frames) {
  const bool w64 = layout_.family == Layout::kWave64;
  const bool bigSizes = layout_.family == Layout::kAiff || layout_.form == "RIFX";
  std::vector<std::pair<uint64_t, std::string>> f;
  for (const Patch &p : patches_) {
    const uint64_t body = p.at + (w64 ? 24 : 8);
    if (p.id == "fact") {
      if (w64 && p.body >= 8) {
        f.emplace_back(body, put(frames, 8, false));
      } else if (p.body >= 4) {
        f.emplace_back(body, put(std::min<uint64_t>(frames, 0xFFFFFFFFu), 4, bigSizes));
      }
    } else if (p.id == "COMM") {
      // COMM opens with a 2-byte channel count, and the 4-byte frame count follows it.
      f.emplace_back(body + 2, put(std::min<uint64_t>(frames, 0xFFFFFFFFu), 4, true));
    } else if (p.id == "PEAK" && !w64 && p.body == 8 + 8 * uint64_t(channels_) && !peak_.empty()) {
      // Each channel takes a 32-bit float level and a 32-bit frame position, so a stereo body is 8
      // + 16 = 24 bytes. The first 8 bytes stay as they were in the input.
      std::string v;
      for (size_t c = 0; c < size_t(channels_); ++c) {
        const float level = float(peak_[c]);
        uint32_t bits;
        memcpy(&bits, &level, 4);
        v += put(bits, 4, bigSizes) + put(std::min<uint64_t>(peakFrame_[c], 0xFFFFFFFFu), 4, bigSizes);
      }
      f.emplace_back(body + 8, v);
    }
  }
  return f;
}

void SoundOut::finish_own() {
  // Asked for only now, as a stream's last chunks arrive after its audio; layout_ may still lack
  // them.
  const Layout done = in_.finished_layout();
  std::vector<std::string> mine;
  // The input's losses go first in the warning, then those noted while the header was built;
  // after_audio() adds its own behind them.
  mine.swap(lost_);
  lost_ = done.lost;
  lost_.insert(lost_.end(), mine.begin(), mine.end());
  // Pad bytes after the audio, then the chunks that followed it in the input.
  std::string after = after_audio(done.tail, dataBytes_, true);
  // at_ still stands at the end of the audio, since the padding and the tail have not been written
  // yet.
  const uint64_t total = at_ + after.size();
  // The opposite of the test in count_fields(): such a chunk is copied with its old levels, so the
  // user is told.
  for (const Patch &p : patches_)
    if (p.id == "PEAK" && (layout_.family == Layout::kWave64 || p.body != 8 + 8 * uint64_t(channels_) || peak_.empty()))
      lost_.push_back("the PEAK chunk's levels (a layout the tool does not know)");

  if (!seekable_) {
    // The header has gone out: what it declared must be what was written.
    if ((audioKnown_ && frames_ != declaredFrames_) || (exact_ && total != sentTotal_))
      throw Failure(format("%s: the header already sent declares %llu frames and %llu bytes, but %llu frames and %llu bytes "
                           "were written", name_.c_str(), (unsigned long long)declaredFrames_, (unsigned long long)sentTotal_,
                           (unsigned long long)frames_, (unsigned long long)total));
    // Only fields at or past at_ can still change; they are set in `after` before it goes out.
    // Those in the header were settled by open_own().
    for (const auto &f : count_fields(frames_))
      if (f.first >= at_) after.replace(size_t(f.first - at_), f.second.size(), f.second);
    write_all(fd_, after.data(), after.size(), name_);
    return;
  }
  // The tail continues at the file position; put_at() goes back to the header only once everything
  // else has been written.
  write_all(fd_, after.data(), after.size(), name_);
  for (const auto &f : closing_sizes(layout_, {dataStart_, dataBytes_, frames_, total, reserveAt_, rf64_}, name_))
    put_at(f.first, f.second.data(), f.second.size());
  // The chunks that count or measure the audio describe what was written.
  for (const auto &f : count_fields(frames_)) put_at(f.first, f.second.data(), f.second.size());
}

// Returns the final size fields as offset and bytes, for open_own() to place in memory or
// finish_own() to write over the file. Throws where the container cannot hold the sizes.
std::vector<std::pair<uint64_t, std::string>> closing_sizes(const Layout &l, const Written &w, const std::string &name) {
  std::vector<std::pair<uint64_t, std::string>> f;
  const uint64_t audioChunk = l.dataPrefix.size() + w.dataBytes;
  if (l.family == Layout::kWave64) {
    f.emplace_back(16, put(w.total, 8, false));
    // Wave64 sizes include the chunk's own 24-byte header: 100 bytes of audio are declared as 124.
    f.emplace_back(w.dataStart - 8, put(w.dataBytes + 24, 8, false));
  } else if (l.family == Layout::kAiff) {
    if (w.total - 8 > 0xFFFFFFFFu || w.frames > 0xFFFFFFFFu)
      throw Failure(format("%s: the output passes 4 GiB, more than AIFF holds", name.c_str()));
    f.emplace_back(4, put(w.total - 8, 4, true));
    // The size field lies before dataPrefix: with a prefix of 8 bytes, 12 bytes before the first
    // sample.
    f.emplace_back(w.dataStart - l.dataPrefix.size() - 4, put(audioChunk, 4, true));
  } else {
    const bool bigSizes = l.form == "RIFX";
    // Past what 32-bit sizes hold (0xFFFFFFFF itself reads as "unknown"), RF64 with its ds64.
    const bool wide = w.rf64 || w.total - 8 >= 0xFFFFFFFFu || w.dataBytes >= 0xFFFFFFFFu;
    if (wide && w.reserveAt < 0)
      throw Failure(format("%s: the output passes 4 GiB, more than %s holds", name.c_str(), l.form.c_str()));
    if (wide) {
      // An RF64 or BW64 input keeps its form; a plain RIFF becomes RF64 here, in the space
      // reserved at the front.
      f.emplace_back(0, (w.rf64 ? l.form : std::string("RF64")) + put(0xFFFFFFFFu, 4, false));
      f.emplace_back(uint64_t(w.reserveAt), "ds64" + put(28, 4, false) + put(w.total - 8, 8, false) +
                                                put(w.dataBytes, 8, false) + put(w.frames, 8, false) + put(0, 4, false));
      // All ones in the 32-bit field sends a reader to the ds64 for the real size.
      f.emplace_back(w.dataStart - 4, put(0xFFFFFFFFu, 4, false));
    } else {
      f.emplace_back(4, put(w.total - 8, 4, bigSizes));
      f.emplace_back(w.dataStart - 4, put(w.dataBytes, 4, bigSizes));
    }
  }
  return f;
}

// Fills the same fields as closing_sizes() when the total cannot be known yet. `frameBytes` is the
// size of a frame in the file and must not be zero.
std::vector<std::pair<uint64_t, std::string>> placeholder_sizes(const Layout &l, const Written &w, bool audioKnown, int frameBytes) {
  std::vector<std::pair<uint64_t, std::string>> f;
  const uint64_t all = UINT64_MAX;
  if (l.family == Layout::kWave64) {
    f.emplace_back(16, put(all, 8, false));
    f.emplace_back(w.dataStart - 8, put(audioKnown ? w.dataBytes + 24 : all, 8, false));
  } else if (l.family == Layout::kAiff) {
    // sox's: 0x7F000000 bytes of sound data rounded down to whole frames, and those frames.
    const uint64_t prefix = l.dataPrefix.size();
    if (audioKnown) {
      if (prefix + w.dataBytes > 0xFFFFFFFFu) throw Failure("the audio passes 4 GiB, more than AIFF holds");
      // The audio is known but not the chunks after it, so only the outer size is left at all
      // ones.
      f.emplace_back(4, put(0xFFFFFFFFu, 4, true));
      f.emplace_back(w.dataStart - prefix - 4, put(prefix + w.dataBytes, 4, true));
    } else {
      // With 6-byte frames, 2130706432 is rounded down to 2130706428.
      const uint64_t audio = 0x7F000000u / uint64_t(frameBytes) * uint64_t(frameBytes);  // whole frames, as sox rounds
      f.emplace_back(4, put(audio + w.dataStart - 8, 4, true));
      f.emplace_back(w.dataStart - prefix - 4, put(prefix + audio, 4, true));
    }
  } else if (w.rf64) {
    f.emplace_back(0, l.form + put(0xFFFFFFFFu, 4, false));
    f.emplace_back(uint64_t(w.reserveAt), "ds64" + put(28, 4, false) + put(all, 8, false) +
                                              put(audioKnown ? w.dataBytes : all, 8, false) +
                                              put(audioKnown ? w.frames : all, 8, false) + put(0, 4, false));
    f.emplace_back(w.dataStart - 4, put(0xFFFFFFFFu, 4, false));
  } else {
    // sox's on a pipe: 0x7FFFF000 bytes of audio, and a RIFF size to match.
    const bool big = l.form == "RIFX";
    if (audioKnown) {
      f.emplace_back(4, put(0xFFFFFFFFu, 4, big));
      f.emplace_back(w.dataStart - 4, put(w.dataBytes, 4, big));
    } else {
      // With the audio at offset 44, the RIFF size is 0x7FFFF024.
      f.emplace_back(4, put(0x7FFFF000u + w.dataStart - 8, 4, big));
      f.emplace_back(w.dataStart - 4, put(0x7FFFF000u, 4, big));
    }
  }
  return f;
}

// Completes the output and then reports what was left behind; a Failure on the way skips the
// report. No write() may follow, since with own_ and sf_ cleared it would append raw samples as if
// headerless.
void SoundOut::close() {
  if (own_) {
    // Cleared first, so that a second close() after a failure does not write the tail again.
    own_ = false;
    finish_own();
  } else if (sf_ != nullptr) {
    // The error is read before sf_close(), which frees the handle, and sf_ is nulled before the
    // throw so that the destructor leaves it alone.
    const int err = sf_error(sf_);
    const int closed = sf_close(sf_);
    sf_ = nullptr;
    if (err != SF_ERR_NO_ERROR || closed != 0) throw Failure(format("%s: finishing the file failed", name_.c_str()));
  }
  if (!lost_.empty()) {
    std::string list;
    for (const std::string &s : lost_) list += (list.empty() ? "" : "; ") + s;
    fprintf(stderr, "dcr-filter: %s: warning: not carried over: %s\n", in_.name().c_str(), list.c_str());
  }
}

}  // namespace dcr_filter
