// SPDX-License-Identifier: Apache-2.0
// A fixed team of threads that runs one job in parallel and waits for it: job(k) for every k in
// 0..size()-1, k = 0 on the calling thread. The block loop spreads the channels of files with more
// than two over it, each channel's blocks on one thread in order. The threads start with every
// signal blocked, so that signals reach the main thread.
#ifndef DCR_FILTER_WORKERS_H
#define DCR_FILTER_WORKERS_H

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dcr_filter {

class Workers {
 public:
  // `size` threads in all, the caller's included (at least 1). Throws std::system_error when a
  // thread cannot be started.
  explicit Workers(int size) : size_(size < 1 ? 1 : size) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
      for (int k = 1; k < size_; ++k) threads_.emplace_back([this, k] { serve(k); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      stop();
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~Workers() { stop(); }
  Workers(const Workers &) = delete;
  Workers &operator=(const Workers &) = delete;

  int size() const { return size_; }

  // Runs job(0) here and job(1..size()-1) on the other threads; returns when all have returned.
  // The job must not throw.
  void run(const std::function<void(int)> &job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      pending_.store(size_ - 1);
      round_.store(round_.load() + 1);
    }
    start_.notify_all();
    job(0);
    if (settle([&] { return pending_.load() == 0; })) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_.load() == 0; });
  }

 private:
  // Waits a little for `ready` before a caller blocks: jobs come in quick succession while a
  // stream runs, and a sleeping thread takes longer to wake than a job takes.
  template <class Ready>
  static bool settle(Ready &&ready) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      std::this_thread::yield();
    }
    return ready();
  }

  void serve(int k) {
    unsigned seen = 0;
    for (;;) {
      const std::function<void(int)> *job;
      if (!settle([&] { return quit_.load() || round_.load() != seen; })) {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, [&] { return quit_.load() || round_.load() != seen; });
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (quit_.load()) return;
        seen = round_.load();
        job = job_;
      }
      (*job)(k);
      if (pending_.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_.store(true);
    }
    start_.notify_all();
    for (std::thread &t : threads_) t.join();
    threads_.clear();
  }

  const int size_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(int)> *job_ = nullptr;  // written under mutex_ before round_ moves
  std::atomic<unsigned> round_{0};
  std::atomic<int> pending_{0};
  std::atomic<bool> quit_{false};
};

}  // namespace dcr_filter

#endif
