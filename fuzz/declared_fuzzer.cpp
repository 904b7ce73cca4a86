// SPDX-License-Identifier: Apache-2.0
// Fuzz harness for dcr-filter's container reader: the fuzz bytes are a file, walked by
// declared_audio() through a ReadAt over them, its chunks taken apart by read_layout() and those
// after the audio by read_file_tail() and read_tail(), then read as audio by PcmSource from where
// the header says the audio starts, in a layout and chunk size chosen by the last two bytes. Checked:
// no out-of-range access or undefined behaviour anywhere, a bounded number of reads, the same
// answer twice, and the audio never read past its declared end or the end of the bytes.
#include <fcntl.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chunks.h"
#include "declared.h"
#include "failure.h"
#include "pcm_source.h"

namespace {

using dcr_filter::Declared;

[[noreturn]] void fail(const char *what) {
  fprintf(stderr, "container reader: %s\n", what);
  abort();
}

bool same(const Declared &a, const Declared &b) {
  return a.kind == b.kind && a.count == b.count && a.dataAt == b.dataAt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t reads = 0;
  const dcr_filter::ReadAt read = [&](uint64_t at, void *buf, size_t n) -> size_t {
    ++reads;
    if (at >= size) return 0;
    const size_t got = std::min<uint64_t>(n, size - at);
    memcpy(buf, data + at, got);
    return got;
  };
  const Declared d = dcr_filter::declared_audio(read);
  if (reads > 2 * (size_t(1) << 16) + 4) fail("too many reads for one header");
  if (!same(d, dcr_filter::declared_audio(read))) fail("a different answer for the same bytes");
  const bool audio = d.kind == Declared::kBytes || d.kind == Declared::kFrames || d.kind == Declared::kUnknown;
  if (d.dataAt != 0 && !audio) fail("an audio offset without a declared length");

  // The chunks the output carries over: before the audio from the header, after it from the file
  // at once and from a stream's bytes past the audio (complete or cut short).
  const dcr_filter::Layout layout0 = dcr_filter::read_layout(read);
  if (layout0.family != dcr_filter::Layout::kNone && layout0.lengthKnown) {
    dcr_filter::Layout fromFile = layout0;
    dcr_filter::read_file_tail(fromFile, read, size);
    if (layout0.audioEnd <= size) {
      dcr_filter::Layout fromStream = layout0;
      const std::string after(reinterpret_cast<const char *>(data) + layout0.audioEnd, size_t(size - layout0.audioEnd));
      dcr_filter::read_tail(fromStream, after, size % 2 == 0);
      size_t inTail = 0;
      for (const std::string &c : fromStream.tail) inTail += c.size();
      // (The last chunk may come without its pad byte, which the reader puts in.)
      if (inTail > after.size() + 1) fail("more chunk bytes after the audio than there are");
    }
  }

  // libsndfile's pipe counts, from the first bytes.
  int64_t frames = 0;
  memcpy(&frames, data, std::min<size_t>(size, 8));
  (void)dcr_filter::is_unknown_length(frames, size > 8 ? data[8] : 0);

  if (d.dataAt == 0 || d.dataAt > size || size < 2) return 0;
  // The audio as the tool reads it from a stream: the bytes after the header, then the end.
  static const int kSubtypes[] = {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE};
  const uint8_t choice = data[size - 1], chunk = data[size - 2];
  dcr_filter::PcmLayout layout;
  const int subtype = kSubtypes[choice % 5];
  dcr_filter::pcm_layout_of(subtype, layout);
  layout.bigEndian = (choice & 0x80) != 0;
  int channels = 1 + (choice >> 3) % 8;
  // Or the stored form the format chunk itself describes (samples in the low bits of wider
  // containers among them), where it is one the tool reads.
  dcr_filter::PcmLayout parsed;
  std::string why;
  if (!layout0.form.empty() && dcr_filter::stored_form(layout0, parsed, why)) {
    if (parsed.bytes < 1 || parsed.bytes > 8 || (parsed.lowBits != 0 && (parsed.lowBits < 17 || parsed.lowBits > 24)))
      fail("a stored form outside what the reader decodes");
    if (layout0.channels >= 1 && layout0.channels <= 8 && (choice & 0x40) != 0) {
      layout = parsed;
      channels = layout0.channels;
    }
  } else if (!layout0.form.empty() && layout0.family != dcr_filter::Layout::kNone && why.empty()) {
    fail("a refusal without a reason");
  }
  const uint64_t frameBytes = uint64_t(layout.bytes) * uint64_t(channels);
  uint64_t limit = UINT64_MAX;
  if (d.kind == Declared::kBytes) limit = d.count;
  if (d.kind == Declared::kFrames) limit = d.count * frameBytes;
  static const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  dcr_filter::PcmSource source(devNull, false, 0, std::string(reinterpret_cast<const char *>(data) + d.dataAt, size - d.dataAt),
                               0, limit, channels, layout, "fuzz");
  const size_t per = 1 + chunk % 64;
  std::vector<int16_t> s16(per * size_t(channels));
  std::vector<int32_t> s32(s16.size());
  std::vector<double> f64(s16.size());
  uint64_t delivered = 0;
  for (;;) {
    size_t got;
    if (layout.isFloat) {
      got = source.read_double(f64.data(), per);
    } else if (layout.bytes == 2 && layout.lowBits == 0) {
      got = source.read_int16(s16.data(), per);
    } else {
      got = source.read_int32(s32.data(), per);
    }
    if (got > per) fail("more frames than asked for");
    if (got == 0) break;
    delivered += got;
  }
  const uint64_t available = std::min<uint64_t>(limit, size - d.dataAt);
  if (source.bytes_read() > available) fail("audio read past its end");
  if (delivered * frameBytes + source.partial_bytes() != source.bytes_read()) fail("bytes read but neither delivered nor reported");
  if (source.bytes_read() != available) fail("audio left unread before its end");
  return 0;
}
