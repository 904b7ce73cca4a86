// SPDX-License-Identifier: Apache-2.0
// dcr-filter's container parts on their own: the size fields of an output past 4 GiB (RF64 from a
// WAV's reserved JUNK, Wave64's 64-bit sizes, refusals where 32 bits are all a container has),
// the stream's chunks after the audio taken aside as they pass, and those chunks' parsing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chunks.h"
#include "container_bytes.h"
#include "failure.h"
#include "sound_out.h"
#include "wide_sum.h"

using namespace dcr_filter;

namespace {

using container_bytes::le;

Layout layout(Layout::Family f, const std::string &form) {
  Layout l;
  l.family = f;
  l.form = form;
  l.bigEndian = form == "RIFX" || f == Layout::kAiff;
  if (f == Layout::kAiff) l.dataPrefix = std::string(8, '\0');
  return l;
}

using Fields = std::vector<std::pair<uint64_t, std::string>>;

}  // namespace

TEST(ClosingSizes, PastFourGigabytesAWavBecomesRf64AndWave64GrowsWhereOthersRefuse) {
  const uint64_t big = 5000000000, frames = big / 4;
  // A WAV of unknown length, with its JUNK at 12 and its data at 80.
  Written w{80, big, frames, 80 + big + 20, 12, false};
  EXPECT_EQ(closing_sizes(layout(Layout::kRiff, "RIFF"), w, "out"),
            (Fields{{0, "RF64" + le(0xFFFFFFFF, 4)},
                    {12, "ds64" + le(28, 4) + le(w.total - 8, 8) + le(big, 8) + le(frames, 8) + le(0, 4)},
                    {76, le(0xFFFFFFFF, 4)}}));
  // The same under 4 GiB stays a WAV, its JUNK untouched; so does one 1 byte short of the
  // largest 32-bit size (0xFFFFFFFF itself means "unknown").
  Written small{80, 1000, 250, 1100, 12, false};
  EXPECT_EQ(closing_sizes(layout(Layout::kRiff, "RIFF"), small, "out"), (Fields{{4, le(1092, 4)}, {76, le(1000, 4)}}));
  Written edge{80, 0xFFFFFFFEu - 80, 1, uint64_t(0xFFFFFFFEu) + 7, 12, false};
  EXPECT_EQ(closing_sizes(layout(Layout::kRiff, "RIFF"), edge, "out")[0].second, le(0xFFFFFFFEu - 1, 4));
  edge.total += 2;  // a RIFF size of 0xFFFFFFFF
  EXPECT_EQ(closing_sizes(layout(Layout::kRiff, "RIFF"), edge, "out")[0].second, "RF64" + le(0xFFFFFFFF, 4));
  // RF64 and BW64 stay what they are, whatever their size.
  Written rf64 = small;
  rf64.rf64 = true;
  EXPECT_EQ(closing_sizes(layout(Layout::kRiff, "BW64"), rf64, "out")[0].second, "BW64" + le(0xFFFFFFFF, 4));
  // Wave64: 64-bit sizes that count the chunk headers.
  Written w64{120, big, frames, 120 + big, -1, false};
  EXPECT_EQ(closing_sizes(layout(Layout::kWave64, "W64"), w64, "out"), (Fields{{16, le(w64.total, 8)}, {112, le(big + 24, 8)}}));
  // No room for a ds64 (RIFX has no RF64 form; a WAV of known length had no reason for one) and
  // AIFF: an error naming OUT, never a size that wraps.
  for (const auto &c : {std::make_pair(layout(Layout::kRiff, "RIFX"), std::string("RIFX")),
                        std::make_pair(layout(Layout::kRiff, "RIFF"), std::string("RIFF")),
                        std::make_pair(layout(Layout::kAiff, "AIFF"), std::string("AIFF"))}) {
    Written none = w;
    none.reserveAt = -1;
    try {
      closing_sizes(c.first, none, "out.x");
      ADD_FAILURE() << c.second;
    } catch (const Failure &f) {
      EXPECT_EQ(std::string(f.what()), "out.x: the output passes 4 GiB, more than " + c.second + " holds");
    }
  }
}

// The pump hands the stream over in pieces of any size: the bytes before `from` go on, those
// from `from` to `to` are kept, and nothing past `to` is wanted.
TEST(Trailer, KeepsTheBytesAfterTheAudioFromPiecesOfAnySize) {
  const std::string stream = std::string(1000, 'a') + "TAILBYTES" + "past the end";
  for (const size_t piece : {1, 7, 1000, 1009, 5000}) {
    SCOPED_TRACE(piece);
    Trailer t;
    t.expect(1000, 1009);
    std::string passed;
    uint64_t at = 0;
    while (!t.done_at(at) && at < stream.size()) {
      const size_t n = std::min(t.want(at, piece), stream.size() - size_t(at));
      passed.append(stream, size_t(at), t.pass(at, stream.data() + at, n));
      at += n;
    }
    EXPECT_EQ(at, 1009u);  // no read waits for bytes past the container's end
    t.finish(true);
    bool complete = false;
    EXPECT_EQ(t.take(complete), "TAILBYTES");
    EXPECT_TRUE(complete);
    EXPECT_EQ(passed, std::string(1000, 'a'));
  }
  Trailer none;  // audio to the end of the stream: everything goes on, nothing is waited for
  EXPECT_EQ(none.pass(5, "abc", 3), 3u);
  bool complete = false;
  EXPECT_EQ(none.take(complete), "");
  EXPECT_TRUE(complete);
}

TEST(ReadTail, ChunksAfterTheAudioWithAndWithoutTheirPadBytes) {
  Layout l = layout(Layout::kRiff, "RIFF");
  l.set_audio_bytes(3);
  const std::string list = "LIST" + le(5, 4) + "INFOx" + std::string(1, '\0');
  struct Case {
    std::string bytes;
    std::vector<std::string> tail, lost;
  };
  const Case cases[] = {
      {std::string(1, '\0') + list, {list}, {}},
      {list, {list}, {}},                                // no pad byte after the odd audio
      {std::string(1, '\0') + list.substr(0, 13), {list}, {}},  // the last chunk's pad byte missing
      {std::string(1, '\0') + "LIST" + le(50, 4) + "INFO", {}, {"the 'LIST' chunk after the audio (cut: 4 of its 50 bytes are there)"}},
      {std::string(1, '\0') + list + "ab", {list}, {"2 bytes after the audio that are not a chunk"}},
  };
  for (const Case &c : cases) {
    Layout t = l;
    read_tail(t, c.bytes, true);
    EXPECT_EQ(t.tail, c.tail);
    EXPECT_EQ(t.lost, c.lost);
  }
}

#if defined(__SIZEOF_INT128__)
// The 32-bit targets' wide sums against the compiler's 128-bit integers, on sums that carry across
// the low word, sit just below and above a double's rounding points and reach 2^127.
TEST(WideSums, AddAndRoundAsTheCompilersIntegersDo) {
  using S = dcr_filter::Wide128<true>;
  using U = dcr_filter::Wide128<false>;
  const int64_t signedTerms[] = {0, 1, -1, INT64_MAX, INT64_MIN, 0x20000000000001, -0x20000000000001,
                                 0x7FFFFFFFFFFFFC00, -0x400, 3, int64_t(0xC000000000000001)};
  for (int64_t a : signedTerms) {
    for (int64_t b : signedTerms) {
      S s = a;
      __int128 r = a;
      for (int k = 0; k < 70; ++k) {  // doubling through every width up to the top bits
        s += s + S(b);
        r = __int128((unsigned __int128)r + (unsigned __int128)r + (unsigned __int128)(__int128)b);
        EXPECT_EQ(double(s), double(r)) << a << " " << b << " " << k;
        EXPECT_EQ(int64_t(s), int64_t(r));
      }
    }
  }
  const uint64_t unsignedTerms[] = {0, 1, UINT64_MAX, 0x20000000000001, 0xFFFFFFFFFFFFF400, 0x8000000000000400, 0x401};
  for (uint64_t a : unsignedTerms) {
    for (uint64_t b : unsignedTerms) {
      U u = a;
      unsigned __int128 r = a;
      for (int k = 0; k < 70; ++k) {
        u += u + U(b);
        r += r + b;
        EXPECT_EQ(double(u), double(r)) << a << " " << b << " " << k;
        EXPECT_EQ(uint64_t(u), uint64_t(r));
      }
    }
  }
}
#endif
