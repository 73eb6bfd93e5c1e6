// The shell's worker pool, on which plugin command bodies run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/once_function.h"

namespace corvina::shell {

// A unit of work for a worker; it runs once and owns what it captures, such as a Responder.
using Task = OnceFunction<void()>;

// A small fixed pool of worker threads. Owns its threads: the destructor stops taking tasks,
// lets the workers finish every task already queued, and joins them. A task spawned after the
// shutdown has begun is destroyed without running, so whatever it owns (a Responder rejects)
// is released cleanly. Tasks must not throw; one that does ends the process.
class Runtime {
 public:
  static constexpr std::size_t default_threads = 2;

  explicit Runtime(std::size_t threads = default_threads);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  // Queues a task for a worker; never runs it on the calling thread. Returns false when the
  // pool is shutting down and the task was discarded.
  bool spawn(Task task);

  std::size_t thread_count() const { return workers_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace corvina::shell
