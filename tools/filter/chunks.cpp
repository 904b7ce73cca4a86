// SPDX-License-Identifier: Apache-2.0
#include "chunks.h"

#include <string.h>

#include <algorithm>

#include "failure.h"

namespace dcr_filter {

// Parses the headers of RIFF, AIFF and Wave64 sound files into a Layout: the chunks before the
// audio, where the audio starts and ends, and the sample fields. read_layout looks at the first
// bytes and hands over to one parser per container; for FLAC, CAF and AU it gathers just what will
// not be carried over, plus FLAC's comments. Once the audio's end is known, read_file_tail or
// read_tail sorts what follows it into tail chunks and losses. For input that arrives as a stream,
// Trailer separates audio from trailing bytes under a mutex, and take waits until finish has been
// called.
const unsigned char kWave64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

std::string wave64_guid(const char *name) {
  // The tail has a zero byte inside, so both strings are built with explicit lengths; the result
  // is 16 bytes long, and `name` must supply four characters, as in "fmt " with its space.
  static const char kTail[12] = {'\xF3', '\xAC', '\xD3', '\x11', '\x8C', '\xD1', '\x00', '\xC0', '\x4F', '\x8E', '\xDB', '\x8A'};
  return std::string(name, 4) + std::string(kTail, 12);
}

namespace {

const unsigned char *bytes_of(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// Past this many chunks, or this many bytes of them, before the audio a header is not carried.
constexpr int kMaxChunks = 1 << 16;
constexpr uint64_t kMaxHeadBytes = uint64_t(16) << 20;

bool w64_is(const unsigned char *guid, const char *name) { return wave64_guid(name).compare(0, 16, reinterpret_cast<const char *>(guid), 16) == 0; }

// A checksum of the audio (an MD5 chunk) no longer holds once the audio is filtered.
bool audio_checksum(const unsigned char *id) { return memcmp(id, "MD5 ", 4) == 0 || memcmp(id, "md5 ", 4) == 0; }
const char *const kChecksumLost = "the MD5 chunk (a checksum of the audio before filtering)";

// A chunk id for a message: printable as it is, or in hex.
std::string id_name(const unsigned char *id, size_t n) {
  bool printable = true;
  for (size_t i = 0; i < 4 && i < n; ++i) printable = printable && id[i] >= 0x20 && id[i] < 0x7F;
  if (printable) {
    // Four characters are taken even when n is 16, so a Wave64 GUID that begins with "fmt " is
    // shown as 'fmt'. An unprintable id shows all n bytes in hex.
    std::string s(reinterpret_cast<const char *>(id), 4);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return "'" + s + "'";
  }
  std::string s = "0x";
  for (size_t i = 0; i < n; ++i) s += format("%02x", id[i]);
  return s;
}

// Reads `n` bytes at `at` into a string; false if the input has fewer.
bool read_string(const ReadAt &read, uint64_t at, uint64_t n, std::string &out) {
  out.resize(size_t(n));
  // `out` has its full size before the read, so after a false return its length says nothing about
  // how much was read.
  return n == 0 || read(at, &out[0], size_t(n)) == n;
}

// A chunk whose size is one of these, or whose file ends at its start, is a placeholder left
// by a writer that did not know the length.
bool placeholder32(uint64_t size) { return size == 0xFFFFFFFFu || size == 0x7FFFFFFFu || size == 0x7FFFF000u; }

void fmt_fields(Layout &l, const std::string &chunk, size_t header, bool bigEndian) {
  const unsigned char *b = bytes_of(chunk) + header;
  const size_t n = chunk.size() - header;
  auto u16 = [&](size_t at) { return int(bigEndian ? get_be(b + at, 2) : get_le(b + at, 2)); };
  // A body under 16 bytes leaves the fields as they were, because the reads below reach up to byte
  // 15.
  if (n < 16) return;
  l.channels = u16(2);
  l.blockAlign = u16(12);
  l.bits = u16(14);
  // 0xFFFE marks the extensible form of the format chunk, whose body is 40 bytes; its valid bits
  // can be fewer than the container's, such as 24 in 32.
  if (u16(0) == 0xFFFE && n >= 40) l.validBits = u16(18);
}

// A chunk before the audio that would take the bytes held past what the tool holds: named among
// what is not carried over, and true.
bool beyond_hold(Layout &l, uint64_t held, uint64_t whole, const std::string &name, uint64_t size) {
  // A total of exactly 16 MiB still fits. The callers step over a refused chunk without reading it
  // or adding to `held`, so a smaller chunk after it can still be kept.
  if (held + whole <= kMaxHeadBytes) return false;
  l.lost.push_back(format("the %s chunk (%llu bytes, more than the tool holds)", name.c_str(), (unsigned long long)size));
  return true;
}

Layout riff(const ReadAt &read, const unsigned char *m) {
  Layout l;
  l.form.assign(reinterpret_cast<const char *>(m), 4);
  l.bigEndian = l.form == "RIFX";
  const bool rf64 = l.form == "RF64" || l.form == "BW64";
  auto u32 = [&](const unsigned char *p) { return l.bigEndian ? get_be(p, 4) : get_le(p, 4); };
  const uint64_t riffSize = u32(m + 4);
  // UINT64_MAX stands for "no ds64 chunk seen"; the data branch tests for it before it uses either
  // size.
  uint64_t ds64Riff = UINT64_MAX, ds64Data = UINT64_MAX, held = 0;
  bool haveFormat = false;
  for (uint64_t at = 12, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[8];
    if (read(at, h, 8) != 8) return {};
    // Chunks start on even offsets, and the pad byte is not counted in the size: a body of 5 bytes
    // takes 8 + 5 + 1 = 14.
    const uint64_t size = u32(h + 4), whole = 8 + size + (size & 1);
    if (memcmp(h, "data", 4) == 0) {
      // Audio without a format chunk before it gives a default Layout, as does a header cut short
      // or one with no data chunk among the first kMaxChunks.
      if (!haveFormat) return {};
      l.family = Layout::kRiff;
      l.dataStart = at + 8;
      if (rf64) {
        l.end = ds64Riff == UINT64_MAX ? UINT64_MAX : ds64Riff + 8;
        // In RF64 and BW64 a 32-bit size of all ones refers to the 64-bit one in ds64. If no ds64
        // came, the length stays unset; any other 32-bit size is used directly.
        if (size == 0xFFFFFFFFu && ds64Data != UINT64_MAX) {
          l.set_audio_bytes(ds64Data);
        } else if (size != 0xFFFFFFFFu) {
          l.set_audio_bytes(size);
        }
      } else {
        l.end = riffSize + 8;
        // With dataStart 44, a size of 0 and a RIFF size of 36 give an end of 44, which counts as
        // a length never filled in. A RIFF size of 60 puts the end at 68, past the start, so the
        // audio is taken as empty.
        if (!placeholder32(size) && !(size == 0 && l.end <= l.dataStart)) l.set_audio_bytes(size);
      }
      return l;
    }
    if (rf64 && memcmp(h, "ds64", 4) == 0) {
      unsigned char d[28];
      // 24 bytes are enough, since the table count at byte 24 is optional; it is looked at below
      // only if the chunk's size covers it, as those bytes could otherwise belong to the next
      // chunk.
      if (size < 24 || read(at + 8, d, 28) < 24) return {};
      ds64Riff = get_le(d, 8);
      ds64Data = get_le(d + 8, 8);
      if (size >= 28 && get_le(d + 24, 4) != 0) l.lost.push_back("the ds64 table of chunk sizes");
      at += whole;
      continue;
    }
    if (audio_checksum(h)) {
      l.lost.push_back(kChecksumLost);
      at += whole;
      continue;
    }
    if (beyond_hold(l, held, whole, id_name(h, 4), size)) {
      at += whole;
      continue;
    }
    std::string chunk;
    if (!read_string(read, at, whole, chunk)) {
      // The pad byte of the last chunk before the audio may be missing; anything else is cut.
      if (!read_string(read, at, 8 + size, chunk)) return {};
      chunk.push_back('\0');
    }
    held += whole;
    if (memcmp(h, "fmt ", 4) == 0) {
      haveFormat = true;
      fmt_fields(l, chunk, 8, l.bigEndian);
    } else if (memcmp(h, "JUNK", 4) == 0 && size == 28 && l.head.empty() && !rf64) {
      // head is still empty, so 0 is the index this chunk gets when it is pushed below.
      l.reserve = 0;
    }
    l.head.push_back(std::move(chunk));
    at += whole;
  }
  return {};
}

Layout wave64(const ReadAt &read, const unsigned char *m) {
  Layout l;
  l.form = "W64";
  unsigned char size8[8];
  if (read(16, size8, 8) != 8) return {};
  const uint64_t riffSize = get_le(size8, 8);
  uint64_t held = 0;
  bool haveFormat = false;
  (void)m;
  // The first chunk follows the 16-byte riff GUID, the 8-byte size and the 16-byte form GUID,
  // together 40 bytes.
  for (uint64_t at = 40, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[24];
    if (read(at, h, 24) != 24) return {};
    const uint64_t size = get_le(h + 16, 8);
    // Wave64 sizes include the 24-byte chunk header, so a smaller one is malformed. The upper
    // bound keeps both the rounding to 8 and the step to the next chunk from wrapping around.
    if (size < 24 || size > UINT64_MAX - at - 8) return {};
    const uint64_t whole = (size + 7) & ~uint64_t(7);
    if (w64_is(h, "data")) {
      if (!haveFormat) return {};
      l.family = Layout::kWave64;
      l.dataStart = at + 24;
      // No 8 is added as for RIFF, because the Wave64 file size already counts its own header.
      l.end = riffSize;
      if (!(size == 24 && riffSize <= l.dataStart)) l.set_audio_bytes(size - 24);
      return l;
    }
    if (beyond_hold(l, held, whole, id_name(h, 16), size)) {
      at += whole;
      continue;
    }
    std::string chunk;
    if (!read_string(read, at, whole, chunk)) return {};
    held += whole;
    if (w64_is(h, "fmt ")) {
      haveFormat = true;
      fmt_fields(l, chunk, 24, false);
    }
    l.head.push_back(std::move(chunk));
    at += whole;
  }
  return {};
}

Layout aiff(const ReadAt &read, const unsigned char *m) {
  Layout l;
  l.form.assign(reinterpret_cast<const char *>(m + 8), 4);
  l.bigEndian = true;
  const uint64_t formSize = get_be(m + 4, 4);
  uint64_t held = 0;
  bool haveFormat = false;
  for (uint64_t at = 12, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[8];
    if (read(at, h, 8) != 8) return {};
    const uint64_t size = get_be(h + 4, 4), whole = 8 + size + (size & 1);
    if (memcmp(h, "SSND", 4) == 0) {
      if (!haveFormat) return {};  // COMM after the audio: left to libsndfile
      unsigned char ob[8];
      if (read(at + 8, ob, 8) != 8) return {};
      const uint64_t offset = get_be(ob, 4);
      // dataPrefix keeps the offset and block size fields along with the bytes they skip, so it is
      // 8 + offset long; the limit bounds what a bad offset can make it hold.
      if (offset > 65536 || !read_string(read, at + 8, 8 + offset, l.dataPrefix)) return {};
      l.family = Layout::kAiff;
      l.dataStart = at + 16 + offset;
      l.end = formSize + 8;
      // sox's placeholder counts 0x7F000000 bytes of audio.
      const bool unknown = placeholder32(size) || size == 0x7F000008u || (size <= 8 + offset && l.end <= at + 8 + size);
      // The SSND size includes the prefix: a size of 1008 with offset 0 means 1000 bytes of audio.
      // The second test keeps the subtraction from going below zero; where it fails the length
      // stays unknown.
      if (!unknown && size >= 8 + offset) l.set_audio_bytes(size - 8 - offset);
      return l;
    }
    if (beyond_hold(l, held, whole, id_name(h, 4), size)) {
      at += whole;
      continue;
    }
    std::string chunk;
    if (!read_string(read, at, whole, chunk)) return {};
    held += whole;
    if (memcmp(h, "COMM", 4) == 0 && size >= 18) {
      haveFormat = true;
      const unsigned char *b = bytes_of(chunk) + 8;
      l.channels = int(get_be(b, 2));
      l.bits = int(get_be(b + 6, 2));
      // Samples occupy whole bytes: 12-bit stereo gives 2 * ((12 + 7) / 8) = 4 bytes a frame.
      l.blockAlign = l.channels * ((l.bits + 7) / 8);
      if (l.form == "AIFC" && size >= 22) {
        const std::string type(chunk, 26, 4);
        // These compression types hold little-endian samples. The flag then describes the samples
        // alone: chunk sizes stay big-endian, which is why read_tail goes by the family for AIFF.
        l.bigEndian = type != "sowt" && type != "23ni" && type != "42ni";
      }
    }
    l.head.push_back(std::move(chunk));
    at += whole;
  }
  return {};
}

// FLAC: what libsndfile's writer will not carry (pictures, application blocks, cue sheets), and
// the Vorbis comments, which the writer checks against the strings libsndfile gives it.
Layout flac(const ReadAt &read, uint64_t at) {
  Layout l;
  for (int n = 0; n < 4096; ++n) {
    unsigned char h[4];
    // A short read ends the walk but keeps what was found so far, unlike the RIFF, Wave64 and AIFF
    // parsers, which give up the whole Layout.
    if (read(at, h, 4) != 4) break;
    const uint64_t size = get_be(h + 1, 3);
    const int type = h[0] & 0x7F;
    if (type == 2) l.lost.push_back("a FLAC application block");
    if (type == 5) l.lost.push_back("the FLAC cue sheet");
    if (type == 6) l.lost.push_back("a FLAC picture");
    std::string b;
    if (type == 4 && size >= 8 && read_string(read, at + 4, size, b)) {
      const unsigned char *p = bytes_of(b);
      // Lengths inside the comment block are little-endian, unlike the block header's. This steps
      // over the vendor string and its length field to the comment count.
      uint64_t pos = 4 + get_le(p, 4);
      if (pos + 4 <= size) {
        const uint64_t count = get_le(p + pos, 4);
        pos += 4;
        for (uint64_t i = 0; i < count && pos + 4 <= size; ++i) {
          const uint64_t len = get_le(p + pos, 4);
          // pos + 4 <= size holds here, so the subtraction cannot wrap; a length that runs past
          // the block ends the list, however many comments `count` promises.
          if (len > size - pos - 4) break;
          l.comments.emplace_back(b, size_t(pos + 4), size_t(len));
          pos += 4 + len;
        }
      }
    }
    if (h[0] & 0x80) break;
    at += 4 + size;
  }
  return l;
}

// CAF: the chunks libsndfile's writer makes again are desc, data, pakt, chan and free, and info
// from the strings it carries.
Layout caf(const ReadAt &read) {
  Layout l;
  for (uint64_t at = 8, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[12];
    if (read(at, h, 12) != 12) break;
    const uint64_t size = get_be(h + 4, 8);
    static const char *const kMade[] = {"desc", "data", "pakt", "chan", "free", "info"};
    bool made = false;
    for (const char *k : kMade) made = made || memcmp(h, k, 4) == 0;
    if (!made) l.lost.push_back("the CAF chunk " + id_name(h, 4));
    // A CAF data chunk of unknown length has size -1, which reads as UINT64_MAX here: the walk
    // stops there instead of wrapping around.
    if (size > UINT64_MAX - at - 12) break;
    at += 12 + size;
  }
  return l;
}

}  // namespace

void Layout::set_audio_bytes(uint64_t bytes) {
  lengthKnown = true;
  dataBytes = bytes;
  // dataStart must be set before this call. A sum that wraps around is held at UINT64_MAX, the
  // same end that run_to_end uses for audio without a known length.
  audioEnd = dataStart + bytes < dataStart ? UINT64_MAX : dataStart + bytes;
}

void Layout::run_to_end() {
  lengthKnown = false;
  dataBytes = 0;
  audioEnd = UINT64_MAX;
}

Layout read_layout(const ReadAt &read) {
  unsigned char m[16];
  const size_t got = read(0, m, sizeof m);
  if (got < 12) return {};
  // Checks the bytes actually read, so a file of 12 to 15 bytes is never compared past its end.
  auto is = [&](size_t at, const char *tag) { return got >= at + 4 && memcmp(m + at, tag, 4) == 0; };
  if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE")) return riff(read, m);
  if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) return aiff(read, m);
  if (got == 16 && memcmp(m, kWave64Riff, 16) == 0) return wave64(read, m);
  if (is(0, "fLaC")) return flac(read, 4);
  if (is(0, "caff")) return caf(read);
  if (is(0, ".snd")) {
    const uint64_t offset = get_be(m + 4, 4);
    std::string note;
    // An AU header is 24 bytes, so a data offset of 32 leaves 8 bytes of annotation; one made of
    // zeros alone is padding and no loss.
    if (offset > 24 && offset <= 65536 && read_string(read, 24, offset - 24, note) &&
        note.find_first_not_of('\0') != std::string::npos) {
      Layout l;
      l.lost.push_back("the AU annotation");
      return l;
    }
  }
  return {};
}

void read_tail(Layout &l, const std::string &bytes, bool complete) {
  const unsigned char *b = bytes_of(bytes);
  const bool w64 = l.family == Layout::kWave64, bigSizes = l.form == "RIFX" || l.family == Layout::kAiff;
  const size_t header = w64 ? 24 : 8;
  auto id_like = [&](size_t p) {
    if (p + 4 > bytes.size()) return false;
    for (size_t i = 0; i < 4; ++i)
      if (b[p + i] < 0x20 || b[p + i] >= 0x7F) return false;
    return true;
  };
  // The pad bytes after the audio. A WAV or AIFF writer may have left its one pad byte out: the
  // next chunk's id then starts right after the audio (the output puts the pad byte in).
  size_t at = 0;
  if (w64) {
    // Wave64 pads to a multiple of 8: 1001 bytes of audio are followed by 1008 - 1001 = 7 pad
    // bytes.
    at = size_t(((l.dataBytes + 7) & ~uint64_t(7)) - l.dataBytes);
  } else if ((l.dataPrefix.size() + l.dataBytes) % 2 == 1 && !bytes.empty()) {
    // The one byte is skipped if it is zero or if no printable id starts there; only a nonzero
    // byte that begins a plausible id is taken as the next chunk.
    at = bytes[0] == '\0' || !id_like(0) ? 1 : 0;
  }
  for (int n = 0; at < bytes.size() && n < kMaxChunks; ++n) {
    const size_t left = bytes.size() - at;
    if (left < header) {
      l.lost.push_back(format("%zu bytes after the audio that are not a chunk", left));
      return;
    }
    const unsigned char *h = b + at;
    const uint64_t size = w64 ? get_le(h + 16, 8) : bigSizes ? get_be(h + 4, 4) : get_le(h + 4, 4);
    if (w64 && size < 24) {
      l.lost.push_back(format("%zu bytes after the audio that are not a chunk", left));
      return;
    }
    const uint64_t whole = w64 ? (size + 7) & ~uint64_t(7) : 8 + size + (size & 1);
    const bool again = w64 ? w64_is(h, "fmt ") || w64_is(h, "data")
                           : l.family == Layout::kAiff ? memcmp(h, "COMM", 4) == 0 || memcmp(h, "SSND", 4) == 0
                                                      : memcmp(h, "fmt ", 4) == 0 || memcmp(h, "data", 4) == 0;
    // Tested before the size, so a repeated format or audio chunk is reported as such even if it
    // is cut, and never reaches the tail.
    if (again) {
      l.lost.push_back("a second " + id_name(h, w64 ? 16 : 4) + " chunk after the audio");
    } else if (!w64 && audio_checksum(h)) {
      l.lost.push_back(kChecksumLost);
    } else if (whole <= left) {
      l.tail.push_back(bytes.substr(at, size_t(whole)));
    } else if (!w64 && header + size == left) {
      l.tail.push_back(bytes.substr(at) + std::string(1, '\0'));  // the last chunk without its pad byte
    } else {
      l.lost.push_back(format("the %s chunk after the audio (cut: %llu of its %llu bytes are there)",
                              id_name(h, w64 ? 16 : 4).c_str(), (unsigned long long)(left - header),
                              (unsigned long long)size));
      // Nothing can follow a cut chunk, since its claimed size reaches past the bytes at hand.
      return;
    }
    // `whole` can exceed `left`, as when the last pad byte is absent; the minimum then lands
    // exactly on the end and stops the loop.
    at += size_t(std::min<uint64_t>(whole, left));
  }
  if (at < bytes.size()) l.lost.push_back(format("the chunks after the audio past the first %d", kMaxChunks));
  if (!complete) l.lost.push_back("the chunks after the audio past the first 64 MiB, or after the stream failed");
}

void read_file_tail(Layout &l, const ReadAt &read, uint64_t fileSize) {
  if (l.family == Layout::kNone || !l.lengthKnown) return;
  // The container's end is believed only if it lies between the audio's end and the file's. With
  // audio to 1044, an end of 1100 and a file of 1200, the tail is 1044 to 1100 and the last 100
  // bytes are looked at separately.
  const uint64_t from = l.audioEnd, stop = l.end >= from && l.end < fileSize ? l.end : fileSize;
  std::string tail;
  const bool whole = from >= stop || stop - from <= kMaxTailBytes;
  if (from < stop) read_string(read, from, std::min(stop - from, kMaxTailBytes), tail);
  read_tail(l, tail, whole);
  // Bytes past the container's own end are not part of it; name them unless they are zeros.
  std::string past;
  if (stop < fileSize && read_string(read, stop, std::min(fileSize - stop, kMaxTailBytes), past) &&
      past.find_first_not_of('\0') != std::string::npos)
    l.lost.push_back(format("%llu bytes after the container's end", (unsigned long long)(fileSize - stop)));
}

void Trailer::expect(uint64_t from, uint64_t to) {
  std::lock_guard<std::mutex> g(m_);
  from_ = from;
  to_ = to;
}

size_t Trailer::pass(uint64_t at, const char *p, size_t n) {
  std::lock_guard<std::mutex> g(m_);
  // Before expect has set a start, or while the block ends at or before it, every byte is audio.
  if (from_ == UINT64_MAX || at + n <= from_) return n;
  // Returns how many leading bytes are audio. For from_ 100, to_ 112 and 30 bytes at 90, it
  // returns 10, stores the 12 from 100 on and drops the last 8.
  const size_t before = at >= from_ ? 0 : size_t(from_ - at);
  const uint64_t pos = at + before;
  uint64_t keep = n - before;
  if (to_ != UINT64_MAX) keep = std::min<uint64_t>(keep, to_ > pos ? to_ - pos : 0);
  if (bytes_.size() + keep > kMaxTailBytes) {
    over_ = true;
    // bytes_ never grows past kMaxTailBytes, so this cannot go below zero; what fits is kept, and
    // over_ makes take report the tail as incomplete.
    keep = kMaxTailBytes - bytes_.size();
  }
  bytes_.append(p + before, size_t(keep));
  return before;
}

bool Trailer::done_at(uint64_t at) const {
  std::lock_guard<std::mutex> g(m_);
  // With an open end (UINT64_MAX) this is never true, and the reader goes on until its input ends.
  return to_ != UINT64_MAX && at >= to_;
}

size_t Trailer::want(uint64_t at, size_t cap) const {
  std::lock_guard<std::mutex> g(m_);
  // Stops a read at to_: for to_ 112, at 100 and a cap of 64 it asks for 12. At or past to_ it
  // gives the full cap, not 0, so done_at has to be the stop test.
  return to_ == UINT64_MAX || at >= to_ ? cap : size_t(std::min<uint64_t>(cap, to_ - at));
}

void Trailer::finish(bool ok) {
  std::lock_guard<std::mutex> g(m_);
  // Must be reached on failure too, with ok false: take blocks until this flag is set. Setting it
  // under the lock means a waiter cannot miss the change.
  finished_ = true;
  ok_ = ok;
  cv_.notify_all();
}

std::string Trailer::take(bool &complete) {
  std::unique_lock<std::mutex> g(m_);
  // If expect was never called there is no tail to wait for, so this returns at once, whether or
  // not finish has run.
  if (from_ == UINT64_MAX) {
    complete = true;
    return {};
  }
  cv_.wait(g, [&] { return finished_; });
  complete = ok_ && !over_;
  // The bytes are moved out, so take is meant to be called once per tail.
  return std::move(bytes_);
}

}  // namespace dcr_filter
