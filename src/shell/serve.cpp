#include "shell/serve.h"

#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "shell/access.h"
#include "shell/browser.h"
#include "shell/serve_dialogs.h"
#include "shell/web_files.h"

namespace trevna::shell {

namespace {

// Request bodies: a project file uploaded by the page is the largest real
// one (a few kB, at most the 256 kB a saved record may have, escaped once).
constexpr size_t kMaxBody = 640u << 10;

// The page loads only its own scripts, styles and data; no other site may
// frame it. No inline styles either: the page sets styles through the DOM
// (which the policy allows), never as style attributes in markup. index.html
// carries the same policy for the window.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";

// Every connection gets a worker of its own as long as fewer than
// kMaxWorkers are busy, so slow or idle clients never hold up the page's own
// calls; beyond that, connections wait their turn. Idle workers end after a
// while. (The library's fixed pool let 16 idle keep-alive connections stall
// every other request.)
constexpr std::size_t kMaxWorkers = 128;
constexpr auto kWorkerIdle = std::chrono::seconds(20);
// Per-read deadline: a client that pauses longer than this while sending its
// request (or between requests on a kept-alive connection) is dropped.
constexpr time_t kReadTimeoutSeconds = 2;
constexpr time_t kKeepAliveSeconds = 2;

class ElasticPool final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> job) override {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    // Idle workers that have not yet picked up a job count once.
    if (jobs_.size() > idle_ && workers_ < kMaxWorkers) {
      ++workers_;
      try {
        std::thread([this] { work(); }).detach();
      } catch (...) {
        --workers_;  // the queued job waits for a running worker
      }
    }
    lock.unlock();
    wake_.notify_one();
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return workers_ == 0; });
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      const bool woke = wake_.wait_for(lock, kWorkerIdle, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty() && (stopping_ || !woke)) break;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
        // A connection's failure ends that connection only.
      }
      lock.lock();
    }
    if (--workers_ == 0) done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::function<void()>> jobs_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// {"error", "code", "args"}: the message's Chinese text with its code and arguments.
void answer_error(httplib::Response& response, int status, const CallOutcome& outcome) {
  response.status = status;
  response.set_content(base::dump_json(error_json(outcome)), "application/json; charset=utf-8");
}

void answer_error(httplib::Response& response, int status, const schema::Message& m,
                  Json args = Json::object()) {
  answer_error(response, status, outcome_of(CallOutcome::Status::refused, m, std::move(args)));
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

}  // namespace

struct LoopbackServer::Impl {
  BridgeCall call;
  std::filesystem::path web_root;
  std::string token = new_token();
  std::uint16_t port = 0;
  httplib::Server server;

  void serve_file(const httplib::Request& request, httplib::Response& response) const {
    const auto file = web_file(web_root, request.path);
    const auto content = file ? read_file(*file) : std::nullopt;
    if (!content) return answer_error(response, 404, schema::msg::kRequestNotFound);
    response.set_content(*content, std::string(content_type(*file)).c_str());
  }

  void serve_call(const httplib::Request& request, httplib::Response& response) const {
    if (!token_matches(request.get_header_value(kTokenHeader), token))
      return answer_error(response, 403, schema::msg::kRequestBadToken);
    Json args = Json::array();
    if (request.body.find_first_not_of(" \t\r\n") != std::string::npos) {
      try {
        args = base::parse_json(request.body);
      } catch (const base::JsonLimitError& e) {
        return answer_error(response, 400, schema::msg::kRequestJsonLimit, {{"reason", e.what()}});
      } catch (const InputError&) {
        return answer_error(response, 400, schema::msg::kRequestBadJson);
      }
    }
    const std::string op = request.matches[1];
    const CallOutcome outcome = run_call(call, op, args);
    if (outcome.ok()) return response.set_content(outcome.text, "application/json; charset=utf-8");
    answer_error(response, outcome.status == CallOutcome::Status::refused ? 400 : 500, outcome);
  }
};

LoopbackServer::LoopbackServer(BridgeCall call, std::filesystem::path web_root)
    : impl_(std::make_unique<Impl>()) {
  impl_->call = std::move(call);
  impl_->web_root = std::move(web_root);
  auto& server = impl_->server;
  Impl* impl = impl_.get();
  server.new_task_queue = [] { return new ElasticPool(); };
  server.set_payload_max_length(kMaxBody);
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // server share the port and take half of the requests: keep it exclusive.
  server.set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server.set_default_headers({{"Cache-Control", "no-store"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"X-Frame-Options", "DENY"},
                              {"Content-Security-Policy", kContentSecurityPolicy}});
  server.set_pre_routing_handler([impl](const httplib::Request& request, httplib::Response& response) {
    // A page of another site that got its name to resolve to 127.0.0.1 still sends its own name.
    if (host_allowed(request.get_header_value("Host"), impl->port))
      return httplib::Server::HandlerResponse::Unhandled;
    answer_error(response, 403, schema::msg::kRequestBadHost);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->serve_file(request, response);
  });
  server.Post("/api/([A-Za-z0-9_]+)", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->serve_call(request, response);
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    answer_error(response, 500, schema::msg::kInternalServer);
  });
}

LoopbackServer::~LoopbackServer() {
  stop();
}

void LoopbackServer::bind(std::uint16_t port) {
  auto& server = impl_->server;
  if (port == 0) {
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) throw std::runtime_error("无法在 127.0.0.1 上监听");
    impl_->port = static_cast<std::uint16_t>(bound);
  } else {
    if (!server.bind_to_port("127.0.0.1", port))
      throw std::runtime_error("无法在 127.0.0.1:" + std::to_string(port) + " 上监听（端口可能已被占用）");
    impl_->port = port;
  }
}

std::uint16_t LoopbackServer::port() const {
  return impl_->port;
}
const std::string& LoopbackServer::token() const {
  return impl_->token;
}

std::string LoopbackServer::start_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

bool LoopbackServer::run() {
  return impl_->server.listen_after_bind();
}
void LoopbackServer::stop() {
  impl_->server.stop();
}

namespace {

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void request_stop(int) {
  stop_requested = 1;
}

// SIGINT and SIGTERM end serving cleanly (calls in progress finish) instead of
// killing the process; the previous handlers come back at the end.
class StopSignals {
 public:
  StopSignals() {
    stop_requested = 0;
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_int_);
    sigaction(SIGTERM, &action, &previous_term_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &previous_int_, nullptr);
    sigaction(SIGTERM, &previous_term_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  static bool requested() { return stop_requested != 0; }

 private:
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
};

}  // namespace

int run_serve(const Bridge& bridge, const ServeOptions& options) {
  if (bridge.set_dialogs) bridge.set_dialogs(std::make_shared<ServeDialogs>());
  LoopbackServer server(bridge.call, options.web_root);
  try {
    server.bind(options.port);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  const StopSignals signals;
  std::cout
      << "Trevna 浏览器模式 / browser mode: " << server.start_url() << '\n'
      << "在浏览器中打开上面的地址；按 Ctrl+C 结束。 / Open the address above in a browser; Ctrl+C stops."
      << std::endl;

  std::filesystem::path start_page;
  if (options.open_browser) {
    try {
      start_page = open_in_browser(server.start_url());
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
    }
  }

  std::atomic<bool> done{false};
  std::thread watcher([&] {
    // Asked again until serving has ended: a stop before listening starts is lost.
    while (!done.load()) {
      if (StopSignals::requested()) server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const bool served = server.run();
  done = true;
  watcher.join();
  if (!start_page.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(start_page, ignored);
  }
  return served ? 0 : 1;
}

}  // namespace trevna::shell
