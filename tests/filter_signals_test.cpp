// SPDX-License-Identifier: Apache-2.0
// dcr-filter in pipes and under signals: raw and container output to pipes, FIFOs and
// devices, a broken pipe, closed standard descriptors, /dev/fd names, and the temporary file
// removed on a signal.
#include "filter_tool.h"

using namespace filter_tool;

// Raw s16 stereo with a partial frame at the end (3 bytes): the library's bytes for the whole
// frames, then those 3 bytes unchanged, through pipes both ways.
TEST_F(Tool, RawModeWorksInAPipeAndKeepsAPartialFrame) {
  const std::vector<int16_t> s16 = to16(test_signal(2, 48000, 9));
  const std::string tail = "\x11\x22\x33";
  const std::string in = std::string(reinterpret_cast<const char *>(s16.data()), s16.size() * 2) + tail;
  Io io;
  io.inPipe = &in;
  io.outPipe = true;
  const Result r = run_tool({"--raw", "--format", "s16", "--channels", "2", "--rate", "48000", "-", "-"}, io);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("3 trailing bytes"), std::string::npos) << r.err;

  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h = DCR_Open(block, 2, 48000, 0);
  std::vector<int16_t> want(s16.size());
  for (size_t pos = 0; pos < s16.size(); pos += 960) {
    uint32_t bytes = uint32_t(std::min<size_t>(960, s16.size() - pos) * 2), room = bytes;
    DCR_Process(h, &s16[pos], &bytes, &want[pos], &room);
  }
  EXPECT_EQ(r.out, std::string(reinterpret_cast<const char *>(want.data()), want.size() * 2) + tail);
}

// SIGINT, SIGTERM and SIGHUP in the middle of a run (the input is a pipe that stays open) end the
// tool by that signal and leave no temporary file and no OUT. The same signal ignored by whoever
// started the tool (nohup, a shell's background job) stays ignored: the run goes on and ends
// whole. After SIGKILL, the temporary file left behind is named after OUT.
TEST_F(Tool, SignalsRemoveTheTemporaryFileUnlessIgnored) {
  const size_t declared = 48000 * 4 * 60;
  const std::string header = wav16(to16(test_signal(2, 48000, 3)), 2, 48000, "", int64_t(declared));
  const std::string rest(declared - (header.size() - 44), '\x01');
  const std::string out = path("signalled.wav");
  for (const bool ignored : {false, true}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      if (ignored && sig == SIGKILL) continue;
      SCOPED_TRACE(testing::Message() << "signal " << sig << (ignored ? ", ignored at the start" : ""));
      int p[2];
      ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
      const pid_t pid = spawn({"--quiet", "-", out}, p[0], -1, path("stderr.txt"), {}, ignored ? std::vector<int>{sig} : std::vector<int>{});
      close(p[0]);
      ASSERT_EQ(write(p[1], header.data(), header.size()), ssize_t(header.size()));
      for (int i = 0; i < 500 && no_temporaries(); ++i) usleep(10000);
      EXPECT_FALSE(no_temporaries());  // the run is under way
      kill(pid, sig);
      int status = 0;
      if (ignored) {
        usleep(100000);
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by an ignored signal";
        std::thread feed([&] { (void)!write(p[1], rest.data(), rest.size()); });
        waitpid(pid, &status, 0);
        feed.join();
      } else {
        waitpid(pid, &status, 0);
      }
      close(p[1]);
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read_file(path("stderr.txt"));
        EXPECT_EQ(frames_in(out), sf_count_t(declared / 4));
        unlink(out.c_str());
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(exists(out));
        if (sig == SIGKILL) {
          const std::vector<std::string> left = temporaries();
          ASSERT_EQ(left.size(), 1u);
          EXPECT_EQ(left[0].rfind(".signalled.wav.dcr-filter-", 0), 0u) << left[0];
          unlink(path(left[0]).c_str());
        }
      }
      EXPECT_TRUE(no_temporaries());
    }
  }
}

// A write into a closed pipe ends the tool by SIGPIPE, for headerless output (written as it goes,
// by a worker thread) as for a container (its header first, then the audio); with SIGPIPE ignored at the start,
// both fail with one line and status 1.
TEST_F(Tool, ABrokenPipeEndsRawAndContainerOutputAlike) {
  const std::string in = path("pipe-in.wav");
  ASSERT_EQ(run_shell("\"$GEN\" wav true 4000000 > " + in).status, 0);
  for (const bool raw : {false, true}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(testing::Message() << (raw ? "raw" : "WAV") << (ignored ? ", SIGPIPE ignored" : ""));
      std::vector<std::string> args{"--quiet", in, "-"};
      if (raw) args.insert(args.begin(), {"--raw", "--format", "s16", "--channels", "2", "--rate", "48000"});
      int p[2];
      ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
      const pid_t pid = spawn(args, -1, p[1], path("stderr.txt"), {}, ignored ? std::vector<int>{SIGPIPE} : std::vector<int>{});
      close(p[1]);
      char buf[1000];
      size_t got = 0;  // as `head -c 1000` does: the header and the audio come in writes of their own
      for (ssize_t n; got < sizeof buf && (n = read(p[0], buf + got, sizeof buf - got)) > 0;) got += size_t(n);
      EXPECT_EQ(got, sizeof buf);
      close(p[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      const std::string err = read_file(path("stderr.txt"));
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(err.find("standard output: write failed: Broken pipe"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << err;
        EXPECT_EQ(err, "");
      }
    }
  }
}

// A standard descriptor closed when the tool starts: reported when the run needs it, never
// reused for a file the tool opens; with standard error closed the tool does not run.
TEST_F(Tool, ClosedStandardDescriptorsAreReportedAndNotReused) {
  const std::string in = path("closed-in.wav"), want = path("closed-want.wav"), rf64 = path("closed-in.rf64");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 11));
  write_sound(rf64, SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 11));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  const std::string out = path("closed-out.wav");
  struct Case {
    std::string command;
    int status;
    std::string says;  // "" for a run that succeeds (and writes OUT) or says nothing
  };
  const Case cases[] = {
      {"\"$TOOL\" --quiet - " + out + " <&-", 1, "dcr-filter: standard input is closed\n"},
      {"\"$TOOL\" --quiet " + in + " - >&-", 1, "dcr-filter: standard output is closed\n"},
      {"\"$TOOL\" --quiet " + in + " /dev/stdout >&-", 1, "dcr-filter: standard output is closed\n"},
      {"cat " + rf64 + " 2>/dev/null | \"$TOOL\" --quiet - - >&-", 1, "dcr-filter: standard output is closed\n"},
      {"\"$TOOL\" --help >&-", 1, "dcr-filter: standard output is closed\n"},
      {"\"$TOOL\" --quiet " + in + " " + out + " >&- <&-", 0, ""},
      {"cat " + in + " | \"$TOOL\" --quiet - " + out + " >&-", 0, ""},
      {"\"$TOOL\" --quiet " + in + " " + out + " 2>&-", 1, ""},
  };
  // Under way with standard output closed: descriptor 1 holds the null device, not the
  // temporary file.
  {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const pid_t pid = spawn({"--quiet", "-", out}, p[0], kClosed, path("stderr.txt"));
    close(p[0]);
    const std::string header = wav16(to16(test_signal(2, 48000, 3)), 2, 48000, "", 48000 * 4 * 60);
    ASSERT_EQ(write(p[1], header.data(), header.size()), ssize_t(header.size()));
    for (int i = 0; i < 500 && no_temporaries(); ++i) usleep(10000);
    EXPECT_FALSE(no_temporaries());
    char link[PATH_MAX] = {};
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), link, sizeof link - 1);
    EXPECT_EQ(std::string(link, size_t(std::max<ssize_t>(n, 0))), "/dev/null");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(p[1]);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    unlink(out.c_str());
    const Result r = run_shell(c.command);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.says);
    if (c.status == 0) {
      EXPECT_EQ(read_file(out), read_file(want));
    } else {
      EXPECT_FALSE(exists(out));
    }
    EXPECT_TRUE(no_temporaries());
  }
}

// OUT naming a descriptor (/dev/stdout, /dev/fd/N, a process substitution) is written into like
// "-": a pipe there gets the whole output.
TEST_F(Tool, DescriptorNamesAreWrittenIntoLikeStandardOutput) {
  const std::string in = path("fd-in.wav"), want = path("fd-want.wav"), got = path("fd-got.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 12));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  for (const std::string &command :
       {"\"$TOOL\" --quiet " + in + " /dev/stdout | cat > " + got,
        "\"$TOOL\" --quiet " + in + " /dev/fd/3 3>&1 | cat > " + got,
        "\"$TOOL\" --quiet --raw --format s16 --channels 2 --rate 48000 " + in + " /dev/fd/3 3>&1 | cat > " + got + ".raw",
        "\"$TOOL\" --quiet " + in + " /dev/stdout > " + got,
        "exec /bin/bash -c \"\\\"\\$TOOL\\\" --quiet " + in + " >(cat > " + got + "); wait \\$!\""}) {
    SCOPED_TRACE(command);
    unlink(got.c_str());
    const Result r = run_shell(command);
    EXPECT_EQ(r.status, 0) << r.err;
    if (command.find("--raw") == std::string::npos) {
      EXPECT_EQ(read_file(got), read_file(want));
    }
  }
  EXPECT_EQ(read_file(got + ".raw").size(), read_file(in).size());
  EXPECT_TRUE(no_temporaries());
}

// A FIFO, the null device and a pipe on standard output get the whole output (a WAV, which needs seeks
// to write) and stay what they were.
TEST_F(Tool, NonRegularOutputsGetTheWholeOutput) {
  const std::string in = path("fifo-in.wav"), want = path("fifo-want.wav"), fifo = path("out.fifo");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 5));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  const std::string expected = read_file(want);

  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {  // gives up after 10 s if the tool never writes into the FIFO
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) == 1) {
      fcntl(fd, F_SETFL, 0);
      char buf[65536];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    }
    close(fd);
  });
  const Result r = run_tool({"--quiet", in, fifo});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(got, expected);
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A node of its own for the null device (where the test may make one), so that a tool that
  // replaced its OUT would not replace the system's /dev/null.
  const std::string null = path("null");
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(run_tool({"--quiet", in, null}).status, 0);
    ASSERT_EQ(stat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }

  Io io;
  io.outPipe = true;
  const Result piped = run_tool({"--quiet", in, "-"}, io);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
}
