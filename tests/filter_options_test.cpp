// SPDX-License-Identifier: Apache-2.0
// dcr-filter's command line and its refusals, what becomes of OUT (its mode, a symlink, a
// write-protected file, a missing TMPDIR), and the small tools beside it (dcr-response,
// dcr-wavtool).
#include "filter_tool.h"

using namespace filter_tool;

// Each hostile input or command line: the exit status, a one-line message naming what is wrong,
// no temporary file, and OUT as it was: absent, or with its earlier content.
TEST_F(Tool, HostileInputsFailCleanly) {
  const std::vector<int32_t> words = test_signal(2, 48000, 1);
  const std::vector<int16_t> s16 = to16(words);
  const std::string good = path("good.wav");
  write_file(good, wav16(s16, 2, 48000));
  write_file(path("text.wav"), "this is not audio\n");
  auto cut = [](const std::string &bytes) { return bytes.substr(0, bytes.size() / 3); };
  for (const auto &kind : {std::pair<int, std::string>{SF_FORMAT_AIFF, "aiff"}, {SF_FORMAT_AU, "au"}, {SF_FORMAT_W64, "w64"},
                           {SF_FORMAT_CAF, "caf"}, {SF_FORMAT_RF64, "rf64"}, {SF_FORMAT_WAV, "wav"}}) {
    write_sound(path("full." + kind.second), kind.first | SF_FORMAT_PCM_16, 2, 48000, words);
    write_file(path("cut." + kind.second), cut(read_file(path("full." + kind.second))));
  }
  std::string junk;  // 300 unknown chunks before the data
  for (int i = 0; i < 300; ++i) junk += std::string("junk") + std::string("\x20\0\0\0", 4) + std::string(32, 'j');
  write_file(path("chunks.wav"), cut(wav16(s16, 2, 48000, junk)));
  write_file(path("header43.wav"), read_file(good).substr(0, 43));
  write_file(path("short1.wav"), read_file(good).substr(0, read_file(good).size() - 4));  // one frame short
  write_sound(path("nine.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 9, 48000, std::vector<int32_t>(9 * 1000, 1 << 16));
  const std::string cutPipe = cut(read_file(good)), cutW64Pipe = read_file(path("cut.w64")),
                    header43Pipe = read_file(path("header43.wav"));
  write_sound(path("u8.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 48000, test_signal(1, 48000, 1));
  std::string zeroRate = read_file(good);
  zeroRate.replace(24, 4, std::string(4, '\0'));  // the fmt chunk's sample rate
  write_file(path("rate0.wav"), zeroRate);
  write_file(path("empty.wav"), "");

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string mentions;
    const std::string *stdinBytes;
    size_t memoryLimit = 0;
    std::string stdinFile = "";  // standard input from this file
  };
  const std::string out = path("out.wav");
  const std::vector<std::string> raw = {"--raw", "--format", "s16", "--channels", "2", "--rate"};
  auto rawWith = [&](std::vector<std::string> more) {
    std::vector<std::string> a = raw;
    a.insert(a.end(), more.begin(), more.end());
    a.push_back(good);
    a.push_back(out);
    return a;
  };
  const std::string held = "the header declares 24000 frames, the file holds ";
  const Case cases[] = {
      {{path("missing.wav"), out}, 1, "missing.wav: cannot open", nullptr},
      {{path("text.wav"), out}, 1, "text.wav: not a sound file", nullptr},
      {{path("empty.wav"), out}, 1, "empty.wav: the file is empty", nullptr},
      {{path("cut.wav"), out}, 1, "cut.wav: truncated: " + held, nullptr},
      {{path("cut.aiff"), out}, 1, "cut.aiff: truncated: " + held, nullptr},
      {{path("cut.au"), out}, 1, "cut.au: truncated: " + held, nullptr},
      {{path("cut.w64"), out}, 1, "cut.w64: truncated: " + held, nullptr},
      {{path("cut.rf64"), out}, 1, "cut.rf64: truncated: " + held, nullptr},
      {{path("cut.caf"), out}, 1, "cut.caf: ", nullptr},
      {{path("chunks.wav"), out}, 1, "chunks.wav: truncated: " + held, nullptr},
      {{path("short1.wav"), out}, 1, "short1.wav: truncated: " + held + "23999", nullptr},
      {{path("header43.wav"), out}, 1, "header43.wav: truncated: the file ends inside its header", nullptr},
      {{"-", out}, 1, "standard input: truncated: " + held, &cutPipe},
      {{"-", out}, 1, "standard input: truncated: " + held, &cutW64Pipe},
      {{"-", out}, 1, "standard input: truncated: the file ends inside its header", &header43Pipe},
      {{path("nine.wav"), out}, 1, "nine.wav: 9 channels; 1 to 8 are supported", nullptr},
      {{"-", out}, 1, "standard input: 9 channels", nullptr, 0, path("nine.wav")},
      {{path("u8.wav"), out}, 1, "unsupported sample format", nullptr},
      {{path("rate0.wav"), out}, 1, "rate0.wav: ", nullptr},
      {{good, good}, 1, "would overwrite the input", nullptr},
      {{good, g_dir}, 1, "is a directory", nullptr},
      {{good, path("no/such/dir/out.wav")}, 1, "cannot create a file in " + path("no/such/dir"), nullptr},
      {rawWith({"0"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"4.8e4"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({" 48000"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"+48000"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"4294967295"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"2147483648"}), 2, "--rate must be a whole number", nullptr},
      {rawWith({"2147483647", "--block-ms", "10000"}), 1, "the library takes at most", nullptr},
      // 8e8 frames of 16-bit stereo: 3.2e9 bytes in one call, though a channel's 1.6e9 would fit.
      {rawWith({"100000000", "--block-ms", "8000", "--path", "16"}), 1, "the library takes at most", nullptr},
      {rawWith({"100000000", "--block-ms", "1000"}), 1, "good.wav: out of memory", nullptr, size_t(256) << 20},
      {{"--raw", "--format", "s16", "--channels", "0x2", "--rate", "48000", good, out}, 2, "--channels must be 1 to 8", nullptr},
      {{"--raw", "--format", "s16", "--channels", "2.0", "--rate", "48000", good, out}, 2, "--channels must be 1 to 8", nullptr},
      {{"--raw", "--format", "s16", "--channels", "9", "--rate", "48000", good, out}, 2, "--channels must be 1 to 8", nullptr},
      {{"--raw", "--format", "u8", "--channels", "2", "--rate", "48000", good, out}, 2, "--format must be", nullptr},
      {{"--raw", good, out}, 2, "--raw needs", nullptr},
      {{"--rate", "48000", good, out}, 2, "add --raw", nullptr},
      {{"--block-ms", "0", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "1e1", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "-5", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "10000.5", good, out}, 2, "--block-ms must be", nullptr},
      {{"--block-ms", "0.001", good, out}, 1, "shorter than one frame", nullptr},
      {{"--path", "sideways", good, out}, 2, "--path must be", nullptr},
      {{"--loud", good, out}, 2, "unknown option '--loud'", nullptr},
      {{good}, 2, "needs IN and OUT", nullptr},
      {{good, out, "extra"}, 2, "needs IN and OUT", nullptr},
  };
  for (const bool outExists : {false, true}) {
    for (const Case &c : cases) {
      // A sanitizer's runtime reserves more address space than any limit that starves the tool.
      if (c.memoryLimit != 0 && (kSanitized || kEmulated)) continue;
      SCOPED_TRACE(testing::Message() << (outExists ? "existing OUT, " : "") << c.mentions);
      if (outExists) {
        write_file(out, "an earlier output");
      } else {
        unlink(out.c_str());
      }
      Io io;
      io.inPipe = c.stdinBytes;
      io.inFile = c.stdinFile;
      io.memoryLimit = c.memoryLimit;
      const Result r = run_tool(c.args, io);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.rfind("dcr-filter: ", 0), 0u) << r.err;
      if (outExists) {
        EXPECT_EQ(read_file(out), "an earlier output");
      } else {
        EXPECT_FALSE(exists(out));
      }
      EXPECT_TRUE(no_temporaries());
    }
  }
  EXPECT_EQ(read_file(good), wav16(s16, 2, 48000));  // the refused overwrite left the input as it was
}

// A symlinked OUT keeps its link and its target is replaced; the target keeps its mode bits. A
// new OUT gets the usual mode for the umask.
TEST_F(Tool, SymlinkAndModeAreKept) {
  const std::string in = path("link-in.wav"), want = path("link-want.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 6));
  ASSERT_EQ(run_tool({"--quiet", in, want}).status, 0);
  ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0755), 0);
  const std::string target = path("elsewhere/target.wav"), link = path("link.wav");
  write_file(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("elsewhere/target.wav", link.c_str()), 0);
  const Result r = run_tool({"--quiet", in, link});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(target), read_file(want));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  if (geteuid() == 0) {  // the owner, where the tool may set it
    ASSERT_EQ(chown(target.c_str(), 4321, 4321), 0);
    ASSERT_EQ(run_tool({"--quiet", in, link}).status, 0);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4321u);
  }

  const mode_t mask = umask(022);
  const std::string fresh = path("fresh.wav");
  EXPECT_EQ(run_tool({"--quiet", in, fresh}).status, 0);
  umask(mask);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// `dcr-filter a.wav - >> a.wav` is refused before anything is written.
TEST_F(Tool, StandardOutputThatIsTheInputIsRefused) {
  const std::string in = path("self.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 7));
  const std::string before = read_file(in);
  Io io;
  io.outFile = in;
  io.outAppend = true;
  const Result r = run_tool({in, "-"}, io);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard output is the input file"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(in), before);
}

// Only a regular file can be overwritten by its own output: a device that is both IN and OUT (the
// same character device, named or as standard input and output) is read and written as usual.
TEST_F(Tool, ADeviceThatIsBothInputAndOutputIsNotRefused) {
  const std::vector<std::string> raw = {"--raw", "--format", "s16", "--channels", "2", "--rate", "48000"};
  struct Case {
    const char *name;
    std::vector<std::string> files;
    bool throughStandardStreams;
  } const cases[] = {
      {"named", {"/dev/null", "/dev/null"}, false},
      {"standard input and output", {"-", "-"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = raw;
    args.insert(args.end(), c.files.begin(), c.files.end());
    Io io;
    if (c.throughStandardStreams) {
      io.inFile = "/dev/null";
      io.outFile = "/dev/null";
      io.outAppend = true;
    }
    const Result r = run_tool(args, io);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("0 frames"), std::string::npos) << r.err;
  }
}

TEST_F(Tool, DoubleDashEndsTheOptionsAndVersionNamesTheLibrary) {
  const std::string in = path("-dash.wav");
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 8));
  ASSERT_EQ(chdir(g_dir.c_str()), 0);
  const Result r = run_tool({"--quiet", "--", "-dash.wav", "-dash-out.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(path("-dash-out.wav")));
  Io io;
  io.outPipe = true;
  const Result v = run_tool({"--version"}, io);
  EXPECT_EQ(v.status, 0);
  EXPECT_NE(v.out.find(std::to_string(DCR_VERSION_MAJOR) + "." + std::to_string(DCR_VERSION_MINOR) + "." +
                       std::to_string(DCR_VERSION_PATCH)),
            std::string::npos)
      << v.out;
}

// The temporary copies a pipe or device needs live in TMPDIR (a container libsndfile writes, a
// FLAC stream read): when it is missing or full, the message names it, not standard input or OUT.
TEST_F(Tool, AMissingOrFullTemporaryDirectoryIsNamed) {
  const std::string flac = path("tmpdir-in.flac");
  write_sound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, test_signal(2, 48000, 14));
  const std::string missing = path("no-such-dir");
  const Result r = run_shell("TMPDIR=" + missing + " \"$TOOL\" --quiet " + flac + " /dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dcr-filter: the temporary file in TMPDIR (" + missing + "): cannot create it: No such file or directory\n");

  // A full disk, as a file size limit shows it: the copy for the output, and the copy of a FLAC
  // stream from standard input.
  const char *tmp = getenv("TMPDIR");
  const std::string copy = tmp != nullptr && *tmp != '\0' ? "the temporary file in TMPDIR (" + std::string(tmp) + ")" : "the temporary file in /tmp";
  Io io;
  io.fileSizeLimit = 20000;
  Result full = run_tool({"--quiet", flac, "/dev/null"}, io);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.rfind("dcr-filter: " + copy + " for /dev/null: write failed", 0), 0u) << full.err;
  const std::string flacBytes = read_file(flac);
  io.inPipe = &flacBytes;
  full = run_tool({"--quiet", "-", path("tmpdir-out.flac")}, io);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "dcr-filter: " + copy + " for standard input: write failed: File too large\n");
  EXPECT_TRUE(no_temporaries());
}

// An existing OUT this user may not write is refused, as a shell's > refuses it, and left as it
// was; one it may write is replaced. (As root, the tool runs without the capability that lets
// root write any file.)
TEST_F(Tool, AWriteProtectedOutputIsRefused) {
  const std::string dir = path("protected");
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const std::string in = dir + "/in.wav", locked = dir + "/locked.wav", open = dir + "/open.wav";
  write_sound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, test_signal(1, 48000, 15));
  write_file(locked, "kept");
  write_file(open, "replaced");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(chmod(open.c_str(), 0666), 0);
  ASSERT_EQ(chmod(in.c_str(), 0644), 0);
  Io io;
  io.withoutDacOverride = geteuid() == 0;
  const Result r = run_tool({"--quiet", in, locked}, io);
  const Result w = run_tool({"--quiet", in, open}, io);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dcr-filter: " + locked + ": the file is write-protected (mode 0444); it is not replaced\n");
  EXPECT_EQ(read_file(locked), "kept");
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(frames_in(open), 24000);
}

// The other tools: help on standard output with status 0, a full disk as a failure, and the
// sample format asked for.
TEST_F(Tool, ResponseAndWavtoolReportWhatTheyDo) {
  const std::string out = path("other-stdout.txt");
  Result r = run_shell("\"$RESPONSE\" --help > " + out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out).rfind("usage: dcr-response", 0), 0u) << read_file(out);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(path("--help")));
  r = run_shell("\"$RESPONSE\" --loud");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("usage: dcr-response", 0), 0u) << r.err;
  // A full disk under the first curve's file.
  const std::string full = path("response-full");
  ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/full", (full + "/response-pcm16-11025.csv").c_str()), 0);
  r = run_shell("\"$RESPONSE\" " + full + " > /dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dcr-response: cannot write " + full + "/response-pcm16-11025.csv: No space left on device\n");

  const std::string wav = path("wavtool.wav");
  for (const auto &f : {std::pair<std::string, int>{"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24},
                        {"pcm32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT}}) {
    SCOPED_TRACE(f.first);
    r = run_shell("\"$WAVTOOL\" example " + wav + " --format " + f.first + " --seconds 0.1");
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    SNDFILE *sf = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr);
    sf_close(sf);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, f.second);
    EXPECT_EQ(info.frames, 4800);
  }
  r = run_shell("\"$WAVTOOL\" example " + path("bad.wav") + " --format pcm8");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--format must be"), std::string::npos) << r.err;
  r = run_shell("\"$WAVTOOL\" example /dev/full --seconds 0.1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
  r = run_shell("\"$WAVTOOL\" csv " + wav + " /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full: write failed: No space left on device"), std::string::npos) << r.err;
}

// dcr-response writes only into a directory that is there; an empty name would be the root. As
// root, the empty name runs in a mount namespace of its own with the root read-only, so that a
// tool which takes it anyway cannot write there.
TEST_F(Tool, ResponseWritesOnlyIntoAnExistingDirectory) {
  const std::string file = path("response-not-a-dir");
  write_file(file, "x");
  const std::string missing = path("response-missing");
  struct Case {
    std::string dir;
    int status;
    std::string err;
  };
  for (const Case &c : std::vector<Case>{
           {"", 2, "dcr-response: an empty directory name\n"},
           {missing, 1, "dcr-response: " + missing + ": No such file or directory\n"},
           {file, 1, "dcr-response: " + file + ": not a directory\n"},
           {missing + "/", 1, "dcr-response: " + missing + "/: No such file or directory\n"},
       }) {
    SCOPED_TRACE("'" + c.dir + "'");
    std::string command = "\"$RESPONSE\" \"" + c.dir + "\" > /dev/null";
    if (c.dir.empty() && geteuid() == 0) {
      if (system("unshare -m true 2>/dev/null") != 0) {
        fputs("note: running as root without unshare -m: the empty name is not tried\n", stderr);
        continue;
      }
      command = "unshare -m sh -c \"mount -o remount,bind,ro / && exec \\\"$RESPONSE\\\" \\\"\\\" > /dev/null\"";
    }
    const Result r = run_shell(command);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(exists(missing));
  EXPECT_EQ(read_file(file), "x");
}

// dcr-wavtool reads its numbers as dcr-filter does and refuses what does not parse, an unknown
// option or one without its value, before it writes anything.
TEST_F(Tool, WavtoolRefusesWhatDoesNotParse) {
  const std::string wav = path("wavtool-refused.wav");
  write_sound(path("wavtool-in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::vector<int32_t>(80, 0));
  struct Case {
    std::string args;
    int status;
    std::string err;  // the start of the one line
  };
  for (const Case &c : std::vector<Case>{
           {"example OUT --rate 99999999999", 1, "--rate must be a whole number from 1 to 2147483647, not '99999999999'"},
           {"example OUT --rate 48k", 1, "--rate must be"},
           {"example OUT --rate 0", 1, "--rate must be"},
           {"example OUT --rate -48000", 1, "--rate must be"},
           {"example OUT --rate 4.8e4", 1, "--rate must be"},
           {"example OUT --channels 9", 1, "--channels must be a whole number from 1 to 8, not '9'"},
           {"example OUT --channels 2x", 1, "--channels must be"},
           {"example OUT --seconds nan", 1, "--seconds must be a number of seconds above 0 and up to 86400, not 'nan'"},
           {"example OUT --seconds inf", 1, "--seconds must be"},
           {"example OUT --seconds 0", 1, "--seconds must be"},
           {"example OUT --seconds 1e1", 1, "--seconds must be"},
           {"example OUT --seconds 86401", 1, "--seconds must be"},
           {"example OUT --seconds 0.00001", 1, "--seconds 0.00001 at 48000 Hz is not one frame"},
           {"example OUT --format pcm8", 1, "--format must be"},
           {"example OUT --loud 1", 2, "unknown option or argument '--loud'"},
           {"example OUT extra", 2, "unknown option or argument 'extra'"},
           {"example OUT --rate", 2, "--rate needs a value"},
           {"csv IN OUT --every 0", 1, "--every must be a whole number from 1 to 2147483647, not '0'"},
           {"csv IN OUT --every 8x", 1, "--every must be"},
           {"csv IN OUT --every", 2, "--every needs a value"},
           {"csv IN OUT --rate 8000", 2, "unknown option or argument '--rate'"},
       }) {
    SCOPED_TRACE(c.args);
    std::string args = c.args;
    args.replace(args.find("OUT"), 3, wav);
    if (args.find("IN ") != std::string::npos) args.replace(args.find("IN "), 3, path("wavtool-in.wav") + " ");
    // A value taken for what it is not can mean a file without end: 4 MiB ends it (SIGXFSZ).
    const Result r = run_shell("ulimit -f 4096; \"$WAVTOOL\" " + args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("dcr-wavtool: " + c.err, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(exists(wav));
    unlink(wav.c_str());
  }
  // What parses is taken as written: 4.5 s at 8000 Hz, 3 channels, and the CSV every 100th frame.
  Result r = run_shell("\"$WAVTOOL\" example " + wav + " --rate 8000 --channels 3 --seconds 4.5");
  ASSERT_EQ(r.status, 0) << r.err;
  SF_INFO info{};
  SNDFILE *sf = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr);
  sf_close(sf);
  EXPECT_EQ(info.samplerate, 8000);
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.frames, 36000);
  r = run_shell("\"$WAVTOOL\" csv " + wav + " " + path("wavtool.csv") + " --every 100");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = read_file(path("wavtool.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 360);
}
