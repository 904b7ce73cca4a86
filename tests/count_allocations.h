// SPDX-License-Identifier: Apache-2.0
// The process's allocator, counting while a flag is up, for tests that show a real-time callback
// allocates nothing. A plugin's calls reach these definitions, as the executable's symbols come
// first in the lookup order. Include it in one file of a test program, where the sanitizers'
// allocators are not in the way.
#ifndef DCR_TESTS_COUNT_ALLOCATIONS_H
#define DCR_TESTS_COUNT_ALLOCATIONS_H

#include <stddef.h>
#include <stdint.h>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);
namespace {
thread_local bool g_counting = false;
thread_local int g_allocator_calls = 0;
thread_local size_t g_largest_allocation = 0;  // bytes of the largest request while counting
inline void count_request(size_t bytes) {
  g_allocator_calls += g_counting;
  if (g_counting && bytes > g_largest_allocation) g_largest_allocation = bytes;
}
}  // namespace
extern "C" void *malloc(size_t n) {
  count_request(n);
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
  count_request(size != 0 && n > SIZE_MAX / size ? SIZE_MAX : n * size);
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
  count_request(n);
  return __libc_realloc(p, n);
}
extern "C" void free(void *p) {
  g_allocator_calls += g_counting && p != nullptr;
  __libc_free(p);
}

namespace {
// Whether these definitions are the process's allocator: not under valgrind, whose own allocator
// takes every call, so that a count of nothing proves nothing there and a count of something
// cannot be taken.
inline bool allocations_are_seen() {
  void *(*volatile allocate)(size_t) = malloc;
  const int before = g_allocator_calls;
  const bool was = g_counting;
  g_counting = true;
  void *p = allocate(16);
  g_counting = was;
  free(p);
  return g_allocator_calls != before;
}
}  // namespace

#endif
