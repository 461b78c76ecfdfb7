// An HTTP server on a loopback port for the length of a test (cpp-httplib).
#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace trevna::testing {

// Serves on 127.0.0.1 at a free port from construction to destruction (or
// stop()). `routes(server)` registers the handlers before the server listens;
// any further arguments construct the server (an httplib::SSLServer takes its
// certificate and key). An owner whose handlers use its other members declares
// the server last, so that it stops before those members go.
template <class Server = httplib::Server>
class BasicLoopbackServer {
 public:
  template <class Routes, class... ServerArgs>
  explicit BasicLoopbackServer(Routes&& routes, ServerArgs&&... server_args)
      : server_(std::forward<ServerArgs>(server_args)...) {
    std::forward<Routes>(routes)(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server that is not listening yet.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BasicLoopbackServer() { stop(); }
  BasicLoopbackServer(const BasicLoopbackServer&) = delete;
  BasicLoopbackServer& operator=(const BasicLoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (the scheme of a TLS server is the caller's to write).
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Stops listening and waits for the requests in hand; again is harmless.
  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

 private:
  Server server_;
  int port_ = 0;
  std::thread thread_;
};

using LoopbackServer = BasicLoopbackServer<>;

}  // namespace trevna::testing
