/* SPDX-License-Identifier: Apache-2.0 */
/* Preloaded into dcr-filter by its tests: records each fsync, close and rename, with the file the
 * descriptor names (or the two names), one line each, into the file $DCR_SHIM_LOG. With
 * $DCR_SHIM_CLOSE_FAILS set, a close of a descriptor whose file's name contains it closes the
 * descriptor and then reports EIO, as a device or a network file system may. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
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

/* The file FD names into NAME (empty if none), recorded as WHAT. */
static void record_fd_name(const char *what, int fd, char *name, size_t room) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, room - 1);
  name[n > 0 ? n : 0] = '\0';
  if (n > 0) record(what, name, NULL);
}

static void record_fd(const char *what, int fd) {
  char name[4096];
  record_fd_name(what, fd, name, sizeof name);
}

int fsync(int fd) {
  int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  record_fd("fsync", fd);
  return next(fd);
}

int close(int fd) {
  int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
  char name[4096];
  record_fd_name("close", fd, name, sizeof name);
  const int r = next(fd);
  const char *fails = getenv("DCR_SHIM_CLOSE_FAILS");
  if (r == 0 && fails != NULL && *fails != '\0' && strstr(name, fails) != NULL) {
    errno = EIO;
    return -1;
  }
  return r;
}

int rename(const char *from, const char *to) {
  int (*next)(const char *, const char *) = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
  record("rename", from, to);
  return next(from, to);
}
