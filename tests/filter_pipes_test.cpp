// SPDX-License-Identifier: Apache-2.0
// dcr-filter in live pipelines: a container written into a pipe streams (its header first, then
// the audio as it is filtered) with nothing kept in TMPDIR, and what comes out of the pipe is read
// by dcr-filter, sox and ffmpeg as the same audio as the output of a run into a file.
#include "filter_tool.h"

using namespace filter_tool;

namespace {

// The tool's fixture: a directory of its own for each suite.
using FilterPipes = Tool;

// Waits up to `ms` for `fd` to be readable and reads what is there (empty: nothing came).
std::string read_some(int fd, int ms) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return "";
  char buf[1 << 16];
  const ssize_t n = read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : "";
}

std::vector<std::string> entries(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return {"(cannot open " + dir + ")"};
  while (const dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  return names;
}

// The audio of `file` as sox or ffmpeg decodes it into 32-bit words, or why it could not.
std::string decoded(const std::string &program, const std::string &file) {
  const std::string command = program == "sox" ? "sox -V1 '" + file + "' -t raw -e signed -b 32 -"
                                               : "ffmpeg -v error -nostdin -i '" + file + "' -f s32le -";
  const Result r = run_shell(command + " > '" + file + ".raw'");
  if (r.status != 0) return "(" + program + " failed: " + r.err + ")";
  return read_file(file + ".raw");
}

}  // namespace

// A slow producer on standard input and a pipe on standard output: the header and the first
// filtered block come out once the producer has written two, TMPDIR stays empty, and the whole
// output is the audio of a run into a file; the sizes are the ones the input declares, or sox's
// placeholder where it declares none.
TEST_F(FilterPipes, OutputStreamsBeforeTheInputEnds) {
  const std::vector<int16_t> s = to16(test_signal(2, 48000, 51));  // 1 s
  std::vector<int16_t> audio;
  for (int i = 0; i < 4; ++i) audio.insert(audio.end(), s.begin(), s.end());
  const std::string tmp = path("pipes-tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "declared length" : "unknown length");
    const std::string in = wav16(audio, 2, 48000, "", known ? int64_t(-1) : int64_t(0xFFFFFFFF));
    write_file(path("slow-in.wav"), in);
    ASSERT_EQ(run_tool({"--quiet", path("slow-in.wav"), path("slow-want.wav")}).status, 0);
    const std::string want = read_file(path("slow-want.wav"));

    int toTool[2], fromTool[2];
    ASSERT_EQ(pipe2(toTool, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromTool, O_CLOEXEC), 0);
    setenv("TMPDIR", tmp.c_str(), 1);
    const pid_t pid = spawn({"--quiet", "-", "-"}, toTool[0], fromTool[1], path("slow-err.txt"));
    unsetenv("TMPDIR");
    close(toTool[0]);
    close(fromTool[1]);
    // The header and two 10 ms blocks of the 4 s: the header and the first block come out (the
    // output's header has a JUNK where the length is not known).
    const size_t early = 44 + 2 * 480 * 4, header = known ? 44 : 80;
    ASSERT_EQ(write(toTool[1], in.data(), early), ssize_t(early));
    std::string got;
    for (int i = 0; i < 100 && got.size() < header + 480 * 4; ++i) got += read_some(fromTool[0], 100);
    EXPECT_GE(got.size(), header + 480 * 4) << "no audio out while the input is open";
    EXPECT_EQ(entries(tmp), std::vector<std::string>{});
    // The rest, a piece at a time, reading the output as it comes (neither side waits on a full
    // pipe while the other does).
    fcntl(toTool[1], F_SETFL, O_NONBLOCK);
    for (size_t at = early; at < in.size();) {
      const ssize_t n = write(toTool[1], in.data() + at, std::min<size_t>(in.size() - at, 65536));
      ASSERT_TRUE(n > 0 || errno == EAGAIN) << strerror(errno);
      if (n > 0) at += size_t(n);
      got += read_some(fromTool[0], 5);
    }
    close(toTool[1]);
    for (std::string more; !(more = read_some(fromTool[0], 10000)).empty();) got += more;
    close(fromTool[0]);
    EXPECT_EQ(wait_status(pid), 0) << read_file(path("slow-err.txt"));
    EXPECT_EQ(entries(tmp), std::vector<std::string>{});
    ASSERT_EQ(got.size(), want.size());
    if (known) {
      EXPECT_EQ(got, want);
    } else {
      // The file run's sizes are exact; the pipe's are the placeholder sox writes on a pipe.
      const size_t data = want.find("data");
      ASSERT_NE(data, std::string::npos);
      EXPECT_EQ(got.substr(0, 4) + got.substr(8, data - 4), want.substr(0, 4) + want.substr(8, data - 4));
      EXPECT_EQ(got.substr(4, 4), le(0x7FFFF000u + data, 4));
      EXPECT_EQ(got.substr(data + 4, 4), le(0x7FFFF000u, 4));
      EXPECT_EQ(got.substr(data + 8), want.substr(data + 8));
    }
  }
}

// Into a pipe, every container the tool writes itself, from a file and through a pipe, with a
// declared length (and chunks after the audio) or none: what comes out is read by dcr-filter, sox
// and ffmpeg as the audio of a run into a file.
TEST_F(FilterPipes, APipesOutputReadsBackAsTheFileRunsAudio) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 52);
  const std::string after = chunk("LIST", "INFO" + chunk("ICMT", "after the audio"));
  const std::string fmt16 = chunk("fmt ", fmt_body(1, 2, 16)), fmt24 = chunk("fmt ", fmt_body(1, 2, 24));
  struct Case {
    std::string name, ext, bytes;
  };
  const Case cases[] = {
      {"WAV", "wav", riff_file("RIFF", fmt16, audio_bytes(stereo, 2, false), after)},
      {"WAV of unknown length", "wav",
       "RIFF" + le(0xFFFFFFFF, 4) + "WAVE" + fmt24 + "data" + le(0xFFFFFFFF, 4) + audio_bytes(stereo, 3, false)},
      {"RIFX", "wav", riff_file("RIFX", chunk("fmt ", fmt_body(1, 2, 16, 0, 0, true), true), audio_bytes(stereo, 2, true), "", true)},
      {"RF64", "wav", rf64_file(fmt24, audio_bytes(stereo, 3, false), after, stereo.size() / 2)},
      {"Wave64", "w64", w64_file(w64_chunk("fmt ", fmt_body(1, 2, 16)), audio_bytes(stereo, 2, false), "")},
      {"Wave64 with a chunk after the audio", "w64",
       w64_file(w64_chunk("fmt ", fmt_body(1, 2, 24)), audio_bytes(stereo, 3, false), w64_chunk("levl", std::string(20, 'x')))},
      {"AIFF", "aiff", aiff_file("AIFF", chunk("COMM", comm_body(2, uint32_t(stereo.size() / 2), 16), true),
                                 audio_bytes(stereo, 2, true), chunk("ANNO", "after", true))},
      {"AIFF of unknown length (sox's placeholder)", "aiff",
       "FORM" + be(0x7F000000u + 46, 4) + "AIFF" + chunk("COMM", comm_body(2, 0x7F000000u / 4, 16), true) + "SSND" +
           be(0x7F000008u, 4) + std::string(8, '\0') + audio_bytes(stereo, 2, true)},
      {"24-bit AIFF of unknown length (sox's placeholder in whole 6-byte frames)", "aiff",
       "FORM" + be(0x7F000000u / 6 * 6 + 46, 4) + "AIFF" + chunk("COMM", comm_body(2, 0x7F000000u / 6, 24), true) + "SSND" +
           be(0x7F000000u / 6 * 6 + 8, 4) + std::string(8, '\0') + audio_bytes(stereo, 3, true)},
  };
  for (const Case &c : cases) {
    const std::string in = path("back-in." + c.ext), want = path("back-want." + c.ext), got = path("back-got." + c.ext);
    write_file(in, c.bytes);
    ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0) << c.name;
    for (const bool fromPipe : {false, true}) {
      SCOPED_TRACE(c.name + (fromPipe ? ", from a pipe" : ", from a file"));
      unlink(got.c_str());
      const Result r = run_shell((fromPipe ? "cat " + in + " | \"$TOOL\" --quiet - -" : "\"$TOOL\" --quiet " + in + " -") +
                                 " | cat > " + got);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // dcr-filter reads it as it reads the file run's output.
      ASSERT_EQ(run_tool({"--quiet", want, path("back-want2." + c.ext)}).status, 0);
      const Result again = run_tool({"--quiet", got, path("back-got2." + c.ext)});
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.err, "");
      EXPECT_EQ(words_in(path("back-got2." + c.ext)), words_in(path("back-want2." + c.ext)));
      // So do sox and ffmpeg.
      for (const char *program : {"sox", "ffmpeg"}) {
        SCOPED_TRACE(program);
        const std::string fromFile = decoded(program, want);
        // (sox takes a Wave64's chunks after the audio for more audio, in a file run's output too.)
        if (strcmp(program, "sox") != 0 || c.name != "Wave64 with a chunk after the audio") {
          EXPECT_EQ(fromFile.size(), stereo.size() * 4) << fromFile.substr(0, 200);
        }
        EXPECT_TRUE(decoded(program, got) == fromFile);
      }
    }
  }
}

// A PEAK chunk into a pipe: after the audio it is written with the levels, as into a file; before
// the audio its levels would come too late, so it is dropped and named on the warning line.
TEST_F(FilterPipes, APeakChunkBeforeTheAudioIsDroppedIntoAPipe) {
  const std::vector<int32_t> stereo = test_signal(2, 48000, 53);
  const std::string fmt = chunk("fmt ", fmt_body(1, 2, 16)), peak = chunk("PEAK", le(1, 4) + le(0, 4) + std::string(16, '\0'));
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "before the audio" : "after the audio");
    const std::string in = path("peak-pipe-in.wav"), want = path("peak-pipe-want.wav"), got = path("peak-pipe-got.wav");
    write_file(in, riff_file("RIFF", fmt + (before ? peak : ""), audio_bytes(stereo, 2, false), before ? "" : peak));
    ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
    const Result r = run_shell("\"$TOOL\" --quiet " + in + " - | cat > " + got);
    ASSERT_EQ(r.status, 0) << r.err;
    if (before) {
      EXPECT_EQ(r.err, "dcr-filter: " + in + ": warning: not carried over: the PEAK chunk before the audio (its levels are known "
                                             "only at the end, and a pipe cannot go back)\n");
      EXPECT_EQ(chunks_of(read_file(got)), (std::vector<std::string>{fmt, "data"}));
      EXPECT_EQ(words_in(got), words_in(want));
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(read_file(got), read_file(want));
    }
  }
}
