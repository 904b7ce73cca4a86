/* SPDX-License-Identifier: Apache-2.0 */
/* Preloaded into dcr-filter by its tests: records each fsync, close and rename, with the file the
 * descriptor names (or the two names), one line each, into the file $DCR_SHIM_LOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static void record(const char *what, const char *a, const char *b) {
  const char *log = getenv("DCR_SHIM_LOG");
  if (log == NULL) return;
  char line[2 * 4096 + 64];
  const int n = snprintf(line, sizeof line, "%s %s%s%s\n", what, a, b ? " " : "", b ? b : "");
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (n > 0 && write(fd, line, (size_t)n) < 0) {
    /* nothing to do: the test sees the line missing */
  }
  syscall(SYS_close, fd);
}

static void record_fd(const char *what, int fd) {
  char link[64], name[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, sizeof name - 1);
  if (n <= 0) return;
  name[n] = '\0';
  record(what, name, NULL);
}

int fsync(int fd) {
  int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  record_fd("fsync", fd);
  return next(fd);
}

int close(int fd) {
  int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
  record_fd("close", fd);
  return next(fd);
}

int rename(const char *from, const char *to) {
  int (*next)(const char *, const char *) = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
  record("rename", from, to);
  return next(from, to);
}
