// SPDX-License-Identifier: Apache-2.0
// Where dcr-filter's output goes, and how it gets there whole or not at all.
//
// A regular OUT (or the target of a symlinked OUT) is written to a temporary file in the target's
// directory, flushed to disk and renamed over the target, keeping its permission bits and owner;
// the directory is then flushed too, so a power cut leaves the old file or the complete new one.
// An OUT that is not a regular file (a FIFO, a character device, standard output) stays what it
// is and receives the output as it is made: headerless output, and the containers the tool writes
// itself (header first, with the sizes the input declares or placeholders, then the audio block by
// block); a container libsndfile writes (which needs seeks), or one going to a regular file behind
// a descriptor, is built in an unnamed temporary file first and then copied. "-", /dev/stdout and
// /dev/fd/N are written into that descriptor. A regular OUT this user may not write is refused.
#ifndef DCR_FILTER_OUTPUT_H
#define DCR_FILTER_OUTPUT_H

#include <sys/stat.h>

#include <string>

namespace dcr_filter {

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary file, then end the process
// with the signal's conventional status. A signal ignored when the tool started (nohup's SIGHUP,
// a background job's SIGINT, an ignored SIGPIPE) stays ignored.
void install_signal_cleanup();

// After a write into the output failed with EPIPE: ends the process by SIGPIPE, as a write on the
// main thread would, unless SIGPIPE was ignored at the start (then it returns, and the write fails).
void end_by_broken_pipe();

// The descriptor OUT names: 1 for "-" and /dev/stdout, 2 for /dev/stderr, N for /dev/fd/N and
// /proc/self/fd/N (a process substitution among them); -1 for a file name.
int output_descriptor(const std::string &name);

// Removes the temporary file, if there is one (for the error path).
void remove_temporary();

class Output {
 public:
  // `name` is OUT ("-" for standard output); `streamable` says the encoder writes strictly
  // forwards (headerless output), so a non-regular OUT can take it directly; `forwards` that it
  // can (a container of its own), which a FIFO, device or socket then takes directly. `in` is the
  // input's identity, which OUT must not be.
  Output(const std::string &name, bool streamable, const struct stat *in, bool forwards = false);
  ~Output();
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  int fd() const { return fd_; }        // where the encoder writes (seekable unless streaming)
  bool seekable() const { return !stream_; }
  const std::string &name() const { return display_; }
  // What the encoder writes into, for its messages: OUT, or the temporary copy made for it.
  const std::string &writer_name() const { return writer_; }
  void commit();                       // after the encoder has flushed everything into fd()
  // Starts writing what is in the temporary file so far to disk, so that the flush before the
  // rename has little left to wait for. Cheap to call after every chunk.
  void write_behind();

 private:
  std::string display_;   // for messages
  std::string writer_;    // the same, or the temporary copy's description
  int into_ = -1;         // the descriptor OUT names ("-", /dev/fd/N), not closed here
  std::string target_;    // the file that is replaced or written into ("" for standard output)
  bool regular_ = false;  // target_ is (or will be) a regular file, replaced by rename
  bool stream_ = false;   // fd() is the destination itself
  int fd_ = -1;
  struct stat existing_ {};
  bool exists_ = false;
  long long kicked_ = 0;  // bytes already handed to write_behind
};

// A temporary file in $TMPDIR (or /tmp) that has no name from the start: nothing to clean up.
// Its failures, and those of writes into it (named by temporary_file_name()), blame TMPDIR.
int unnamed_temporary_file();
std::string temporary_file_name();

// Writes all of buf or throws a Failure naming `name`.
void write_all(int fd, const void *buf, size_t n, const std::string &name);

}  // namespace dcr_filter

#endif
