// SPDX-License-Identifier: Apache-2.0
#include "chunks.h"

#include <string.h>

#include <algorithm>

#include "failure.h"
#include "pcm_source.h"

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

// The fields of a WAV or Wave64 format chunk (its body at `header`).
void fmt_fields(Layout &l, const std::string &chunk, size_t header, bool bigEndian) {
  const unsigned char *b = bytes_of(chunk) + header;
  const size_t n = chunk.size() - header;
  auto u16 = [&](size_t at) { return int(bigEndian ? get_be(b + at, 2) : get_le(b + at, 2)); };
  if (n < 16) return;
  l.haveFormat = true;
  l.formatTag = u16(0);
  l.channels = u16(2);
  l.rate = double(bigEndian ? get_be(b + 4, 4) : get_le(b + 4, 4));
  l.blockAlign = u16(12);
  l.bits = u16(14);
  if (l.formatTag == 0xFFFE && n >= 40) {
    l.validBits = u16(18);
    // The sub-format GUID: its first two bytes are the format tag, the last eight the same for
    // every tag (another GUID, such as ambisonic B-format's, is no tag at all).
    static const unsigned char kGuidTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    l.subFormat = memcmp(b + 32, kGuidTail, 8) == 0 ? u16(24) : -1;
  } else if (l.channels > 0 && l.blockAlign % l.channels == 0 && l.bits > 0 && l.bits < 8 * (l.blockAlign / l.channels)) {
    // A format-1 sample size short of its stored bytes (20 bits in 3, ALSA's 24 in 4): the
    // samples hold that many bits.
    l.validBits = l.bits;
  }
}

// An 80-bit IEEE extended value (AIFF's sample rate), its integer part as libsndfile takes it.
double extended_rate(const unsigned char *p) {
  const int exponent = int(get_be(p, 2) & 0x7FFF) - 16383;
  const uint64_t mantissa = get_be(p + 2, 8);
  if (exponent < 0 || exponent > 31 || (p[0] & 0x80) != 0) return 0;
  return double(mantissa >> (63 - exponent));
}

// An AIFC compression type whose samples are little-endian PCM.
bool little_endian_aifc(const std::string &type) { return type == "sowt" || type == "23ni" || type == "42n1" || type == "42ni"; }

// A 32-bit size a writer that did not know the length leaves in a WAV data chunk.
bool placeholder32(uint64_t size) { return size == 0xFFFFFFFFu || size == 0x7FFFFFFFu || size == 0x7FFFF000u; }

// A chunk before the audio that would take the bytes held past what the tool holds: named among
// what is not carried over, and true.
bool beyond_hold(Layout &l, uint64_t held, uint64_t whole, const std::string &name, uint64_t size) {
  // A total of exactly 16 MiB still fits. The callers step over a refused chunk without reading it
  // or adding to `held`, so a smaller chunk after it can still be kept.
  if (held + whole <= kMaxHeadBytes) return false;
  l.lost.push_back(format("the %s chunk (%llu bytes, more than the tool holds)", name.c_str(), (unsigned long long)size));
  return true;
}

std::string format_chunk_too_long(uint64_t size) {
  return format("a format chunk of %llu bytes, more than the tool holds", (unsigned long long)size);
}

Layout cut(Layout l) {
  l.family = Layout::kNone;
  l.declared = Declared{Declared::kHeaderCut, 0};
  return l;
}

Layout refused(Layout l, const std::string &why) {
  l.family = Layout::kNone;
  l.refusal = why;
  return l;
}

// The audio's extent once both the format and the audio chunk are known: `bytes` declared
// (`known`), or to the end of the stream. A container size that ends inside the audio says
// nothing of what follows it: nothing after the audio is read, from a file as from a stream
// (which cannot wait past the audio for bytes that may never come), and the warning says so.
void place_audio(Layout &l, bool known, uint64_t bytes) {
  if (known) {
    l.set_audio_bytes(bytes);
    if (l.end != UINT64_MAX && l.end < l.audioEnd) {
      l.end = l.audioEnd;
      l.endInsideAudio = true;
      l.lost.push_back("anything after the audio (the container's size ends inside it)");
    }
  } else {
    l.run_to_end();
  }
}

Layout riff(const ReadAt &read, const unsigned char *m) {
  Layout l;
  l.form.assign(reinterpret_cast<const char *>(m), 4);
  l.bigEndian = l.form == "RIFX";
  const bool rf64 = l.form == "RF64" || l.form == "BW64";
  auto u32 = [&](const unsigned char *p) { return l.bigEndian ? get_be(p, 4) : get_le(p, 4); };
  const uint64_t riffSize = u32(m + 4);
  uint64_t ds64Riff = UINT64_MAX, ds64Data = UINT64_MAX, held = 0;
  bool haveDs64 = false, haveData = false, known = false;
  uint64_t bytes = 0;
  for (uint64_t at = 12, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[8];
    if (read(at, h, 8) != 8) {
      if (haveData) return refused(l, "no format chunk");
      return cut(l);
    }
    const uint64_t size = u32(h + 4), whole = 8 + size + (size & 1);
    if (memcmp(h, "data", 4) == 0 && !haveData) {
      haveData = true;
      l.dataStart = at + 8;
      // A size of 0 where the RIFF size says the file ends with this chunk header (or is 0 or a
      // sentinel itself): the writer never came back to fill in either.
      const bool neverFilled = riffSize <= at || riffSize == 0xFFFFFFFFu;
      if (rf64 && size == 0xFFFFFFFFu) {
        if (!haveDs64) return cut(l);
        known = ds64Data != UINT64_MAX && !(ds64Data == 0 && neverFilled);
        bytes = ds64Data;
      } else {
        known = !placeholder32(size) && !(size == 0 && neverFilled);
        bytes = size;
      }
      l.end = rf64 ? (ds64Riff == UINT64_MAX ? UINT64_MAX : ds64Riff + 8) : riffSize + 8;
      if (!l.haveFormat) {
        // The format chunk after the audio: found past it where the audio's length is known.
        if (!known) return refused(l, "the format chunk comes after audio of unknown length");
        if (bytes > UINT64_MAX - at - 16) return cut(l);
        at = l.dataStart + bytes + (bytes & 1);
        continue;
      }
      break;
    }
    if (rf64 && memcmp(h, "ds64", 4) == 0) {
      unsigned char d[28];
      if (size < 24 || read(at + 8, d, 28) < 24) return cut(l);
      ds64Riff = get_le(d, 8);
      ds64Data = get_le(d + 8, 8);
      haveDs64 = true;
      if (size >= 28 && get_le(d + 24, 4) != 0) l.lost.push_back("the ds64 table of chunk sizes");
      at += whole;
      continue;
    }
    if (haveData && memcmp(h, "fmt ", 4) != 0) {  // between the audio and a later format chunk
      at += whole;
      continue;
    }
    if (audio_checksum(h)) {
      l.lost.push_back(kChecksumLost);
      at += whole;
      continue;
    }
    const bool format = memcmp(h, "fmt ", 4) == 0 && !l.haveFormat;
    if (format && whole > kMaxHeadBytes) return refused(l, format_chunk_too_long(size));
    if (!format && beyond_hold(l, held, whole, id_name(h, 4), size)) {
      at += whole;
      continue;
    }
    std::string chunk;
    if (!read_string(read, at, whole, chunk)) {
      // The pad byte of the last chunk before the audio may be missing; anything else is cut.
      if (!read_string(read, at, 8 + size, chunk)) return cut(l);
      chunk.push_back('\0');
    }
    held += whole;
    if (format) {
      fmt_fields(l, chunk, 8, l.bigEndian);
      if (!l.haveFormat) return refused(l, "a format chunk too short to describe the audio");
    } else if (memcmp(h, "JUNK", 4) == 0 && size == 28 && l.head.empty() && !rf64) {
      l.reserve = 0;
    }
    l.head.push_back(std::move(chunk));
    if (haveData) {  // the format chunk, found after the audio
      l.formatAfterAudioAt = at;
      break;
    }
    at += whole;
  }
  if (!haveData || !l.haveFormat) return cut(l);
  l.family = Layout::kRiff;
  place_audio(l, known, bytes);
  l.declared = Declared{known ? Declared::kBytes : Declared::kUnknown, known ? bytes : 0};
  l.declared.dataAt = l.dataStart;
  return l;
}

Layout wave64(const ReadAt &read) {
  Layout l;
  l.form = "W64";
  unsigned char size8[8];
  if (read(16, size8, 8) != 8) return cut(l);
  const uint64_t riffSize = get_le(size8, 8);
  uint64_t held = 0, bytes = 0;
  bool haveData = false, known = false;
  for (uint64_t at = 40, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[24];
    if (read(at, h, 24) != 24) return haveData ? refused(l, "no format chunk") : cut(l);
    const uint64_t size = get_le(h + 16, 8);
    if (w64_is(h, "data") && !haveData) {
      haveData = true;
      l.dataStart = at + 24;
      l.end = riffSize;
      known = size != UINT64_MAX && !(size == 24 && riffSize <= l.dataStart);
      bytes = size < 24 ? 0 : size - 24;
      if (l.haveFormat) break;
      if (!known) return refused(l, "the format chunk comes after audio of unknown length");
    }
    if (size < 24 || size > UINT64_MAX - at - 8) return cut(l);  // a chunk that cannot be stepped over
    const uint64_t whole = (size + 7) & ~uint64_t(7);
    const bool format = w64_is(h, "fmt ") && !l.haveFormat;
    if (format && whole > kMaxHeadBytes) return refused(l, format_chunk_too_long(size));
    if ((haveData && !format) || w64_is(h, "data") || (!format && beyond_hold(l, held, whole, id_name(h, 16), size))) {
      at += whole;
      continue;
    }
    std::string chunk;
    if (!read_string(read, at, whole, chunk)) return cut(l);
    held += whole;
    if (format) {
      fmt_fields(l, chunk, 24, false);
      if (!l.haveFormat) return refused(l, "a format chunk too short to describe the audio");
    }
    l.head.push_back(std::move(chunk));
    if (haveData) {
      l.formatAfterAudioAt = at;
      break;
    }
    at += whole;
  }
  if (!haveData || !l.haveFormat) return cut(l);
  l.family = Layout::kWave64;
  place_audio(l, known, bytes);
  l.declared = Declared{known ? Declared::kBytes : Declared::kUnknown, known ? bytes : 0};
  l.declared.dataAt = l.dataStart;
  return l;
}

// AIFF and AIFC: big-endian chunks after a 12-byte FORM header; COMM states the format and the
// frame count, SSND holds the audio after an 8-byte offset and block size; either may come first.
Layout aiff(const ReadAt &read, const unsigned char *m) {
  Layout l;
  l.form.assign(reinterpret_cast<const char *>(m + 8), 4);
  l.bigEndian = true;
  const uint64_t formSize = get_be(m + 4, 4);
  l.end = formSize + 8;
  uint64_t held = 0, frames = 0, ssndSize = 0, ssndAt = 0;
  bool haveSound = false;
  for (uint64_t at = 12, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[8];
    if (read(at, h, 8) != 8) {
      if (l.haveFormat && !haveSound && frames == 0) {  // no sound data after a COMM of no frames: empty
        l.dataPrefix = std::string(8, '\0');
        l.dataStart = at;
        break;
      }
      if (haveSound) return refused(l, "no COMM chunk");
      return cut(l);
    }
    const uint64_t size = get_be(h + 4, 4), whole = 8 + size + (size & 1);
    if (memcmp(h, "SSND", 4) == 0 && !haveSound) {
      unsigned char ob[8];
      if (read(at + 8, ob, 8) != 8) return cut(l);
      const uint64_t offset = get_be(ob, 4);
      if (offset > 65536 || !read_string(read, at + 8, 8 + offset, l.dataPrefix)) return cut(l);
      haveSound = true;
      ssndAt = at;
      ssndSize = size;
      l.dataStart = at + 16 + offset;
      if (l.haveFormat) break;
      if (placeholder32(size)) return refused(l, "the COMM chunk comes after audio of unknown length");
      at += whole;
      continue;
    }
    const bool format = memcmp(h, "COMM", 4) == 0 && !l.haveFormat;
    if (format && whole > kMaxHeadBytes) return refused(l, format_chunk_too_long(size));
    if ((haveSound && !format) || (!format && beyond_hold(l, held, whole, id_name(h, 4), size))) {
      at += whole;
      continue;
    }
    std::string chunk;
    if (!read_string(read, at, whole, chunk)) return cut(l);
    held += whole;
    if (format) {
      if (size < 18) return refused(l, "a COMM chunk too short to describe the audio");
      l.haveFormat = true;
      const unsigned char *b = bytes_of(chunk) + 8;
      l.channels = int(get_be(b, 2));
      frames = get_be(b + 2, 4);
      l.bits = int(get_be(b + 6, 2));
      l.rate = extended_rate(b + 8);
      l.blockAlign = l.channels * ((l.bits + 7) / 8);
      if (l.bits % 8 != 0) l.validBits = l.bits;
      if (l.form == "AIFC" && size >= 22) {
        l.compression.assign(chunk, 26, 4);
        l.bigEndian = !little_endian_aifc(l.compression);
        if (l.compression == "fl32" || l.compression == "FL32") l.blockAlign = l.channels * 4;
        if (l.compression == "fl64" || l.compression == "FL64") l.blockAlign = l.channels * 8;
      }
    }
    l.head.push_back(std::move(chunk));
    if (haveSound) {
      l.formatAfterAudioAt = at;
      break;
    }
    at += whole;
  }
  if (!l.haveFormat) return cut(l);
  l.family = Layout::kAiff;
  const uint64_t offset = l.dataPrefix.size() - 8, fb = uint64_t(l.blockAlign);
  // sox's placeholder on a pipe: 0x7F000000 bytes, rounded down to whole frames.
  const bool soxPlaceholder = fb > 0 && ssndSize >= 8 + offset && ssndSize - 8 - offset == 0x7F000000u / fb * fb;
  const bool unknown = haveSound && (placeholder32(ssndSize) || soxPlaceholder || (ssndSize <= 8 && frames == 0) ||
                                     (ssndSize <= 8 + offset && l.end <= ssndAt + 8 + ssndSize));
  place_audio(l, !unknown, haveSound && ssndSize >= 8 + offset ? ssndSize - 8 - offset : 0);
  l.declared = unknown ? Declared{Declared::kUnknown, 0} : Declared{Declared::kFrames, frames};
  l.declared.dataAt = l.dataStart;
  return l;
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

// CAF: big-endian chunks with 8-byte sizes after an 8-byte header. desc gives the format, the
// data chunk begins with a 4-byte edit count, and a size of -1 runs to the end of the file. Its
// output goes through libsndfile, whose writer makes desc, data, pakt and free again; a channel
// layout (chan), the info strings and the rest are named as not carried.
Layout caf(const ReadAt &read) {
  Layout l;
  l.form = "CAF";
  uint64_t bytes = 0;
  bool haveData = false, known = false;
  for (uint64_t at = 8, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[12];
    if (read(at, h, 12) != 12) break;
    const uint64_t size = get_be(h + 4, 8);
    if (memcmp(h, "desc", 4) == 0 && !l.haveFormat) {
      unsigned char d[32];
      if (size < 32 || read(at + 12, d, 32) != 32) return cut(l);
      double rate;
      const uint64_t bits = get_be(d, 8);
      memcpy(&rate, &bits, 8);
      l.rate = rate;
      l.compression.assign(reinterpret_cast<const char *>(d + 8), 4);
      const uint64_t flags = get_be(d + 12, 4), packet = get_be(d + 16, 4), framesPerPacket = get_be(d + 20, 4);
      const uint64_t channels = get_be(d + 24, 4), bitsPerChannel = get_be(d + 28, 4);
      l.haveFormat = true;
      l.formatTag = (flags & 1) != 0 ? 3 : 1;
      l.bigEndian = (flags & 2) == 0;
      l.channels = channels > 0xFFFF ? 0xFFFF : int(channels);
      l.bits = bitsPerChannel > 64 ? 0 : int(bitsPerChannel);
      l.blockAlign = framesPerPacket == 1 && packet <= 0xFFFF ? int(packet) : 0;
    } else if (memcmp(h, "data", 4) == 0 && !haveData) {
      haveData = true;
      l.dataStart = at + 16;
      known = size != UINT64_MAX;
      bytes = size < 4 ? 0 : size - 4;
      if (!known) break;  // the audio runs to the end: nothing after it
    } else {
      static const char *const kMade[] = {"desc", "data", "pakt", "free"};
      bool made = false;
      for (const char *k : kMade) made = made || memcmp(h, k, 4) == 0;
      if (!made) l.lost.push_back("the CAF chunk " + id_name(h, 4));
    }
    if (size > UINT64_MAX - at - 12) break;
    at += 12 + size;
  }
  if (!haveData || !l.haveFormat) return cut(l);
  place_audio(l, known, bytes);
  l.declared = Declared{known ? Declared::kBytes : Declared::kUnknown, known ? bytes : 0};
  l.declared.dataAt = l.dataStart;
  return l;
}

}  // namespace

bool stored_form(const Layout &l, PcmLayout &form, std::string &why) {
  const char *const kUnsupported = "unsupported sample format (16-, 24- or 32-bit PCM, or float, is needed)";
  form = PcmLayout{};
  form.bigEndian = l.bigEndian;
  if (l.channels < 1) {
    why = "no channels in its format chunk";
    return false;
  }
  if (l.form == "CAF") {
    if (l.compression != "lpcm") {
      why = format("samples compressed as %s", id_name(bytes_of(l.compression), 4).c_str());
      return false;
    }
    if (l.blockAlign == 0 || l.blockAlign % l.channels != 0 || (l.bits + 7) / 8 != l.blockAlign / l.channels) {
      why = format("%d-bit samples in packets of %d bytes for %d channels: a layout the tool does not read", l.bits, l.blockAlign,
                   l.channels);
      return false;
    }
  }
  if (l.family == Layout::kAiff) {
    const std::string &c = l.compression;
    if (c == "fl32" || c == "FL32" || c == "fl64" || c == "FL64") {
      form.isFloat = true;
      form.bytes = c[2] == '3' ? 4 : 8;
      return true;
    }
    if (!(c.empty() || c == "NONE" || c == "twos" || c == "in24" || c == "in32" || little_endian_aifc(c))) {
      why = format("samples compressed as %s", id_name(bytes_of(c), 4).c_str());
      return false;
    }
    if (l.bits < 9 || l.bits > 32) {
      why = kUnsupported;
      return false;
    }
    form.bytes = (l.bits + 7) / 8;
    return true;
  }
  const int tag = l.formatTag == 0xFFFE ? l.subFormat : l.formatTag;
  if (tag != 1 && tag != 3) {
    why = kUnsupported;
    return false;
  }
  if (l.blockAlign % l.channels != 0 || l.blockAlign == 0) {
    why = format("a frame of %d bytes (nBlockAlign) does not divide among %d channels", l.blockAlign, l.channels);
    return false;
  }
  const int container = l.blockAlign / l.channels, stored = (l.bits + 7) / 8;
  if (tag == 3) {
    if (!((l.bits == 32 && container == 4) || (l.bits == 64 && container == 8))) {
      why = format("%d-bit float in %d bytes a sample", l.bits, container);
      return false;
    }
    form.isFloat = true;
    form.bytes = container;
    return true;
  }
  if (l.bits < 9 || l.bits > 32) {
    why = kUnsupported;
    return false;
  }
  if (container == stored) {  // filled from the top, as the format has it
    form.bytes = container;
    return true;
  }
  // A wider container holds the sample in its low bits (ALSA's S24_LE as arecord writes it).
  if (container == 4 && stored == 3) {
    form.bytes = 4;
    form.lowBits = l.bits;
    return true;
  }
  why = format("%d-bit samples in %d bytes each (nBlockAlign %d): a layout the tool does not read", l.bits, container, l.blockAlign);
  return false;
}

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
  auto is = [&](size_t at, const char *tag) { return got >= at + 4 && memcmp(m + at, tag, 4) == 0; };
  if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE")) return riff(read, m);
  if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) return aiff(read, m);
  if (got == 16 && memcmp(m, kWave64Riff, 16) == 0) return wave64(read);
  if (is(0, "fLaC")) return flac(read, 4);
  if (is(0, "caff")) return caf(read);
  if (is(0, ".snd")) {
    const uint64_t offset = get_be(m + 4, 4);
    std::string note;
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
    at = size_t(((l.dataBytes + 7) & ~uint64_t(7)) - l.dataBytes);
  } else if ((l.dataPrefix.size() + l.dataBytes) % 2 == 1 && !bytes.empty()) {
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
    if (l.formatAfterAudioAt != 0 && l.audioEnd + at == l.formatAfterAudioAt) {  // carried before the audio
      at += size_t(std::min<uint64_t>(whole, left));
      continue;
    }
    const bool again = w64 ? w64_is(h, "fmt ") || w64_is(h, "data")
                           : l.family == Layout::kAiff ? memcmp(h, "COMM", 4) == 0 || memcmp(h, "SSND", 4) == 0
                                                      : memcmp(h, "fmt ", 4) == 0 || memcmp(h, "data", 4) == 0;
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
      return;
    }
    at += size_t(std::min<uint64_t>(whole, left));
  }
  if (at < bytes.size()) l.lost.push_back(format("the chunks after the audio past the first %d", kMaxChunks));
  if (!complete) l.lost.push_back("the chunks after the audio past the first 64 MiB, or after the stream failed");
}

void read_file_tail(Layout &l, const ReadAt &read, uint64_t fileSize) {
  if (l.family == Layout::kNone || !l.lengthKnown) return;
  const uint64_t from = l.audioEnd, stop = l.end >= from && l.end < fileSize ? l.end : fileSize;
  std::string tail;
  const bool whole = from >= stop || stop - from <= kMaxTailBytes;
  if (from < stop) read_string(read, from, std::min(stop - from, kMaxTailBytes), tail);
  read_tail(l, tail, whole);
  // Bytes past the container's own end are not part of it; name them unless they are zeros.
  std::string past;
  if (!l.endInsideAudio && stop < fileSize && read_string(read, stop, std::min(fileSize - stop, kMaxTailBytes), past) &&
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
