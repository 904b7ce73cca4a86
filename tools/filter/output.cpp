// SPDX-License-Identifier: Apache-2.0
#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "failure.h"
#include "options.h"

namespace dcr_filter {
namespace {

// The temporary file's name, for the signal handler: a fixed buffer and a flag, written only
// while the signals are blocked.
char g_temp[PATH_MAX + 32];
volatile sig_atomic_t g_haveTemp = 0;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// SIGPIPE was ignored when the tool started: a write into a closed pipe is then an error like
// any other. The descriptor the output is written into, for telling its EPIPE from others.
bool g_pipeIgnored = false;
std::atomic<int> g_outputFd{-1};

extern "C" void on_signal(int sig) {
  const int saved = errno;
  if (g_haveTemp) unlink(g_temp);
  g_haveTemp = 0;
  errno = saved;
  raise(sig);  // the handler was reset to the default, and the signal is delivered on return
}

// Blocks the cleanup signals for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t s;
    sigemptyset(&s);
    for (const int sig : kSignals) sigaddset(&s, sig);
    sigprocmask(SIG_BLOCK, &s, &old_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

std::string directory_of(const std::string &file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Follows symlinks to the file they name, which need not exist yet.
std::string resolve_links(const std::string &name) {
  std::string p = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0 || size_t(n) >= buf.size()) throw Failure(format("%s: cannot read the symlink: %s", name.c_str(), strerror(errno)));
    const std::string link(buf.data(), size_t(n));
    p = link[0] == '/' ? link : directory_of(p) + "/" + link;
  }
  throw Failure(format("%s: too many levels of symlinks", name.c_str()));
}

// mkstemp with the name recorded for the signal handler before any signal can see the file. The
// name, .OUT.dcr-filter-XXXXXX beside OUT, says what a file left by SIGKILL was for.
int make_temporary(const std::string &dir, const std::string &forFile, const std::string &forName) {
  const size_t slash = forFile.rfind('/');
  const std::string base = forFile.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
  const std::string pattern = dir + "/." + base + ".dcr-filter-XXXXXX";
  if (pattern.size() >= sizeof g_temp) throw Failure(format("%s: the directory name is too long", forName.c_str()));
  SignalsBlocked blocked;
  memcpy(g_temp, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(g_temp);
  if (fd < 0) throw Failure(format("%s: cannot create a file in %s: %s", forName.c_str(), dir.c_str(), strerror(errno)));
  g_haveTemp = 1;
  return fd;
}

// $TMPDIR, or /tmp.
std::string temporary_directory() {
  const char *tmp = getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Whether OUT is the regular file IN is read from (a terminal or pipe may well be both).
bool same_file(const struct stat &a, const struct stat *b) {
  return b != nullptr && S_ISREG(a.st_mode) && a.st_dev == b->st_dev && a.st_ino == b->st_ino;
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (const int sig : kSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) {  // ignored by whoever started the tool (nohup, a shell's &)
      g_pipeIgnored = g_pipeIgnored || sig == SIGPIPE;
      continue;
    }
    sigaction(sig, &sa, nullptr);
  }
}

void end_by_broken_pipe() {
  if (g_pipeIgnored) return;
  const int saved = errno;  // for the failure thrown if the process outlives the signal
  remove_temporary();
  // The SIGPIPE of the failed write is pending on this thread (a worker's signals are blocked):
  // with the default action and unblocked, it ends the process as it would a single-threaded one.
  signal(SIGPIPE, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  raise(SIGPIPE);
  errno = saved;
}

void remove_temporary() {
  SignalsBlocked blocked;
  if (g_haveTemp) unlink(g_temp);
  g_haveTemp = 0;
}

std::string temporary_file_name() {
  const char *tmp = getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? "the temporary file in TMPDIR (" + std::string(tmp) + ")" : "the temporary file in /tmp";
}

int unnamed_temporary_file() {
  const std::string dir = temporary_directory();
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);  // no name at all, where the file system can
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    throw Failure(format("%s: cannot create it: %s", temporary_file_name().c_str(), strerror(errno)));
  {
    SignalsBlocked blocked;
    const std::string pattern = dir + "/.dcr-filter-XXXXXX";
    if (pattern.size() >= sizeof g_temp) throw Failure(format("%s: the directory name is too long", temporary_file_name().c_str()));
    memcpy(g_temp, pattern.c_str(), pattern.size() + 1);
    fd = mkostemp(g_temp, O_CLOEXEC);
    if (fd < 0) throw Failure(format("%s: cannot create it: %s", temporary_file_name().c_str(), strerror(errno)));
    unlink(g_temp);
  }
  return fd;
}

int output_descriptor(const std::string &name) {
  if (name == "-" || name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t n = strlen(prefix);
    uint64_t fd = 0;
    if (name.compare(0, n, prefix) == 0 && parse_decimal_integer(name.substr(n), INT_MAX, fd)) return int(fd);
  }
  return -1;
}

void write_all(int fd, const void *buf, size_t n, const std::string &name) {
  const char *p = static_cast<const char *>(buf);
  while (n > 0) {
    const ssize_t put = write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EPIPE && fd == g_outputFd) end_by_broken_pipe();
    if (put <= 0) throw Failure(format("%s: write failed: %s", name.c_str(), put < 0 ? strerror(errno) : "no progress"));
    p += put;
    n -= size_t(put);
  }
}

Output::Output(const std::string &name, bool streamable, const struct stat *in, bool forwards) {
  struct stat st;
  bool special;
  const int descriptor = output_descriptor(name);
  if (descriptor >= 0) {
    // "-", /dev/stdout, /dev/fd/N: written into that descriptor, whatever it is.
    display_ = name == "-" ? "standard output" : name;
    if (fstat(descriptor, &st) != 0) throw Failure(format("%s is closed", display_.c_str()));
    if (same_file(st, in)) throw Failure(format("%s is the input file; it would be overwritten", display_.c_str()));
    into_ = descriptor;
    special = true;
  } else {
    display_ = name;
    target_ = resolve_links(name);
    if (stat(target_.c_str(), &st) == 0) {
      if (same_file(st, in)) throw Failure(format("%s: the output would overwrite the input", name.c_str()));
      if (S_ISDIR(st.st_mode)) throw Failure(format("%s: is a directory", name.c_str()));
      if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        throw Failure(format("%s: not a regular file, FIFO or character device", name.c_str()));
      special = !S_ISREG(st.st_mode);
      exists_ = !special;
      existing_ = st;
      // A file this user may not write is not replaced behind its back, as a shell's > and sox
      // refuse it too.
      if (exists_ && access(target_.c_str(), W_OK) != 0) {
        if (errno == EACCES)
          throw Failure(format("%s: the file is write-protected (mode %04o); it is not replaced", name.c_str(),
                               unsigned(st.st_mode & 07777)));
        throw Failure(format("%s: cannot write: %s", name.c_str(), strerror(errno)));
      }
    } else if (errno == ENOENT) {
      special = false;
    } else {
      throw Failure(format("%s: %s", name.c_str(), strerror(errno)));
    }
  }
  writer_ = display_;

  if (!special) {
    regular_ = true;
    fd_ = make_temporary(directory_of(target_), target_, name);
    if (exists_) {
      // Keep the owner where this process may set it (the group alone, if that is all), then
      // the permission bits (after the owner: a change of owner clears set-id bits).
      if (fchown(fd_, existing_.st_uid, existing_.st_gid) != 0 && fchown(fd_, uid_t(-1), existing_.st_gid) != 0) {
        // neither: the new file belongs to this process's user, as any new file would
      }
      fchmod(fd_, existing_.st_mode & 07777);
    } else {
      const mode_t mask = umask(0);  // mkstemp makes the file private; give it the usual mode
      umask(mask);
      fchmod(fd_, 0666 & ~mask);
    }
  } else if (streamable || (forwards && !S_ISREG(st.st_mode))) {
    // (A regular file behind a descriptor takes a container as a copy, with its sizes final.)
    stream_ = true;
    fd_ = into_ >= 0 ? into_ : open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw Failure(format("%s: cannot open for writing: %s", name.c_str(), strerror(errno)));
    g_outputFd = fd_;
  } else {
    fd_ = unnamed_temporary_file();
    writer_ = temporary_file_name() + " for " + display_;  // where a full disk is to be blamed
  }
}

Output::~Output() {
  if (fd_ >= 0 && fd_ != into_) close(fd_);
  if (regular_) remove_temporary();
}

void Output::write_behind() {
  if (!regular_) return;
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || at - kicked_ < (off_t(1) << 20)) return;
  sync_file_range(fd_, kicked_, at - kicked_, SYNC_FILE_RANGE_WRITE);  // a hint: errors show at fsync
  kicked_ = at;
}

void Output::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (regular_) {
    if (fsync(fd) != 0) {
      const int e = errno;
      close(fd);
      throw Failure(format("%s: flushing to disk failed: %s", display_.c_str(), strerror(e)));
    }
    if (close(fd) != 0) throw Failure(format("%s: closing failed: %s", display_.c_str(), strerror(errno)));
    {
      SignalsBlocked blocked;
      if (rename(g_temp, target_.c_str()) != 0)
        throw Failure(format("%s: cannot replace the file: %s", display_.c_str(), strerror(errno)));
      g_haveTemp = 0;
    }
    regular_ = false;
    const int dir = open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      const int r = fsync(dir);
      const int e = errno;
      close(dir);
      if (r != 0 && e != EINVAL) throw Failure(format("%s: flushing the directory to disk failed: %s", display_.c_str(), strerror(e)));
    }
    return;
  }
  if (stream_) {
    if (fd != into_ && close(fd) != 0) throw Failure(format("%s: closing failed: %s", display_.c_str(), strerror(errno)));
    return;
  }
  // The spooled container, copied into the FIFO, device or standard output.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } spool{fd};
  if (lseek(fd, 0, SEEK_SET) != 0) throw Failure(format("%s: cannot rewind the temporary file: %s", display_.c_str(), strerror(errno)));
  const int to = into_ >= 0 ? into_ : open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (to < 0) throw Failure(format("%s: cannot open for writing: %s", display_.c_str(), strerror(errno)));
  g_outputFd = to;
  // The kernel copies the file into the destination where it can; otherwise, through a buffer.
  for (;;) {
    const ssize_t sent = sendfile(to, fd, nullptr, size_t(1) << 30);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      if (sent < 0 && errno != EINVAL && errno != ENOSYS)
        throw Failure(format("%s: write failed: %s", display_.c_str(), strerror(errno)));
      break;  // the end, or a destination sendfile does not take: the rest by read and write
    }
  }
  std::vector<char> buf(size_t(1) << 20);
  for (;;) {
    const ssize_t got = read(fd, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(format("%s: reading the temporary file failed: %s", display_.c_str(), strerror(errno)));
    if (got == 0) break;
    write_all(to, buf.data(), size_t(got), display_);
  }
  if (to != into_ && close(to) != 0) throw Failure(format("%s: closing failed: %s", display_.c_str(), strerror(errno)));
}

}  // namespace dcr_filter
