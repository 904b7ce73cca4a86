// SPDX-License-Identifier: Apache-2.0
// dcr-filter's one parse of a container on its own: the format it hands on (every field of the
// format chunk, and how many bits the samples hold, which the writer rounds its output to), how
// its samples are stored, and the audio's declared length, for the headers capture tools write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunks.h"
#include "container_bytes.h"
#include "pcm_source.h"

using namespace dcr_filter;

namespace {

using container_bytes::be;
using container_bytes::chunk;
using container_bytes::le;

std::string fmt(int tag, int channels, int bits, int blockAlign, int validBits = 0) {
  std::string b = le(uint64_t(tag), 2) + le(uint64_t(channels), 2) + le(44100, 4) + le(44100u * uint32_t(blockAlign), 4) +
                  le(uint64_t(blockAlign), 2) + le(uint64_t(bits), 2);
  if (tag == 0xFFFE)
    b += le(22, 2) + le(uint64_t(validBits), 2) + le(3, 4) + le(1, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return chunk("fmt ", b);
}
std::string riff(const std::string &chunks) { return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks; }
std::string aifc(const std::string &type, int bits, uint32_t frames, uint32_t ssndBytes, int channels = 2) {
  const std::string comm = chunk("COMM", be(uint64_t(channels), 2) + be(frames, 4) + be(uint64_t(bits), 2) +
                                             std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10) + type + std::string("\0\0", 2), true);
  const std::string ssnd = "SSND" + be(ssndBytes, 4) + be(0, 8) + std::string(64, '\0');
  return "FORM" + be(4 + comm.size() + ssnd.size(), 4) + "AIFC" + comm + ssnd;
}

Layout parse(const std::string &bytes) {
  return read_layout([&](uint64_t at, void *buf, size_t n) -> size_t {
    if (at >= bytes.size()) return 0;
    const size_t got = std::min<size_t>(n, bytes.size() - size_t(at));
    memcpy(buf, bytes.data() + at, got);
    return got;
  });
}

}  // namespace

// What the format hands on, and how the samples are stored, for the layouts writers use.
TEST(ContainerFormat, TheFormatChunkDecidesHowSamplesAreStoredAndHowManyBitsTheyHold) {
  const std::string data = chunk("data", std::string(48, '\0'));
  struct Case {
    const char *name;
    std::string bytes;
    int blockAlign, bits, validBits;  // as handed on
    int storedBytes, lowBits;
    bool isFloat, bigEndian;
  } const cases[] = {
      {"16-bit", riff(fmt(1, 2, 16, 4) + data), 4, 16, 0, 2, 0, false, false},
      {"S24_LE", riff(fmt(1, 2, 24, 8) + data), 8, 24, 24, 4, 24, false, false},
      {"S24_3LE", riff(fmt(1, 2, 24, 6) + data), 6, 24, 0, 3, 0, false, false},
      {"S20_LE", riff(fmt(1, 1, 20, 4) + data), 4, 20, 20, 4, 20, false, false},
      {"20 in 3", riff(fmt(1, 1, 20, 3) + data), 3, 20, 20, 3, 0, false, false},
      {"12 of 16", riff(fmt(0xFFFE, 1, 16, 2, 12) + data), 2, 16, 12, 2, 0, false, false},
      {"24 of 32", riff(fmt(0xFFFE, 2, 32, 8, 24) + data), 8, 32, 24, 4, 0, false, false},
      {"float", riff(fmt(3, 2, 32, 8) + data), 8, 32, 0, 4, 0, true, false},
      {"sowt", aifc("sowt", 16, 16, 8 + 64), 4, 16, 0, 2, 0, false, false},
      {"42n1", aifc("42n1", 24, 10, 8 + 60), 6, 24, 0, 3, 0, false, false},
      {"in24", aifc("in24", 24, 10, 8 + 60), 6, 24, 0, 3, 0, false, true},
      {"fl32", aifc("fl32", 32, 8, 8 + 64), 8, 32, 0, 4, 0, true, true},
      {"AIFF 20", aifc("NONE", 20, 10, 8 + 60), 6, 20, 20, 3, 0, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Layout l = parse(c.bytes);
    ASSERT_NE(l.family, Layout::kNone) << l.refusal;
    EXPECT_EQ(l.blockAlign, c.blockAlign);
    EXPECT_EQ(l.bits, c.bits);
    EXPECT_EQ(l.validBits, c.validBits);
    EXPECT_EQ(l.rate, 44100);
    PcmLayout form;
    std::string why;
    ASSERT_TRUE(stored_form(l, form, why)) << why;
    EXPECT_EQ(form.bytes, c.storedBytes);
    EXPECT_EQ(form.lowBits, c.lowBits);
    EXPECT_EQ(form.isFloat, c.isFloat);
    EXPECT_EQ(form.bigEndian, c.bigEndian);
  }
}

// The audio's declared length from the same parse, the chunks' order and sizes as writers leave
// them.
TEST(ContainerFormat, TheDeclaredLengthComesFromTheSameParse) {
  const std::string f16 = fmt(1, 2, 16, 4), audio(400, '\x01');
  std::string noSize = riff(f16 + chunk("data", audio));
  noSize.replace(noSize.find("data") + 4, 4, le(0, 4));
  noSize.replace(4, 4, le(0, 4));
  // RF64's sizes in its ds64 chunk (RIFF size, data size, frames, table length), the 32-bit ones
  // all ones; a ds64 body of BODY bytes, the table's fields past it not there.
  // An AIFC whose sound data starts OFFSET bytes into its SSND chunk (a number the tool holds the
  // bytes of, so one it bounds).
  auto aiff_offset = [](uint32_t offset) {
    std::string bytes = aifc("NONE", 16, 16, 8 + offset + 64);
    bytes.replace(bytes.find("SSND") + 8, 4, be(offset, 4));
    bytes.insert(bytes.find("SSND") + 16, std::string(offset, '\0'));
    bytes.replace(4, 4, be(bytes.size() - 8, 4));
    return bytes;
  };
  auto rf64 = [&](size_t body) {
    const std::string ds64 = (le(4 + 36 + 24 + 8 + 400, 8) + le(400, 8) + le(100, 8) + le(0, 4)).substr(0, body);
    return "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + chunk("ds64", ds64) + f16 + "data" + le(0xFFFFFFFF, 4) + audio;
  };
  struct Case {
    const char *name;
    std::string bytes;
    Declared::Kind kind;
    uint64_t count, dataAt;
  } const cases[] = {
      {"plain", riff(f16 + chunk("data", audio)), Declared::kBytes, 400, 44},
      {"fmt after data", riff(chunk("data", audio) + f16), Declared::kBytes, 400, 20},
      {"never filled", noSize, Declared::kUnknown, 0, 44},
      {"sox 24-bit stereo", aifc("NONE", 24, 0x152AAAAA, 0x7F000004), Declared::kUnknown, 0, 60},
      {"sox 24-bit mono", aifc("NONE", 24, 0x2A555555, 0x7F000007, 1), Declared::kUnknown, 0, 60},
      {"sox 16-bit mono", aifc("NONE", 16, 0x3F800000, 0x7F000008, 1), Declared::kUnknown, 0, 60},
      {"AIFF frames", aifc("NONE", 16, 16, 8 + 64), Declared::kFrames, 16, 60},
      {"cut header", riff(f16).substr(0, 30), Declared::kHeaderCut, 0, 0},
      {"RF64", rf64(28), Declared::kBytes, 400, 80},
      {"RF64 with a ds64 too short for its sizes", rf64(16), Declared::kHeaderCut, 0, 0},
      {"AIFF, 64 KiB before the audio", aiff_offset(65536), Declared::kFrames, 16, 60 + 65536},
      {"AIFF, more than 64 KiB before the audio", aiff_offset(65537), Declared::kHeaderCut, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Layout l = parse(c.bytes);
    EXPECT_EQ(l.declared.kind, c.kind);
    EXPECT_EQ(l.declared.count, c.count);
    EXPECT_EQ(l.declared.dataAt, c.dataAt);
    EXPECT_EQ(l.lengthKnown, c.kind == Declared::kBytes || c.kind == Declared::kFrames);
  }
  // The format chunk after audio of unknown length cannot be reached: refused in words.
  std::string unknownFirst = riff(chunk("data", audio) + f16);
  unknownFirst.replace(16, 4, le(0xFFFFFFFF, 4));
  EXPECT_EQ(parse(unknownFirst).refusal, "the format chunk comes after audio of unknown length");
}

// FLAC's Vorbis comments: each one's length is a number in the stream, so a comment is taken only
// where its bytes lie inside the block; the first that runs past the block's end ends the list.
TEST(ContainerFormat, FlacCommentsAreTakenOnlyWhereTheirLengthFitsTheBlock) {
  auto comment = [](const std::string &text, uint64_t claimed) { return le(claimed, 4) + text; };
  auto stream = [](const std::string &comments, int count) {
    const std::string body = le(0, 4) + le(uint64_t(count), 4) + comments;  // no vendor string
    return "fLaC" + std::string(1, '\x84') + be(body.size(), 3) + body;    // the last block, type 4
  };
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::string> comments;
  } const cases[] = {
      {"both fit", stream(comment("A=1", 3) + comment("B=2", 3), 2), {"A=1", "B=2"}},
      {"the last runs 2 bytes past the block", stream(comment("A=1", 3) + comment("B=2", 5), 2), {"A=1"}},
      {"the first runs past the block", stream(comment("A=1", 4), 1), {}},
      {"a count larger than the comments", stream(comment("A=1", 3), 9), {"A=1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.bytes).comments, c.comments);
  }
}

// An AIFF's sample rate is an 80-bit extended number: taken where it is a positive number of
// hertz up to 2^32, 0 (which the tool refuses) where it is negative, below 1 Hz or beyond.
TEST(ContainerFormat, AnAiffRateIsTakenOnlyWherePositiveAndInRange) {
  struct Case {
    const char *name;
    std::string extended;
    double rate;
  } const cases[] = {
      {"48000 Hz", std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10), 48000},
      {"-48000 Hz", std::string("\xC0\x0E\xBB\x80\0\0\0\0\0\0", 10), 0},
      {"1 Hz", std::string("\x3F\xFF\x80\0\0\0\0\0\0\0", 10), 1},
      {"0.5 Hz", std::string("\x3F\xFE\x80\0\0\0\0\0\0\0", 10), 0},
      {"2^31 Hz", std::string("\x40\x1E\x80\0\0\0\0\0\0\0", 10), 2147483648.0},
      {"2^32 Hz", std::string("\x40\x1F\x80\0\0\0\0\0\0\0", 10), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = aifc("NONE", 16, 16, 8 + 64);
    bytes.replace(bytes.find("COMM") + 16, 10, c.extended);
    EXPECT_EQ(parse(bytes).rate, c.rate);
  }
}
