// SPDX-License-Identifier: Apache-2.0
#include "declared.h"

#include <string.h>

#include "chunks.h"

namespace dcr_filter {
namespace {

Declared bytes(uint64_t n) { return {Declared::kBytes, n}; }
Declared unknown() { return {Declared::kUnknown, 0}; }
Declared cut() { return {Declared::kHeaderCut, 0}; }

Declared with_data_at(Declared d, uint64_t dataAt) {
  d.dataAt = dataAt;
  return d;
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
  if (got < 12) return is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64") || is(0, "BW64") || is(0, "FORM") || is(0, "riff") || is(0, "caff") ? cut() : Declared{};
  // WAV, Wave64, AIFF and CAF: from the one parse of the container that also gives its format
  // and chunks (chunks.h).
  const Layout l = read_layout(read);
  return l.form.empty() ? Declared{} : l.declared;
}

bool is_unknown_length(int64_t frames, uint64_t frameBytes) {
  if (frames < 0 || frameBytes == 0) return true;
  const uint64_t f = uint64_t(frames);
  if (f >= (uint64_t(1) << 60) / frameBytes) return true;  // libsndfile's own "no size known"
  return f == 0xFFFFFFFFu / frameBytes || f == 0x7FFFFFFFu / frameBytes;
}

}  // namespace dcr_filter
