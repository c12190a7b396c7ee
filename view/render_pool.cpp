// Render workers: parked on a condition variable between calls; the caller
// publishes a task count and a generation, every thread (the caller too)
// claims task numbers from one counter until none is left, and the caller
// waits until the last task is done.
#include "view/render_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct RenderPool {
  std::mutex mutex;
  std::condition_variable wake;   // workers wait for a new generation or exit
  std::condition_variable done;   // the caller waits for the last task
  std::vector<std::thread> threads;
  const std::function<void(int)>* task = nullptr;  // valid while a call runs
  int tasks = 0;
  std::atomic<int> next{0};
  int finished = 0;                // tasks done in this generation (under mutex)
  int busy = 0;                    // workers inside this generation's tasks (under mutex)
  unsigned generation = 0;
  bool exit = false;
  int wanted = 0;                  // threads asked for (0: not decided yet)

  ~RenderPool() { stop(); }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      exit = true;
    }
    wake.notify_all();
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
    threads.clear();
    exit = false;
  }
};

RenderPool& pool() {
  static RenderPool p;
  return p;
}

thread_local bool in_worker = false;

int default_threads() {
  const unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hw == 0 ? 1u : hw, 1u, 8u));
}

// Claims and runs tasks until none is left; returns how many it ran.
int run_tasks(RenderPool& p, const std::function<void(int)>& task, int tasks) {
  int ran = 0;
  for (;;) {
    const int k = p.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= tasks) return ran;
    task(k);
    ++ran;
  }
}

void worker_main(RenderPool* p) {
  in_worker = true;
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(p->mutex);
  for (;;) {
    p->wake.wait(lock, [&] { return p->exit || p->generation != seen; });
    if (p->exit) return;
    seen = p->generation;
    if (!p->task) continue;  // woke after the call had ended
    const std::function<void(int)>* task = p->task;
    const int tasks = p->tasks;
    ++p->busy;
    lock.unlock();
    const int ran = run_tasks(*p, *task, tasks);
    lock.lock();
    p->finished += ran;
    // The caller returns only when no worker is still inside the claim loop,
    // so a late worker never claims a task of the next call with this one's.
    if (--p->busy == 0 && p->finished == tasks) p->done.notify_one();
  }
}

void ensure_threads(RenderPool& p) {
  if (p.wanted == 0) p.wanted = default_threads();
  const size_t workers = static_cast<size_t>(p.wanted - 1);
  if (p.threads.size() == workers) return;
  p.stop();
  try {
    for (size_t i = 0; i < workers; ++i) p.threads.emplace_back(worker_main, &p);
  } catch (const std::system_error&) {
    // Fewer threads than asked: the caller runs what the others do not.
  }
}

}  // namespace

int view_render_threads() {
  RenderPool& p = pool();
  return p.wanted == 0 ? default_threads() : p.wanted;
}

void view_set_render_threads(int n) {
  RenderPool& p = pool();
  p.wanted = std::clamp(n, 1, 64);
}

void view_parallel_for(int tasks, const std::function<void(int)>& task) {
  if (tasks <= 0) return;
  RenderPool& p = pool();
  if (in_worker || tasks == 1 || view_render_threads() == 1) {
    for (int k = 0; k < tasks; ++k) task(k);
    return;
  }
  ensure_threads(p);
  if (p.threads.empty()) {
    for (int k = 0; k < tasks; ++k) task(k);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.task = &task;
    p.tasks = tasks;
    p.finished = 0;
    p.next.store(0, std::memory_order_relaxed);
    ++p.generation;
  }
  p.wake.notify_all();
  in_worker = true;  // a nested call from a task runs inline
  const int ran = run_tasks(p, task, tasks);
  in_worker = false;
  std::unique_lock<std::mutex> lock(p.mutex);
  p.finished += ran;
  p.done.wait(lock, [&] { return p.finished == tasks && p.busy == 0; });
  p.task = nullptr;
}
