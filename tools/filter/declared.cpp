// SPDX-License-Identifier: Apache-2.0
#include "declared.h"

#include <string.h>

namespace dcr_filter {
namespace {

Declared bytes(uint64_t n) { return {Declared::kBytes, n}; }
Declared unknown() { return {Declared::kUnknown, 0}; }
Declared cut() { return {Declared::kHeaderCut, 0}; }

// Past this many chunks before the audio a header is not worth walking; the file is then checked
// against libsndfile's count alone.
constexpr int kMaxChunks = 1 << 16;

Declared with_data_at(Declared d, uint64_t dataAt) {
  d.dataAt = dataAt;
  return d;
}

// RIFF, RIFX, RF64 and BW64: 4-byte chunk ids and sizes after a 12-byte header, padded to even.
Declared riff(const ReadAt &read, bool bigEndian, bool rf64, uint64_t riffSize) {
  uint64_t ds64Data = 0, ds64At = 0;  // ds64's data size, and where it sits
  bool haveDs64 = false;
  for (uint64_t at = 12, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[8];
    if (read(at, h, 8) != 8) return cut();
    const uint64_t size = bigEndian ? get_be(h + 4, 4) : get_le(h + 4, 4);
    if (rf64 && memcmp(h, "ds64", 4) == 0) {
      unsigned char d[16];
      if (read(at + 8, d, 16) != 16) return cut();
      ds64Data = get_le(d + 8, 8);
      ds64At = at + 16;
      haveDs64 = true;
    } else if (memcmp(h, "data", 4) == 0) {
      const uint64_t dataAt = at + 8;
      // A size of 0 where the RIFF size says the file ends with this chunk header (or is 0 or a
      // sentinel itself): the writer never came back to fill in either.
      const bool neverFilled = riffSize <= dataAt - 8 || riffSize == 0xFFFFFFFFu;
      if (rf64 && size == 0xFFFFFFFFu) {
        if (!haveDs64) return cut();
        if (ds64Data == UINT64_MAX) return Declared{Declared::kUnknown, 0, ds64At, dataAt, false, dataAt};
        return with_data_at(ds64Data == 0 && neverFilled ? unknown() : bytes(ds64Data), dataAt);
      }
      const bool placeholder = size == 0xFFFFFFFFu || size == 0x7FFFFFFFu || size == 0x7FFFF000u || (size == 0 && neverFilled);
      return with_data_at(placeholder ? unknown() : bytes(size), dataAt);
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// Wave64: 16-byte GUID ids, 8-byte sizes that count the 24-byte chunk header, aligned to 8.
Declared wave64(const ReadAt &read) {
  for (uint64_t at = 40, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[24];
    if (read(at, h, 24) != 24) return cut();
    const uint64_t size = get_le(h + 16, 8);
    if (memcmp(h, "data", 4) == 0) return with_data_at(size == UINT64_MAX ? unknown() : bytes(size < 24 ? 0 : size - 24), at + 24);
    if (size < 24 || size > UINT64_MAX - at - 8) return cut();  // a chunk that cannot be stepped over
    at += (size + 7) & ~uint64_t(7);
  }
  return {};
}

// AIFF and AIFC: big-endian chunks after a 12-byte FORM header; COMM states the frame count, SSND
// holds the audio after an 8-byte offset and block size.
Declared aiff(const ReadAt &read) {
  bool haveComm = false;
  uint64_t frames = 0;
  for (uint64_t at = 12, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[8];
    if (read(at, h, 8) != 8) {
      // No sound data after a COMM of no frames: an empty file.
      return haveComm && frames == 0 ? Declared{Declared::kFrames, 0} : cut();
    }
    const uint64_t size = get_be(h + 4, 4);
    if (memcmp(h, "COMM", 4) == 0) {
      unsigned char c[6];
      if (read(at + 8, c, 6) != 6) return cut();
      frames = get_be(c + 2, 4);
      haveComm = true;
    } else if (memcmp(h, "SSND", 4) == 0) {
      unsigned char o[8];
      if (read(at + 8, o, 8) != 8) return cut();
      const uint64_t offset = get_be(o, 4), dataAt = at + 16 + offset;
      const bool placeholder = size == 0xFFFFFFFFu || size == 0x7FFFFFFFu || size - 8 == 0x7F000000u || (size <= 8 && frames == 0);
      if (haveComm) return with_data_at(placeholder ? unknown() : Declared{Declared::kFrames, frames}, dataAt);
      if (placeholder) return {};  // the COMM after an audio chunk of unknown length: not walked
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// CAF: big-endian chunks with 8-byte sizes after an 8-byte header; the data chunk begins with a
// 4-byte edit count, and a size of -1 runs to the end of the file.
Declared caf(const ReadAt &read) {
  for (uint64_t at = 8, n = 0; n < kMaxChunks; ++n) {
    unsigned char h[12];
    if (read(at, h, 12) != 12) return cut();
    const uint64_t size = get_be(h + 4, 8);
    if (memcmp(h, "data", 4) == 0)
      return size == UINT64_MAX ? Declared{Declared::kUnknown, 0, at + 4, at + 12, true, at + 16}
                                : with_data_at(bytes(size < 4 ? 0 : size - 4), at + 16);
    if (size > UINT64_MAX - at - 12) return cut();
    at += 12 + size;
  }
  return {};
}

// AU: a 24-byte header with the data offset and size, big-endian (".snd") or little (".dns").
Declared au(const ReadAt &read, bool bigEndian) {
  unsigned char h[24];
  if (read(0, h, 24) != 24) return cut();
  const uint64_t size = bigEndian ? get_be(h + 8, 4) : get_le(h + 8, 4);
  const uint64_t dataAt = bigEndian ? get_be(h + 4, 4) : get_le(h + 4, 4);
  return with_data_at(size == 0xFFFFFFFFu ? unknown() : bytes(size), dataAt < 24 ? 0 : dataAt);
}

}  // namespace

Declared declared_audio(const ReadAt &read) {
  unsigned char m[16];
  const size_t got = read(0, m, sizeof m);
  if (got < 4) return {};
  auto is = [&](size_t at, const char *tag) { return got >= at + 4 && memcmp(m + at, tag, 4) == 0; };
  if (is(0, ".snd")) return au(read, true);
  if (is(0, "dns.")) return au(read, false);
  if (is(0, "caff")) return caf(read);
  if (got < 12) return is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64") || is(0, "FORM") || is(0, "riff") ? cut() : Declared{};
  if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64")) && is(8, "WAVE"))
    return riff(read, is(0, "RIFX"), is(0, "RF64") || is(0, "BW64"), is(0, "RIFX") ? get_be(m + 4, 4) : get_le(m + 4, 4));
  if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) return aiff(read);
  static const unsigned char kW64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                             0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  if (got == 16 && memcmp(m, kW64Riff, 16) == 0) return wave64(read);
  return {};
}

bool is_unknown_length(int64_t frames, uint64_t frameBytes) {
  if (frames < 0 || frameBytes == 0) return true;
  const uint64_t f = uint64_t(frames);
  if (f >= (uint64_t(1) << 60) / frameBytes) return true;  // libsndfile's own "no size known"
  return f == 0xFFFFFFFFu / frameBytes || f == 0x7FFFFFFFu / frameBytes;
}

}  // namespace dcr_filter
