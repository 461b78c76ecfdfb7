// The loopback HTTP shell: the page and the bridge for a browser on this
// machine. Static files come from the web folder only; `POST /api/<op>` with
// a JSON array of arguments answers the call's JSON result, or
// {"error": message} with status 400 (bad input) or 500 (any other failure).
// Every request must name this server in its Host header, and every API call
// must carry the run's token in the X-Trevna-Token header.
//
// One thread reads every connection without blocking and hands a request to
// a worker only once it has arrived whole, so a slow or idle client holds no
// worker; requests that carry the token have workers kept for them, so
// clients without it cannot keep the page's calls waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "shell/bridge.h"

namespace trevna::shell {

inline constexpr const char* kTokenHeader = "X-Trevna-Token";

// What one client may take of the server.
struct ServeLimits {
  // A request's line, headers and body must all arrive within this time of
  // its first byte, however the client spaces them.
  std::chrono::milliseconds request_deadline{2000};
  // A connection that sends nothing this long after connecting or after its
  // last answer is closed.
  std::chrono::milliseconds idle{2000};
  // An answer the client has not taken in this time ends the connection.
  std::chrono::milliseconds answer_deadline{10000};
  // Open connections per client address and in all; a new one beyond either
  // first closes the oldest that never carried the token and is not being
  // answered, and is turned away when there is none.
  std::size_t connections_per_address = 256;
  std::size_t connections = 1024;
  // Workers for requests that carry the token (each call has one to itself up
  // to this count), and how many of them other requests may use at once.
  std::size_t workers = 128;
  std::size_t open_workers = 4;
};

// Runs jobs on threads started as needed, up to `workers`; idle threads end
// after a while. Jobs that carry the token come first, and at most
// `open_workers` of the others run at once: the rest of the threads are kept
// for the token's jobs.
class CallWorkers {
 public:
  CallWorkers(std::size_t workers, std::size_t open_workers);
  ~CallWorkers();
  CallWorkers(const CallWorkers&) = delete;
  CallWorkers& operator=(const CallWorkers&) = delete;
  void submit(bool carries_token, std::function<void()> job);
  // Drops the jobs not yet started and waits for the running ones.
  void shutdown();

 private:
  std::size_t runnable() const;
  void work();

  const std::size_t max_workers_;
  const std::size_t max_open_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::function<void()>> token_jobs_;
  std::deque<std::function<void()>> open_jobs_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  std::size_t open_running_ = 0;
  bool stopping_ = false;
};

class LoopbackServer {
 public:
  LoopbackServer(BridgeCall call, std::filesystem::path web_root, ServeLimits limits = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1 on `port`, or on a free port for 0. Throws
  // std::runtime_error with a message when the port cannot be had.
  void bind(std::uint16_t port);
  std::uint16_t port() const;
  const std::string& token() const;
  // The address a browser starts from: it carries the token in its fragment,
  // which browsers never send to the server.
  std::string start_url() const;
  // Serves until stop(); returns false when serving could not start. A stop()
  // before run() makes it return at once.
  bool run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct ServeOptions {
  std::filesystem::path web_root;
  std::uint16_t port = 0;  // 0: any free port
  bool open_browser = false;
};

// Attaches the HTTP shell's dialogs, prints the start URL and serves until
// SIGINT or SIGTERM. Returns the process exit status.
int run_serve(const Bridge& bridge, const ServeOptions& options);

}  // namespace trevna::shell
