// Runs each bridge call on a thread of its own, so a slow call (an exchange
// rate fetch, a market-data refresh) never waits for another or for the UI.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace trevna::shell {

class CallRunner {
 public:
  CallRunner();
  void submit(std::function<void()> job);
  // Waits until no job runs, at most `limit`; true when none runs.
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the running threads, which may outlive the runner
};

}  // namespace trevna::shell
