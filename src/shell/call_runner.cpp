/*
 * Starts a detached thread for each job and counts the running ones, so that wait_idle can wait
 * for zero. The count lives in a State that each thread co-owns.
 */
#include "shell/call_runner.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace trevna::shell {

struct CallRunner::State {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
};

CallRunner::CallRunner() : state_(std::make_shared<State>()) {}

void CallRunner::submit(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    // Counted before the thread starts, so a wait_idle right after submit already sees the job.
    ++state_->running;
  }
  const auto finish = [](State& state) {
    std::lock_guard lock(state.mutex);
    if (--state.running == 0) state.idle.notify_all();
  };
  try {
    std::thread([state = state_, job = std::move(job), finish] {
      try {
        job();
      } catch (...) {
        // A job reports its own failures; nothing may end the process from here.
      }
      finish(*state);
    }).detach();
  } catch (...) {
    // No thread was started, so the count is taken back here.
    finish(*state_);
    throw;
  }
}

bool CallRunner::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->idle.wait_for(lock, limit, [this] { return state_->running == 0; });
}

}  // namespace trevna::shell
