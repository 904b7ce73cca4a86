// SPDX-License-Identifier: Apache-2.0
// Independent instances on different threads: each thread's output equals what the same calls
// give on one thread. Built and run under ThreadSanitizer as well (the tsan preset).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support.h"

using namespace dcr_test;

namespace {

// A stream of sound and silence in blocks of varying size, through one path.
std::vector<int32_t> run_stream(Path p, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  Instance inst(channels, path_rate(p));
  std::vector<int32_t> out;
  for (int b = 0; b < 200; ++b) {
    const size_t frames = 1 + rng() % 600;
    std::vector<int32_t> block(frames * size_t(channels), 0);
    if (b % 3 != 2)
      for (auto &v : block) v = loud_sample(p, rng) >> 2;
    const auto y = process(inst, p, block);
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}

}  // namespace

TEST(Threads, InstancesOnDifferentThreadsAreIndependent) {
  constexpr int kThreads = 6;
  std::vector<std::vector<int32_t>> expected(kThreads), got(kThreads);
  auto path_of = [](int t) { return Path(t % 3); };
  for (int t = 0; t < kThreads; ++t) expected[t] = run_stream(path_of(t), 1 + t % 2, uint32_t(t + 1));

  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();  // start together
      got[t] = run_stream(path_of(t), 1 + t % 2, uint32_t(t + 1));
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], expected[t]) << "thread " << t;
}
