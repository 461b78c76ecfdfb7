// The loopback HTTP shell: the page and the bridge for a browser on this
// machine. Static files come from the web folder only; `POST /api/<op>` with
// a JSON array of arguments answers the call's JSON result, or
// {"error": message} with status 400 (bad input) or 500 (any other failure).
// Every request must name this server in its Host header, and every API call
// must carry the run's token in the X-Trevna-Token header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/bridge.h"

namespace trevna::shell {

inline constexpr const char* kTokenHeader = "X-Trevna-Token";

class LoopbackServer {
 public:
  LoopbackServer(BridgeCall call, std::filesystem::path web_root);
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
  // Serves until stop(); returns false when serving could not start.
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
