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

#include <vector>

#include "failure.h"

namespace dcr_filter {
namespace {

// The temporary file's name, for the signal handler: a fixed buffer and a flag, written only
// while the signals are blocked.
char g_temp[PATH_MAX + 32];
volatile sig_atomic_t g_haveTemp = 0;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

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

// mkstemp with the name recorded for the signal handler before any signal can see the file.
int make_temporary(const std::string &dir, const std::string &forName) {
  const std::string pattern = dir + "/.dcr-filter-XXXXXX";
  if (pattern.size() >= sizeof g_temp) throw Failure(format("%s: the directory name is too long", forName.c_str()));
  SignalsBlocked blocked;
  memcpy(g_temp, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(g_temp);
  if (fd < 0) throw Failure(format("%s: cannot create a file in %s: %s", forName.c_str(), dir.c_str(), strerror(errno)));
  g_haveTemp = 1;
  return fd;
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
  for (const int sig : kSignals) sigaction(sig, &sa, nullptr);
}

void remove_temporary() {
  SignalsBlocked blocked;
  if (g_haveTemp) unlink(g_temp);
  g_haveTemp = 0;
}

int unnamed_temporary_file(const std::string &forName) {
  const char *tmp = getenv("TMPDIR");
  const int fd = make_temporary(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", forName);
  remove_temporary();
  return fd;
}

void write_all(int fd, const void *buf, size_t n, const std::string &name) {
  const char *p = static_cast<const char *>(buf);
  while (n > 0) {
    const ssize_t put = write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw Failure(format("%s: write failed: %s", name.c_str(), put < 0 ? strerror(errno) : "no progress"));
    p += put;
    n -= size_t(put);
  }
}

Output::Output(const std::string &name, bool streamable, const struct stat *in) {
  struct stat st;
  bool special;
  if (name == "-") {
    display_ = "standard output";
    if (fstat(STDOUT_FILENO, &st) != 0) throw Failure("standard output is closed");
    if (same_file(st, in)) throw Failure("standard output is the input file; it would be overwritten");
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
    } else if (errno == ENOENT) {
      special = false;
    } else {
      throw Failure(format("%s: %s", name.c_str(), strerror(errno)));
    }
  }

  if (!special) {
    regular_ = true;
    fd_ = make_temporary(directory_of(target_), name);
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
  } else if (streamable) {
    stream_ = true;
    fd_ = target_.empty() ? STDOUT_FILENO : open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw Failure(format("%s: cannot open for writing: %s", name.c_str(), strerror(errno)));
  } else {
    fd_ = unnamed_temporary_file(display_);
  }
}

Output::~Output() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) close(fd_);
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
    if (fd != STDOUT_FILENO && close(fd) != 0) throw Failure(format("%s: closing failed: %s", display_.c_str(), strerror(errno)));
    return;
  }
  // The spooled container, copied into the FIFO, device or standard output.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } spool{fd};
  if (lseek(fd, 0, SEEK_SET) != 0) throw Failure(format("%s: cannot rewind the temporary file: %s", display_.c_str(), strerror(errno)));
  const int to = target_.empty() ? STDOUT_FILENO : open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (to < 0) throw Failure(format("%s: cannot open for writing: %s", display_.c_str(), strerror(errno)));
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
  if (to != STDOUT_FILENO && close(to) != 0) throw Failure(format("%s: closing failed: %s", display_.c_str(), strerror(errno)));
}

}  // namespace dcr_filter
