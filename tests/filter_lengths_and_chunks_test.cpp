// SPDX-License-Identifier: Apache-2.0
// dcr-filter's containers: declared and placeholder lengths, streams of unknown length and
// past 4 GiB, the chunks carried over in their place and those named as not carried, PEAK,
// FLAC through a pipe.
#include "filter_tool.h"

using namespace filter_tool;

// Headers of streams whose writer did not know the length, and headers that are odd but whole:
// every frame is read, from a file and through a pipe.
TEST_F(Tool, StreamedLengthsAndOddHeadersAreReadToTheEnd) {
  const std::vector<int16_t> s16 = to16(test_signal(2, 48000, 2));
  const sf_count_t frames = sf_count_t(s16.size() / 2);
  std::string junk;
  for (int i = 0; i < 300; ++i) junk += std::string("junk") + std::string("\x21\0\0\0", 4) + std::string(34, 'j');
  std::string au;
  write_sound(path("stream.au"), SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 2));
  au = read_file(path("stream.au"));
  au.replace(8, 4, std::string(4, '\xFF'));  // AU's "size unknown"
  write_sound(path("stream.rf64"), SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 2));
  const std::string rf64 = read_file(path("stream.rf64"));
  ASSERT_EQ(rf64.substr(12, 4), "ds64");
  std::string rf64Unknown = rf64;
  rf64Unknown.replace(28, 8, std::string(8, '\xFF'));  // ds64's data size: unknown
  write_sound(path("stream.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 2));
  const std::string caf = read_file(path("stream.caf"));
  std::string cafUnknown = caf;
  ASSERT_NE(caf.find("data"), std::string::npos);
  cafUnknown.replace(caf.find("data") + 4, 8, std::string(8, '\xFF'));  // the data chunk's size: to the end
  struct Case {
    std::string name, bytes;
  };
  const Case cases[] = {
      {"ffffffff.wav", wav16(s16, 2, 48000, "", 0xFFFFFFFF)},
      {"7fffffff.wav", wav16(s16, 2, 48000, "", 0x7FFFFFFF)},
      {"chunks.wav", wav16(s16, 2, 48000, junk)},
      {"padded.wav", wav16(s16, 2, 48000, std::string("odd ") + std::string("\x03\0\0\0", 4) + "abc" + std::string(1, '\0'))},
      {"stream.au", au},
      {"whole.rf64", rf64},  // libsndfile reads RF64 and CAF whole only from a file
      {"unknown.rf64", rf64Unknown},
      {"whole.caf", caf},
      {"unknown.caf", cafUnknown},
  };
  for (const Case &c : cases) {
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.name + (viaPipe ? " through a pipe" : ""));
      const std::string in = path(c.name), out = path("out-" + c.name);
      write_file(in, c.bytes);
      Io io;
      io.inPipe = viaPipe ? &c.bytes : nullptr;
      const Result r = run_tool({"--quiet", viaPipe ? "-" : in, out}, io);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(frames_in(out), frames);
    }
  }
}

// Every chunk but the format's fields that follow the audio and the audio itself travels through
// byte for byte and in its place, before and after the audio, from a file and through a pipe:
// BWF's bext, iXML, LIST INFO and adtl, cue, JUNK, fact, smpl, inst and unknown chunks, odd sizes
// with their pad bytes; extensible channel masks and valid bits; RIFX, RF64, Wave64; AIFF and AIFC
// (FVER, COMT, MARK, NAME, AUTH, ANNO, (c), APPL, ID3). The audio is the library's, rounded to the
// bits the file keeps, and nothing is warned about.
TEST_F(Tool, EveryChunkIsCarriedOverInItsPlace) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 21), mono = test_signal(1, 48000, 22);
  const uint64_t frames = stereo.size() / 2;
  std::string bext = std::string("a description") + std::string(256 - 13, '\0') + "an originator" + std::string(32 - 13, '\0') +
                     std::string(32, 'r') + "2026-12-2501:02:03" + le(123456789, 8) + le(2, 2) + std::string(64 + 10 + 180, '\0') +
                     "coding history\r\n";
  const std::string info = chunk("LIST", "INFO" + chunk("INAM", "a title") + chunk("IART", "an artist\0"));
  const std::string cue = chunk("cue ", le(1, 4) + le(1, 4) + le(4800, 4) + "data" + le(0, 4) + le(0, 4) + le(4800, 4));
  const std::string adtl = chunk("LIST", "adtl" + chunk("labl", le(1, 4) + "first marker"));
  const std::string odd = chunk("odd ", "abc");
  const std::string ixml = chunk("iXML", "<BWFXML><PROJECT>p</PROJECT></BWFXML>");
  const std::string a16 = audio_bytes(stereo, 2, false);
  struct Case {
    std::string name, bytes;
    int bits;  // kept of each word
    int channels;
  };
  const Case cases[] = {
      {"bwf.wav",
       riff_file("RIFF",
                 chunk("JUNK", std::string(28, '\0')) + chunk("fmt ", fmt_body(1, 2, 16)) + chunk("bext", bext) + ixml +
                     chunk("fact", le(frames, 4)) + info + cue + odd,
                 a16, adtl + chunk("zzzz", "after the audio") + odd),
       16, 2},
      {"mono-fl.wav", riff_file("RIFF", chunk("fmt ", fmt_body(0xFFFE, 1, 24, 20, 0x1)) + chunk("smpl", std::string(36, '\1')),
                                audio_bytes(mono, 3, false), chunk("inst", "1234567")),
       20, 1},
      {"side.wav", riff_file("RIFF", chunk("fmt ", fmt_body(0xFFFE, 2, 24, 24, 0x600)), audio_bytes(stereo, 3, false), ""), 24, 2},
      {"big.rifx", riff_file("RIFX", chunk("fmt ", fmt_body(1, 2, 16, 0, 0, true), true) + chunk("LIST", "INFO", true),
                             audio_bytes(stereo, 2, true), chunk("zzzz", "x", true), true),
       16, 2},
      {"bwf.rf64", rf64_file(chunk("fmt ", fmt_body(1, 2, 16)) + chunk("bext", bext), a16, adtl, frames), 16, 2},
      {"chunks.w64", w64_file(w64_chunk("fmt ", fmt_body(1, 2, 16)) + w64_chunk("levl", "odd sized"), a16, w64_chunk("zzzz", "after")),
       16, 2},
      {"marked.aiff",
       aiff_file("AIFF",
                 chunk("COMM", comm_body(2, uint32_t(frames), 16), true) + chunk("COMT", be(1, 2) + be(0, 4) + be(0, 2) + be(3, 2) + "abc\0", true) +
                     chunk("MARK", be(1, 2) + be(1, 2) + be(4800, 4) + "\x05mark1", true) + chunk("NAME", "a name", true) +
                     chunk("AUTH", "an author", true) + chunk("ANNO", "a note", true) + chunk("(c) ", "2026", true) +
                     chunk("APPL", "dcrtsome data", true) + chunk("ID3 ", "ID3\x04\0\0\0\0\0\0", true) + chunk("zzzz", "odd", true),
                 audio_bytes(stereo, 2, true), chunk("INST", std::string(20, '\2'), true)),
       16, 2},
      {"sowt.aifc",
       aiff_file("AIFC",
                 chunk("FVER", be(0xA2805140, 4), true) + chunk("COMM", comm_body(1, uint32_t(mono.size()), 16, "sowt"), true) +
                     chunk("COMT", be(0, 2), true) + chunk("MARK", be(0, 2), true),
                 audio_bytes(mono, 2, false), ""),
       16, 1},
      {"in24.aifc",
       aiff_file("AIFC",
                 chunk("FVER", be(0xA2805140, 4), true) + chunk("COMM", comm_body(1, uint32_t(mono.size()), 24, "NONE"), true),
                 audio_bytes(mono, 3, true), chunk("COMT", be(0, 2), true)),
       24, 1},
  };
  for (const Case &c : cases) {
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.name + (viaPipe ? " through a pipe" : ""));
      const std::string in = path(c.name), out = path("out-" + c.name);
      write_file(in, c.bytes);
      ASSERT_GT(frames_in(in), 0) << "libsndfile reads the test's own file";
      Io io;
      io.inPipe = viaPipe ? &c.bytes : nullptr;
      const Result r = run_tool({viaPipe ? "-" : in, out}, io);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
      const std::string got = read_file(out);
      EXPECT_EQ(got.substr(0, 4), c.bytes.substr(0, 4));
      EXPECT_EQ(chunks_of(got), chunks_of(c.bytes));
      EXPECT_EQ(got.size(), c.bytes.size());
      // libsndfile reads Wave64's chunks after the audio as more of it: the test's frames only.
      std::vector<int32_t> want = filtered_words(in, c.bits), have = words_in(out);
      const size_t samples = size_t(frames) * size_t(c.channels);
      ASSERT_GE(want.size(), samples);
      ASSERT_GE(have.size(), samples);
      want.resize(samples);
      have.resize(samples);
      EXPECT_EQ(have, want);
    }
  }

  // A writer that left out the pad byte after odd-sized audio: the chunk after it is found all
  // the same, and the output has the pad byte.
  const std::string fmt24 = chunk("fmt ", fmt_body(1, 1, 24)), oddAudio = audio_bytes({mono.begin(), mono.begin() + 4801}, 3, false);
  const std::string padded = riff_file("RIFF", fmt24, oddAudio, chunk("LIST", "INFO" + chunk("INAM", "x"))), out = path("unpadded-out.wav");
  std::string unpadded = padded;
  unpadded.erase(12 + fmt24.size() + 8 + oddAudio.size(), 1);
  unpadded.replace(4, 4, le(unpadded.size() - 8, 4));
  write_file(path("unpadded.wav"), unpadded);
  const Result r = run_tool({"--quiet", path("unpadded.wav"), out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(chunks_of(read_file(out)), chunks_of(padded));
  EXPECT_EQ(read_file(out).size(), padded.size());
}

// What the output cannot carry is named on one warning line, and the run still succeeds: FLAC
// comments libsndfile has no string for, a chunk after the audio that the file cuts short, bytes
// after the audio that are no chunk, bytes past the container's end (but not zeros), an MD5 of
// the audio before filtering. The strings libsndfile carries arrive.
TEST_F(Tool, WhatCannotBeCarriedIsNamedOnOneWarningLine) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 23);
  const std::string fmt = chunk("fmt ", fmt_body(1, 2, 16)), a16 = audio_bytes(stereo, 2, false);
  const std::string cutChunk = riff_file("RIFF", fmt, a16, "zzzz" + le(100, 4) + "only some");
  const std::string stray = riff_file("RIFF", fmt, a16, "abc");
  const std::string md5 = riff_file("RIFF", fmt + chunk("MD5 ", std::string(16, '\x5A')), a16, "");
  const std::string flac = path("strings.flac");
  {
    SF_INFO info{};
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    info.channels = 2;
    info.samplerate = 48000;
    SNDFILE *f = sf_open(flac.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_set_string(f, SF_STR_TITLE, "a title");
    sf_set_string(f, SF_STR_ARTIST, "an artist");
    sf_set_string(f, SF_STR_DATE, "2026");
    sf_writef_int(f, stereo.data(), sf_count_t(stereo.size() / 2));
    sf_close(f);
  }
  struct Case {
    std::string name, bytes, warning;  // "": none
  };
  const Case cases[] = {
      {"cut-chunk.wav", cutChunk, "not carried over: the 'zzzz' chunk after the audio (cut: 9 of its 100 bytes are there)"},
      {"stray.wav", stray, "not carried over: 3 bytes after the audio that are not a chunk"},
      {"strings.flac", read_file(flac), ""},
      {"md5.wav", md5, "not carried over: the MD5 chunk (a checksum of the audio before filtering)"},
      {"past-end.wav", riff_file("RIFF", fmt, a16, "") + "TAG" + std::string(125, 'x'), "not carried over: 128 bytes after the container's end"},
      {"zeros-past-end.wav", riff_file("RIFF", fmt, a16, "") + std::string(4096, '\0'), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = path(c.name), out = path("out-" + c.name);
    write_file(in, c.bytes);
    const Result r = run_tool({"--quiet", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.warning.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err, "dcr-filter: " + in + ": warning: " + c.warning + "\n");
    }
    EXPECT_EQ(frames_in(out), sf_count_t(stereo.size() / 2));
    if (c.name != "strings.flac") {
      EXPECT_EQ(read_file(out).size(), riff_file("RIFF", fmt, a16, "").size());
    }
  }
  SF_INFO info{};
  SNDFILE *f = sf_open(path("out-strings.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(sf_get_string(f, SF_STR_TITLE), "a title");
  EXPECT_STREQ(sf_get_string(f, SF_STR_ARTIST), "an artist");
  EXPECT_STREQ(sf_get_string(f, SF_STR_DATE), "2026");
  sf_close(f);
}

// Files as another program writes them: a BWF from ffmpeg's -write_bext (time reference,
// originator, description) keeps its bext and LIST byte for byte; a FLAC from ffmpeg keeps
// the comments libsndfile carries and names the one it does not.
TEST_F(Tool, FfmpegsBroadcastWaveAndFlacKeepTheirMetadata) {
  if (system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string bwf = path("ffmpeg-bwf.wav"), flac = path("ffmpeg.flac");
  const std::string sine = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:d=0.5:r=48000 -af volume=0.5 ";
  ASSERT_EQ(system((sine + "-c:a pcm_s24le -write_bext 1 -metadata time_reference=123456789 -metadata originator=dcr "
                           "-metadata description='a take' -metadata title=t1 '" + bwf + "'").c_str()), 0);
  ASSERT_EQ(system((sine + "-c:a flac -metadata title='a title' -metadata artist='an artist' -metadata project=p '" + flac + "'").c_str()), 0);
  const std::string bwfBytes = read_file(bwf);
  ASSERT_NE(bwfBytes.find("bext"), std::string::npos);
  const Result r = run_tool({"--quiet", bwf, path("ffmpeg-bwf-out.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(chunks_of(read_file(path("ffmpeg-bwf-out.wav"))), chunks_of(bwfBytes));

  const Result f = run_tool({"--quiet", flac, path("ffmpeg-out.flac")});
  ASSERT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
  EXPECT_NE(f.err.find("warning: not carried over: the FLAC comment project"), std::string::npos) << f.err;
  SF_INFO info{};
  SNDFILE *o = sf_open(path("ffmpeg-out.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(sf_get_string(o, SF_STR_TITLE), "a title");
  EXPECT_STREQ(sf_get_string(o, SF_STR_ARTIST), "an artist");
  sf_close(o);
}

// A WAV whose writer did not know the length (data size 0xFFFFFFFF, a fact of 0), through a
// pipe: the output keeps the chunks, gets a JUNK at the front that would become RF64's ds64 past
// 4 GiB, and its sizes and fact count what was written.
TEST_F(Tool, AStreamOfUnknownLengthKeepsItsChunksAndGetsItsSizes) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 24);
  const uint64_t frames = stereo.size() / 2;
  const std::string junk = chunk("JUNK", std::string(28, '\0')), fmt = chunk("fmt ", fmt_body(1, 2, 16)),
                    list = chunk("LIST", "INFO" + chunk("INAM", "live"));
  // Without a JUNK of its own, and with one at the front as an RF64-ready recorder writes it,
  // which then serves (no second one).
  for (const bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    const std::string before = (ready ? junk : "") + fmt + chunk("fact", le(0, 4)) + list;
    const std::string bytes = "RIFF" + le(0xFFFFFFFF, 4) + "WAVE" + before + "data" + le(0xFFFFFFFF, 4) + audio_bytes(stereo, 2, false);
    Io io;
    io.inPipe = &bytes;
    const std::string out = path("unknown-out.wav");
    const Result r = run_tool({"--quiet", "-", out}, io);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string got = read_file(out);
    EXPECT_EQ(chunks_of(got), (std::vector<std::string>{junk, fmt, chunk("fact", le(frames, 4)), list, "data"}));
    EXPECT_EQ(got.substr(0, 8), "RIFF" + le(got.size() - 8, 4));
    EXPECT_EQ(got.substr(got.size() - frames * 4 - 8, 8), "data" + le(frames * 4, 4));
  }
}

// A complete WAV, with a chunk after its audio, on a pipe whose writer stays open: the tool ends
// where the container's own size says it ends, with that chunk, without waiting for the writer.
TEST_F(Tool, AStreamEndsAtItsContainersEndThoughTheWriterStaysOpen) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 25);
  const std::string after = chunk("LIST", "INFO" + chunk("ICMT", "after the audio"));
  const std::string bytes = riff_file("RIFF", chunk("fmt ", fmt_body(1, 2, 16)), audio_bytes(stereo, 2, false), after);
  const std::string out = path("open-writer.wav");
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const pid_t pid = spawn({"--quiet", "-", out}, p[0], -1, path("stderr.txt"));
  close(p[0]);
  std::thread feeder([&] { EXPECT_EQ(write(p[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); });
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  feeder.join();
  close(p[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << read_file(path("stderr.txt"));
  EXPECT_EQ(chunks_of(read_file(out)), chunks_of(bytes));
}

// libsndfile's float WAV and AIFF carry a PEAK chunk: the output's gives the peak of each channel
// as written, and the first frame where it is, in the container's byte order.
TEST_F(Tool, PeakChunksDescribeTheAudioWritten) {
  for (const int major : {SF_FORMAT_WAV, SF_FORMAT_AIFF}) {
    SCOPED_TRACE(major);
    const std::string in = path(major == SF_FORMAT_WAV ? "peak.wav" : "peak.aiff"), out = path("out-peak");
    std::vector<double> x(2 * 24000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.4 * sin(0.003 * double(i)) + (i % 2 ? -0.2 : 0.3);
    SF_INFO info{};
    info.format = major | SF_FORMAT_FLOAT;
    info.channels = 2;
    info.samplerate = 48000;
    SNDFILE *f = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_double(f, x.data(), 24000);
    sf_close(f);
    const std::string before = read_file(in);
    ASSERT_NE(before.find("PEAK"), std::string::npos);
    const Result r = run_tool({"--quiet", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<float> y(x.size());
    f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sf_readf_float(f, y.data(), 24000), 24000);
    sf_close(f);
    std::string want;
    for (size_t c = 0; c < 2; ++c) {
      float peak = 0;
      uint32_t at = 0;
      for (size_t i = c; i < y.size(); i += 2) {
        if (fabsf(y[i]) > peak) {
          peak = fabsf(y[i]);
          at = uint32_t(i / 2);
        }
      }
      uint32_t bits;
      memcpy(&bits, &peak, 4);
      want += major == SF_FORMAT_WAV ? le(bits, 4) + le(at, 4) : be(bits, 4) + be(at, 4);
    }
    const std::string got = read_file(out);
    const size_t peakAt = got.find("PEAK");
    ASSERT_NE(peakAt, std::string::npos);
    EXPECT_EQ(peakAt, before.find("PEAK"));
    EXPECT_EQ(got.substr(peakAt + 16, 16), want);
    EXPECT_EQ(got.substr(peakAt, 16), before.substr(peakAt, 16));  // id, size, version, time stamp as they were
  }
}

// A stream longer than any 32-bit size field, and every placeholder a writer that could not seek
// leaves in the header, is read to its end and written whole (the output turns RF64 past 4 GiB):
// long_stream writes the header and 4.4e9 bytes into a pipe, and the output, through another,
// is checked sample by sample against the library. The file case is a sparse file of zeros.
// 10-20 s for both on a shared 15-core machine: the output streams into its pipe as it is made.
TEST_F(Tool, LongStreamsAreReadToTheirEnd) {
  if (kSanitized) GTEST_SKIP() << "4.4e9 bytes take minutes under a sanitizer; the short cases below cover the reading";
  const uint64_t bytes = 4400000000;
  int toTool = -1;
  const pid_t gen = spawn_into_pipe({DCR_LONG_STREAM_PATH, "wav", "0xFFFFFFFF", std::to_string(bytes)}, toTool);
  int fromTool[2];
  ASSERT_EQ(pipe2(fromTool, O_CLOEXEC), 0);
  fcntl(fromTool[0], F_SETPIPE_SZ, 1 << 20);
  const pid_t tool = spawn({"--quiet", "-", "-"}, toTool, fromTool[1], path("long-stderr.txt"));
  close(toTool);
  close(fromTool[1]);

  // The library on the same pattern in the same 10 ms blocks.
  alignas(8) unsigned char instance[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(instance, 2, long_stream::kRate, 0);
  const size_t block = 480 * 2;
  std::vector<int16_t> in(block), want(block), got;
  uint64_t frame = 0, wrong = 0;
  size_t wantAt = block;  // samples of `want` already compared
  auto next_block = [&] {
    for (size_t i = 0; i < block; ++i) in[i] = long_stream::sample(uint32_t((frame + i / 2) % long_stream::kPeriodFrames), int(i % 2));
    uint32_t n = uint32_t(block * 2), room = n;
    DCR_Process(h, in.data(), &n, want.data(), &room);
    frame += block / 2;
    wantAt = 0;
  };
  std::vector<unsigned char> carry;  // a sample split between reads
  uint64_t declared = 0;
  const uint64_t seen = read_wav_stream(fromTool[0], declared, [&](const unsigned char *p, size_t n) {
    size_t i = 0;
    if (!carry.empty()) {
      carry.push_back(p[i++]);
      int16_t s;
      memcpy(&s, carry.data(), 2);
      if (wantAt == block) next_block();
      wrong += s != want[wantAt++];
      carry.clear();
    }
    for (; i + 2 <= n; i += 2) {
      int16_t s;
      memcpy(&s, p + i, 2);
      if (wantAt == block) next_block();
      wrong += s != want[wantAt++];
    }
    if (i < n) carry.push_back(p[i]);
  });
  close(fromTool[0]);
  EXPECT_EQ(wait_status(tool), 0) << read_file(path("long-stderr.txt"));
  EXPECT_EQ(wait_status(gen), 0);
  EXPECT_EQ(seen, bytes);
  EXPECT_EQ(declared, 0x7FFFF000u);  // a stream of unknown length goes out with the placeholder
  EXPECT_EQ(wrong, 0u);

  // A file whose data size is 0xFFFFFFFF, holding 4.4e9 bytes (of zeros, in a sparse file).
  const std::string sparse = path("sparse.wav");
  write_file(sparse, wav16({}, 2, 48000, "", 0xFFFFFFFF));
  ASSERT_EQ(truncate(sparse.c_str(), off_t(44 + bytes)), 0);
  // Its output goes to the null device (the stream above has shown what the output holds).
  const Result r = run_tool({sparse, "/dev/null"});
  unlink(sparse.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(": 1100000000 frames, "), std::string::npos) << r.err;
}

// The sizes a writer leaves when it cannot seek back (sox's own among them), and a size of 0 that
// was never filled in, mean "to the end", from a file and through a pipe; a true size ends the
// audio there (the bytes after it are not audio, and a pipe that stays open is not waited for),
// and a partial frame at its end is reported.
TEST_F(Tool, PlaceholderSizesAreReadToTheEndAndTrueSizesToThemselves) {
  struct Case {
    std::string kind, field;
    uint64_t bytes, frames;
    std::string note;
  };
  const Case cases[] = {
      {"wav", "0xFFFFFFFF", 1000000, 250000, ""},
      {"wav", "0x7FFFFFFF", 1000000, 250000, ""},
      {"wav", "0x7FFFF000", 1000000, 250000, ""},   // sox on a pipe
      {"wav", "0", 1000000, 250000, ""},            // a recorder that lost power
      {"aiff", "0x7F000000", 1000000, 250000, ""},  // sox on a pipe
      {"aiff", "0xFFFFFFFF", 1000000, 250000, ""},
      {"aiff", "0", 1000000, 250000, ""},
      {"wav", "800000", 1000000, 200000, ""},       // what follows the declared audio is not audio
      {"aiff", "800000", 1000000, 200000, ""},
      {"wav", "800003", 1000000, 200000, "3 trailing bytes (a partial frame) dropped"},
  };
  for (const Case &c : cases) {
    for (const bool viaPipe : {false, true}) {
      SCOPED_TRACE(c.kind + " " + c.field + (viaPipe ? " through a pipe" : ""));
      const std::string in = path("placeholder." + c.kind), out = path("placeholder-out." + c.kind);
      const std::string gen = "\"$GEN\" " + c.kind + " " + c.field + " " + std::to_string(c.bytes);
      const Result r = viaPipe ? run_shell(gen + " | \"$TOOL\" - " + out)
                               : run_shell(gen + " > " + in + " && \"$TOOL\" " + in + " " + out);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(frames_in(out), sf_count_t(c.frames));
      EXPECT_NE(r.err.find(": " + std::to_string(c.frames) + " frames, "), std::string::npos) << r.err;
      if (!c.note.empty()) {
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
      }
    }
  }

  // A data size of 0 that the RIFF size shows to be true (a chunk follows): no audio.
  std::string empty = wav16({}, 2, 48000) + "LIST" + std::string("\x04\0\0\0", 4) + "INFO";
  empty.replace(4, 4, std::string("\x30\0\0\0", 4));
  write_file(path("empty-with-list.wav"), empty);
  const Result e = run_tool({path("empty-with-list.wav"), path("empty-out.wav")});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(frames_in(path("empty-out.wav")), 0);

  // sox's own streams: WAV (WAVE_FORMAT_EXTENSIBLE, 32-bit) and AIFF, 1 s each.
  for (const std::string type : {"wav", "aiff"}) {
    SCOPED_TRACE("sox " + type);
    const std::string out = path("sox-out." + type);
    const Result r = run_shell("sox -n -t " + type + " - synth 1 sine 440 2>/dev/null | \"$TOOL\" --quiet - " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(frames_in(out), 48000);
  }

  // A complete WAV through a pipe whose writer stays open: finished at its declared end.
  const std::string whole = wav16(to16(test_signal(2, 48000, 4)), 2, 48000) + "LIST" + std::string(4, '\0');
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const std::string out = path("held-open.wav");
  const pid_t pid = spawn({"--quiet", "-", out}, p[0], -1, path("stderr.txt"));
  close(p[0]);
  ASSERT_EQ(write(p[1], whole.data(), whole.size()), ssize_t(whole.size()));
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  const bool ended = WIFEXITED(status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(p[1]);
  ASSERT_TRUE(ended) << "still waiting for the writer after 10 s";
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(path("stderr.txt"));
  EXPECT_EQ(frames_in(out), 24000);
}

// FLAC through a pipe (its decoder reads the stream itself, so the tool reads it from a copy),
// also with the unknown length sox leaves in its header.
TEST_F(Tool, FlacThroughAPipeIsReadWhole) {
  const std::string in = path("in.flac"), want = path("want.flac"), out = path("out.flac");
  write_sound(in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 13));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  const std::string bytes = read_file(in);
  Io io;
  io.inPipe = &bytes;
  const Result r = run_tool({"--quiet", "-", out}, io);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out), read_file(want));
  const Result s = run_shell("sox -n -t flac - synth 1 sine 440 2>/dev/null | \"$TOOL\" --quiet - " + out);
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(frames_in(out), 48000);
}

// An AIFF whose sound data starts an odd number of bytes into its SSND chunk: the chunk is then of
// odd size, and the chunk after it starts past its pad byte, in the output as in the input.
TEST_F(Tool, AChunkAfterAnOddSizedSoundChunkStartsPastItsPadByte) {
  std::string audio;
  for (int i = 0; i < 4800; ++i) audio += be(uint16_t(3000 + (i * 37) % 2000), 2);
  const std::string comm = chunk("COMM", be(1, 2) + be(4800, 4) + be(16, 2) + std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10), true);
  for (const uint32_t offset : {1u, 2u, 3u}) {
    SCOPED_TRACE(offset);
    const std::string ssnd = chunk("SSND", be(offset, 4) + be(0, 4) + std::string(offset, '\0') + audio, true);
    const std::string anno = chunk("ANNO", "abcd", true);
    const std::string body = "AIFF" + comm + ssnd + anno;
    write_file(path("odd-ssnd.aiff"), "FORM" + be(body.size(), 4) + body);
    const Result r = run_tool({"--quiet", path("odd-ssnd.aiff"), path("odd-ssnd-out.aiff")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = read_file(path("odd-ssnd-out.aiff"));
    const size_t at = out.find("SSND");
    ASSERT_NE(at, std::string::npos);
    const uint64_t size = uint64_t(uint8_t(out[at + 4])) << 24 | uint64_t(uint8_t(out[at + 5])) << 16 |
                          uint64_t(uint8_t(out[at + 6])) << 8 | uint64_t(uint8_t(out[at + 7]));
    EXPECT_EQ(size, 8 + offset + audio.size());
    EXPECT_EQ(out.substr(at + 8 + size + (size & 1)), anno);
  }
}
