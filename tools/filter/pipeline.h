// SPDX-License-Identifier: Apache-2.0
// Three stages over a few recycled buffers: one thread reads, the calling thread processes, one
// thread writes, so that reading and writing overlap the library's work. Each stage sees the
// buffers in order. The first exception in any stage stops all three and is rethrown to the
// caller.
#ifndef DCR_FILTER_PIPELINE_H
#define DCR_FILTER_PIPELINE_H

#include <signal.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dcr_filter {

template <class Buffer>
class Pipeline {
 public:
  // `read` fills a buffer and returns false at the end (the buffer is then not passed on).
  using Read = std::function<bool(Buffer &)>;
  using Step = std::function<void(Buffer &)>;

  static void run(std::vector<Buffer> &buffers, const Read &read, const Step &process, const Step &write) {
    Pipeline p;
    for (Buffer &b : buffers) p.free_.push_back(&b);
    // The workers start with the signals blocked, so that signals reach the main thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread reader, writer;
    try {
      reader = std::thread([&] { p.guard([&] {
        for (Buffer *b; (b = p.take(p.free_)) != nullptr;) {
          if (!read(*b)) break;
          p.put(p.full_, b);
        }
        p.finish(p.full_);
      }); });
      writer = std::thread([&] { p.guard([&] {
        for (Buffer *b; (b = p.take(p.done_)) != nullptr;) {
          write(*b);
          p.put(p.free_, b);
        }
      }); });
    } catch (...) {  // a thread that could not be started: stop the other one
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      p.abandon();
      if (reader.joinable()) reader.join();
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    p.guard([&] {
      for (Buffer *b; (b = p.take(p.full_)) != nullptr;) {
        process(*b);
        p.put(p.done_, b);
      }
      p.finish(p.done_);
    });
    reader.join();
    writer.join();
    if (p.error_) std::rethrow_exception(p.error_);
  }

 private:
  struct Queue {
    std::deque<Buffer *> items;
    bool closed = false;
    void push_back(Buffer *b) { items.push_back(b); }
  };

  Buffer *take(Queue &q) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A buffer is usually a moment away: yield a few times before sleeping, since a thread asleep
    // on the condition variable takes longer to wake than a stage takes with a chunk.
    for (int i = 0; i < 64 && !(stop_ || !q.items.empty() || q.closed); ++i) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
    changed_.wait(lock, [&] { return stop_ || !q.items.empty() || q.closed; });
    if (stop_ || q.items.empty()) return nullptr;
    Buffer *b = q.items.front();
    q.items.pop_front();
    return b;
  }
  void put(Queue &q, Buffer *b) {
    std::lock_guard<std::mutex> lock(mutex_);
    q.items.push_back(b);
    changed_.notify_all();
  }
  void finish(Queue &q) {
    std::lock_guard<std::mutex> lock(mutex_);
    q.closed = true;
    changed_.notify_all();
  }
  void abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  template <class F>
  void guard(F &&f) {
    try {
      f();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
      stop_ = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Queue free_, full_, done_;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace dcr_filter

#endif
