#include "shell/serve.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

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
constexpr std::size_t kMaxBody = 640u << 10;
// Request line and headers together; a browser's are about 1 kB.
constexpr std::size_t kMaxHead = 32u << 10;
// Requests one connection may make before it is closed.
constexpr std::size_t kRequestsPerConnection = 1000;
// The listen queue takes bursts of new connections (the kernel caps it at
// net.core.somaxconn).
constexpr int kListenBacklog = 4096;
// How long a closing connection's unread input is drained, so that the client
// gets the last answer instead of a reset.
constexpr auto kLinger = std::chrono::milliseconds(1000);
// Deadlines are checked this often.
constexpr auto kSweep = std::chrono::milliseconds(50);
// A worker that has had nothing to do for this long ends; submit starts new ones when they are
// needed.
constexpr auto kWorkerIdle = std::chrono::seconds(20);

// The page loads only its own scripts, styles and data; no other site may
// frame it. No inline styles either: the page sets styles through the DOM
// (which the policy allows), never as style attributes in markup. index.html
// carries the same policy for the window.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";

// Used by the library's answers and by refusal_answer, so both kinds carry the same headers.
const httplib::Headers& default_headers() {
  static const httplib::Headers headers = {{"Cache-Control", "no-store"},
                                           {"X-Content-Type-Options", "nosniff"},
                                           {"Referrer-Policy", "no-referrer"},
                                           {"X-Frame-Options", "DENY"},
                                           {"Content-Security-Policy", kContentSecurityPolicy}};
  return headers;
}

// {"error", "code", "args"}: the message's Chinese text with its code and arguments.
void answer_error(httplib::Response& response, int status, const CallOutcome& outcome) {
  response.status = status;
  response.set_content(base::dump_json(error_json(outcome)), "application/json; charset=utf-8");
}

void answer_error(httplib::Response& response, int status, const schema::Message& m,
                  Json args = Json::object()) {
  answer_error(response, status, outcome_of(CallOutcome::Status::refused, m, std::move(args)));
}

// An empty file gives an empty string: inserting nothing sets the fail bit on `content`, not on
// `in`. A file that cannot be opened or read gives nullopt, which serve_file answers with 404.
std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

// The library's request handling (parsing, routing, answers), fed with
// requests that have already arrived whole.
class Router final : public httplib::Server {
 public:
  // Opens up the library's protected entry point for one request. `close` makes the answer
  // announce that the connection ends; `closed` comes back true when the client asked for that
  // itself.
  bool answer(httplib::Stream& stream, bool close, bool& closed) {
    return process_request(stream, close, closed, nullptr);
  }
};

// One request in memory, its answer collected in memory.
class Exchange final : public httplib::Stream {
 public:
  Exchange(std::string request, std::string peer, int peer_port, std::uint16_t port)
      : request_(std::move(request)), peer_(std::move(peer)), peer_port_(peer_port), port_(port) {}
  bool is_readable() const override { return read_ < request_.size(); }
  bool is_writable() const override { return true; }
  // Returns 0 once the request is used up, which the library takes as the end of the stream, so a
  // worker cannot block waiting for a client.
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, request_.size() - read_);
    std::memcpy(ptr, request_.data() + read_, n);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_;
    port = peer_port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = port_;
  }
  // There is no descriptor to offer: the real socket stays with the reading thread.
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string take_answer() { return std::move(answer_); }

 private:
  std::string request_;
  std::size_t read_ = 0;
  std::string answer_;
  std::string peer_;
  int peer_port_;
  std::uint16_t port_;
};

// Header names ignore letter case. The casts matter because std::tolower is undefined for negative
// char values.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What the reading thread needs of a request head; the head handed on to the
// library leaves out Accept-Encoding (answers go out plain: on loopback,
// compressing costs more time than it saves) and Expect (this thread has
// answered it already).
struct Head {
  std::size_t length = 0;  // of the head in the buffer, blank line included
  // Declared length of the body, 0 without Content-Length. The whole request takes length + body
  // bytes of the buffer.
  std::size_t body = 0;
  // The request line and the headers kept for the library, ending in a blank line.
  std::string forwarded;
  std::string token;
  bool expects_continue = false;
};

// A refusal made before the library sees the request. `reason` is the phrase of the status line;
// `message` is not owned and must outlive the refusal.
struct Refusal {
  int status;
  const char* reason;
  const schema::Message* message;
  Json args = Json::object();
};

// The head at the start of `in`: nothing while it is incomplete, a refusal
// for one the server does not take.
std::optional<Head> parse_head(std::string_view in, std::optional<Refusal>& refusal) {
  const size_t end = in.find("\r\n\r\n");
  // A missing end just means more bytes are needed, until 32768 have arrived without one.
  // Returning nothing with no refusal set tells next_request to wait.
  if (end == std::string_view::npos || end + 4 > kMaxHead) {
    if (in.size() >= kMaxHead)
      refusal = Refusal{431, "Request Header Fields Too Large", &schema::msg::kRequestBadHead};
    return std::nullopt;
  }
  Head head;
  head.length = end + 4;
  std::optional<std::size_t> length;
  size_t line_start = 0;
  // `end` is where the last header's line break begins, so the loop stops once it has stepped over
  // that. For "GET / HTTP/1.1\r\nHost: a\r\n\r\n" `end` is 23, the second line moves line_start to
  // 25, and head.length is 27.
  while (line_start < end + 2) {
    const size_t line_end = in.find("\r\n", line_start);
    const std::string_view line = in.substr(line_start, line_end - line_start);
    line_start = line_end + 2;
    const size_t colon = line.find(':');
    // The first line is appended whatever it contains, so an empty `forwarded` identifies it.
    // Without this test a request line with a colon could be read as a header.
    const bool request_line = head.forwarded.empty();
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : trim_blanks(line.substr(0, colon));
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : trim_blanks(line.substr(colon + 1));
    // The buffer is cut by this number, so it must be unambiguous: digits only, and repeated
    // headers must agree ("5" twice passes, "5" and "6" give 400). At most 15 digits keeps
    // std::stoull from overflowing.
    if (!request_line && same_name(name, "Content-Length")) {
      if (value.empty() || value.size() > 15 ||
          value.find_first_not_of("0123456789") != std::string_view::npos ||
          (length && *length != std::stoull(std::string(value)))) {
        refusal = Refusal{400, "Bad Request", &schema::msg::kRequestBadHead};
        return std::nullopt;
      }
      length = std::stoull(std::string(value));
    } else if (!request_line && same_name(name, "Transfer-Encoding")) {
      // The end of a body is known from Content-Length alone, so chunked bodies are turned away.
      refusal = Refusal{411, "Length Required", &schema::msg::kRequestNoLength};
      return std::nullopt;
    } else if (!request_line && same_name(name, "Accept-Encoding")) {
      continue;
    } else if (!request_line && same_name(name, "Expect")) {
      head.expects_continue = same_name(value, "100-continue");
      continue;
    } else if (!request_line && same_name(name, kTokenHeader)) {
      // Used for choosing the queue and for sparing the connection from eviction. The header is
      // forwarded as well, and serve_call makes its own check before running anything.
      head.token = std::string(value);
    }
    head.forwarded.append(line).append("\r\n");
  }
  head.forwarded.append("\r\n");
  head.body = length.value_or(0);
  // Judged from the head, so a body declared above 655360 bytes is refused without waiting for it
  // to arrive.
  if (head.body > kMaxBody) {
    refusal = Refusal{413, "Payload Too Large", &schema::msg::kRequestTooLarge, {{"kb", kMaxBody >> 10}}};
    return std::nullopt;
  }
  return head;
}

// A whole answer of the reading thread itself, which closes the connection.
std::string refusal_answer(const Refusal& refusal) {
  const std::string body =
      base::dump_json(error_json(outcome_of(CallOutcome::Status::refused, *refusal.message, refusal.args)));
  // Written by hand because the library takes no part in these answers. The Content-Length counts
  // the body's bytes, which matters with Chinese text.
  std::string answer = "HTTP/1.1 " + std::to_string(refusal.status) + " " + refusal.reason + "\r\n";
  for (const auto& [name, value] : default_headers()) answer += name + ": " + value + "\r\n";
  answer +=
      "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  return answer;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// There is at least one worker, and jobs without the token may occupy no more than the pool holds.
// With 8 workers and 2 open ones, 6 stay available to jobs that carry the token however many
// others wait.
CallWorkers::CallWorkers(std::size_t workers, std::size_t open_workers)
    : max_workers_(std::max<std::size_t>(workers, 1)), max_open_(std::min(open_workers, max_workers_)) {}

CallWorkers::~CallWorkers() {
  shutdown();
}

// Jobs that could start now; the caller holds mutex_. With 1 token job and 5 open jobs waiting, a
// limit of 2 and 1 open job running, this is 1 + min(5, 1) = 2.
std::size_t CallWorkers::runnable() const {
  return token_jobs_.size() + std::min(open_jobs_.size(), max_open_ - open_running_);
}

// Starts a thread when the idle ones cannot cover the runnable jobs and the limit allows it. After
// shutdown has begun a job is dropped without notice.
void CallWorkers::submit(bool carries_token, std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  (carries_token ? token_jobs_ : open_jobs_).push_back(std::move(job));
  // Idle workers that have not yet picked up a job count once.
  if (runnable() > idle_ && workers_ < max_workers_) {
    // Counted before the thread exists and under the lock, so that the limit holds and shutdown
    // waits for a thread that has not begun yet.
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

// Drops waiting jobs, lets running ones finish and returns when the last worker has left. The
// threads are detached, so this count is what keeps them from outliving the pool. It may be called
// repeatedly, but not from a job, which would wait for itself.
void CallWorkers::shutdown() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  token_jobs_.clear();
  open_jobs_.clear();
  wake_.notify_all();
  done_.wait(lock, [this] { return workers_ == 0; });
}

void CallWorkers::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool woke = wake_.wait_for(lock, kWorkerIdle, [this] { return stopping_ || runnable() > 0; });
    --idle_;
    // Leaves on shutdown even if jobs were queued, or after the idle time has passed with nothing
    // to run.
    if (stopping_ || (!woke && runnable() == 0)) break;
    if (runnable() == 0) continue;
    // Jobs with the token go first; an open job is taken when none of those waits. The runnable()
    // test above has already made sure that the open limit leaves a place.
    const bool open = token_jobs_.empty();
    auto& jobs = open ? open_jobs_ : token_jobs_;
    std::function<void()> job = std::move(jobs.front());
    jobs.pop_front();
    if (open) ++open_running_;
    // The job runs without the lock, so other workers and submit can go on meanwhile.
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A request's failure ends that request only.
    }
    lock.lock();
    if (open) {
      --open_running_;
      // The end of an open job frees a place under the limit, which can make a waiting open job
      // runnable without any new submit to announce it.
      if (!open_jobs_.empty()) wake_.notify_one();
    }
  }
  // Signalled with the lock still held, so shutdown cannot return and let the pool be destroyed in
  // the middle of this call.
  if (--workers_ == 0) done_.notify_all();
}

// State of one server. Connections, their counters and epoll events are handled on the thread
// inside serve(); workers pass results back through `answers` and wake_fd.
struct LoopbackServer::Impl {
  // A connection goes from idle to reading at its first byte, to working when a request is whole,
  // and to writing when the answer is there. Then it returns to idle, or goes to closing when it
  // is to end.
  enum class Phase { idle, reading, working, writing, closing };

  struct Connection {
    int fd = -1;
    std::string peer;
    int peer_port = 0;
    Phase phase = Phase::idle;
    // What runs out depends on the phase: the wait for a request, its arrival, the sending of an
    // answer or the final drain. It is not looked at while a worker has the request.
    Clock::time_point deadline;
    // Received bytes not yet handed on; they can include the start of the client's next request.
    std::string in;
    std::string out;
    std::size_t sent = 0;
    std::size_t requests = 0;
    bool carried_token = false;  // once, with the run's token
    bool continue_sent = false;
    bool close_after = false;
    // The client hung up during `working`. The entry stays until the worker's answer comes back
    // and take_answers closes it.
    bool peer_gone = false;
  };

  // Names its connection by id, so a worker needs no access to the connection table.
  struct Answer {
    std::uint64_t id;
    std::string bytes;
    bool close;
  };

  static constexpr std::uint64_t kListenId = 0;
  static constexpr std::uint64_t kWakeId = 1;

  BridgeCall call;
  std::filesystem::path web_root;
  ServeLimits limits;
  std::string token = new_token();
  std::uint16_t port = 0;
  Router router;
  // Built from `limits`, so it has to be declared after it.
  CallWorkers workers{limits.workers, limits.open_workers};

  int listen_fd = -1;
  int wake_fd = -1;
  int epoll_fd = -1;
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};
  // Guards `answers`, which workers fill and the reading thread empties.
  std::mutex answers_mutex;
  std::vector<Answer> answers;

  // Only the reading thread touches these.
  std::unordered_map<std::uint64_t, Connection> connections;
  // Open connections per client address; close_connection removes an entry that reaches zero.
  std::unordered_map<std::string, std::size_t> per_address;
  // Ids 0 and 1 are the listening socket and the wake-up. Ids are not reused, unlike descriptors,
  // so a stale event cannot reach a newer connection.
  std::uint64_t next_id = 2;
  bool accept_paused = false;

  Impl(BridgeCall c, std::filesystem::path root, ServeLimits l)
      : call(std::move(c)), web_root(std::move(root)), limits(l) {
    epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_fd < 0 || wake_fd < 0) {
      for (int fd : {wake_fd, epoll_fd})
        if (fd >= 0) ::close(fd);
      throw std::system_error(errno, std::generic_category(), "epoll");
    }
    watch(kWakeId, wake_fd, EPOLLIN, EPOLL_CTL_ADD);
  }

  ~Impl() {
    for (auto& [id, connection] : connections) ::close(connection.fd);
    for (int fd : {listen_fd, wake_fd, epoll_fd})
      if (fd >= 0) ::close(fd);
  }

  // Asks for no token, since the page has to load before its script can present one.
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
    // An empty or blank body means a call without arguments.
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
    // Input the bridge refused is the client's error, 400; any other failure is 500.
    answer_error(response, outcome.status == CallOutcome::Status::refused ? 400 : 500, outcome);
  }

  // With `events` 0 epoll still reports errors and hang-ups, which the working phase relies on.
  void watch(std::uint64_t id, int fd, std::uint32_t events, int op = EPOLL_CTL_MOD) const {
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    ::epoll_ctl(epoll_fd, op, fd, &event);
  }

  // Used by workers and by stop(). Writes add up in the eventfd's counter, so several wake-ups may
  // be taken in one turn.
  void wake() const {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }

  // Erases the entry, so any reference to its Connection is dead afterwards. Methods that may end
  // here, such as flush, refuse and next_request, must be the last thing a caller does with that
  // connection.
  void close_connection(std::uint64_t id) {
    const auto found = connections.find(id);
    if (found == connections.end()) return;
    ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, found->second.fd, nullptr);
    ::close(found->second.fd);
    if (--per_address[found->second.peer] == 0) per_address.erase(found->second.peer);
    connections.erase(found);
  }

  // The oldest connection that never carried the token and is waiting for or
  // sending a request, or closing (of `peer` unless empty).
  std::optional<std::uint64_t> evictable(const std::string& peer) const {
    // Ids grow with every connection, so the smallest is the oldest. Connections with a request at
    // a worker or an answer on its way are left alone.
    std::optional<std::uint64_t> oldest;
    for (const auto& [id, c] : connections)
      if (!c.carried_token &&
          (c.phase == Phase::idle || c.phase == Phase::reading || c.phase == Phase::closing) &&
          (peer.empty() || c.peer == peer) && (!oldest || id < *oldest))
        oldest = id;
    return oldest;
  }

  // Makes room for one more connection from `peer`; false when there is none.
  bool make_room(const std::string& peer) {
    // The address's own limit comes first: closing one of its connections also lowers the total,
    // which may make the second eviction unnecessary. At a limit of 64 with 64 open, one is closed
    // so that the newcomer is the 64th.
    const auto count = per_address.find(peer);
    if (count != per_address.end() && count->second >= limits.connections_per_address) {
      const auto victim = evictable(peer);
      if (!victim) return false;
      close_connection(*victim);
    }
    if (connections.size() >= limits.connections) {
      const auto victim = evictable("");
      if (!victim) return false;
      close_connection(*victim);
    }
    return true;
  }

  // Takes waiting connections until accept4 has no more to give.
  void accept_all() {
    while (true) {
      sockaddr_in address{};
      socklen_t size = sizeof address;
      const int fd =
          ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // These concern a single attempt or a single connection; the next one may succeed.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: wait for the next sweep rather than spin.
          const auto victim = evictable("");
          if (victim) {
            close_connection(*victim);
            continue;
          }
          // The listening socket stays ready while connections wait, so leaving it watched would
          // make epoll_wait return at once each time. sweep() turns it on again.
          accept_paused = true;
          watch(kListenId, listen_fd, 0);
        }
        return;
      }
      const int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
      const std::string peer = text;
      if (!make_room(peer)) {
        // Sent once without waiting: the socket does not block, and a refused client gets no entry
        // that could hold a remainder.
        const std::string answer = refusal_answer({503, "Service Unavailable", &schema::msg::kRequestBusy});
        (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
        continue;
      }
      const std::uint64_t id = next_id++;
      Connection& c = connections[id];
      c.fd = fd;
      c.peer = peer;
      c.peer_port = ntohs(address.sin_port);
      c.deadline = Clock::now() + limits.idle;
      ++per_address[peer];
      watch(id, fd, EPOLLIN, EPOLL_CTL_ADD);
    }
  }

  // What the client has sent is discarded, because after a refusal it is not known where a next
  // request would start.
  void refuse(std::uint64_t id, Connection& c, const Refusal& refusal) {
    c.in.clear();
    start_answer(id, c, refusal_answer(refusal), true);
  }

  // Tries to send at once, since most answers need no wait for EPOLLOUT. The connection may be
  // gone on return.
  void start_answer(std::uint64_t id, Connection& c, std::string bytes, bool close) {
    c.out = std::move(bytes);
    c.sent = 0;
    c.close_after = close;
    c.phase = Phase::writing;
    c.deadline = Clock::now() + limits.answer_deadline;
    flush(id, c);
  }

  void flush(std::uint64_t id, Connection& c) {
    while (c.sent < c.out.size()) {
      // MSG_NOSIGNAL turns a broken connection into an error code; otherwise SIGPIPE could end the
      // process.
      const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (n > 0) {
        c.sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The socket's buffer is full. The next EPOLLOUT event calls flush again, which continues
        // at `sent`.
        watch(id, c.fd, EPOLLOUT);
        return;
      } else {
        return close_connection(id);
      }
    }
    c.out.clear();
    if (c.close_after) {
      // Half-close and drain what the client still sends, so the answer is not lost to a reset.
      ::shutdown(c.fd, SHUT_WR);
      c.in.clear();
      c.phase = Phase::closing;
      c.deadline = Clock::now() + kLinger;
      watch(id, c.fd, EPOLLIN);
      return;
    }
    c.phase = Phase::idle;
    c.deadline = Clock::now() + limits.idle;
    watch(id, c.fd, EPOLLIN);
    // A client may send its next request before it has this answer. Those bytes have already left
    // the socket, so no event would announce them and they are handled here.
    if (!c.in.empty()) {
      c.phase = Phase::reading;
      c.deadline = Clock::now() + limits.request_deadline;
      next_request(id, c);
    }
  }

  // Hands the request at the start of the buffer to a worker once it is whole.
  void next_request(std::uint64_t id, Connection& c) {
    std::optional<Refusal> refusal;
    const auto head = parse_head(c.in, refusal);
    if (refusal) return refuse(id, c, *refusal);
    if (!head) return;
    // With a head of 300 bytes and a body of 20 this waits for 320; if 330 have arrived, the last
    // 10 stay in `in` for the next request.
    if (c.in.size() < head->length + head->body) {
      // A client that sent Expect holds its body back until it gets this interim answer;
      // continue_sent keeps it to one per request.
      if (head->expects_continue && !c.continue_sent) {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        c.continue_sent = true;
      }
      return;
    }
    std::string request = head->forwarded + c.in.substr(head->length, head->body);
    c.in.erase(0, head->length + head->body);
    c.continue_sent = false;
    const bool carries_token = token_matches(head->token, token);
    // Stays set for the life of the connection, which from now on is not evicted to make room.
    if (carries_token) c.carried_token = true;
    // The 1000th request is still answered, and its answer closes the connection.
    const bool last = ++c.requests >= kRequestsPerConnection;
    c.phase = Phase::working;
    // No more input is read until the answer is out. One connection thus has one request at work
    // at a time, and its answers keep their order.
    watch(id, c.fd, 0);
    // Takes copies of what it needs and no reference to the connection, which belongs to the
    // reading thread.
    workers.submit(carries_token, [this, id, last, request = std::move(request), peer = c.peer,
                                   peer_port = c.peer_port]() mutable {
      Exchange exchange(std::move(request), std::move(peer), peer_port, port);
      bool closed = false;
      bool answered = false;
      try {
        answered = router.answer(exchange, last, closed);
      } catch (...) {
        answered = false;
      }
      {
        std::lock_guard lock(answers_mutex);
        // An exchange that failed closes the connection, as its answer may be missing or cut
        // short.
        answers.push_back({id, exchange.take_answer(), closed || last || !answered});
      }
      wake();
    });
  }

  void receive(std::uint64_t id, Connection& c) {
    char buffer[16384];
    // A bounded share per turn, so one fast sender does not starve the rest.
    for (int turn = 0; turn < 16; ++turn) {
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        // Input that arrives while closing is read and thrown away.
        if (c.phase == Phase::closing) continue;
        c.in.append(buffer, static_cast<std::size_t>(n));
        // Enough for the largest head and body the server takes, plus one buffer: 32 + 640 + 16 =
        // 688 KiB. What remains stays in the socket, and epoll reports it again.
        if (c.in.size() > kMaxHead + kMaxBody + sizeof buffer) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      return close_connection(id);  // the client closed or failed
    }
    if (c.phase == Phase::closing || c.in.empty()) return;
    if (c.phase == Phase::idle) {
      // The deadline starts at the first byte and is not extended by later ones, so sending slowly
      // does not hold the connection open longer.
      c.phase = Phase::reading;
      c.deadline = Clock::now() + limits.request_deadline;
    }
    next_request(id, c);
  }

  void on_event(std::uint64_t id, std::uint32_t events) {
    // An earlier event of the same batch may have closed this connection, for example to make room
    // for another.
    const auto found = connections.find(id);
    if (found == connections.end()) return;
    Connection& c = found->second;
    switch (c.phase) {
      // The descriptor is taken out of epoll because a hang-up stays reported and would end every
      // wait at once. It stays open until take_answers meets peer_gone.
      case Phase::working:
        // Only a hang-up or an error can be reported now; the answer finds the connection gone.
        c.peer_gone = true;
        ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c.fd, nullptr);
        return;
      case Phase::writing:
        if (events & (EPOLLERR | EPOLLHUP)) return close_connection(id);
        return flush(id, c);
      default:
        return receive(id, c);
    }
  }

  void take_answers() {
    // The counter is reset before the answers are taken. An answer added after the swap then
    // causes another wake-up instead of being left behind.
    std::uint64_t count = 0;
    (void)!::read(wake_fd, &count, sizeof count);
    std::vector<Answer> ready;
    {
      std::lock_guard lock(answers_mutex);
      ready.swap(answers);
    }
    for (auto& answer : ready) {
      const auto found = connections.find(answer.id);
      if (found == connections.end()) continue;
      if (found->second.peer_gone) {
        close_connection(answer.id);
        continue;
      }
      start_answer(answer.id, found->second, std::move(answer.bytes), answer.close);
    }
  }

  void sweep() {
    const auto now = Clock::now();
    // Collected first, because closing a connection erases it from the map being walked.
    std::vector<std::uint64_t> late;
    for (const auto& [id, c] : connections)
      if (c.phase != Phase::working && c.deadline <= now) late.push_back(id);
    for (const std::uint64_t id : late) {
      Connection& c = connections.at(id);
      // A client that began a request is told why it ends; idle, stalled or draining connections
      // are simply closed. A limit of 1500 ms is shown as 1.5 with one decimal, 10000 ms as 10
      // with none.
      if (c.phase == Phase::reading)
        refuse(id, c,
               {408,
                "Request Timeout",
                &schema::msg::kRequestTimeout,
                {{"seconds",
                  {{"number", static_cast<double>(limits.request_deadline.count()) / 1000.0},
                   {"decimals", limits.request_deadline.count() % 1000 == 0 ? 0 : 1}}}}});
      else
        close_connection(id);
    }
    if (accept_paused) {
      accept_paused = false;
      watch(kListenId, listen_fd, EPOLLIN);
    }
  }

  bool serve() {
    epoll_event events[256];
    auto next_sweep = Clock::now() + kSweep;
    while (!stopping.load()) {
      // Wakes at least every 50 ms so that deadlines are checked without traffic. An interrupted
      // wait returns -1, for which the event loop below runs zero times.
      const int n = ::epoll_wait(epoll_fd, events, 256, static_cast<int>(kSweep.count()));
      if (n < 0 && errno != EINTR) return false;
      for (int i = 0; i < n; ++i) {
        const std::uint64_t id = events[i].data.u64;
        if (id == kListenId)
          accept_all();
        else if (id == kWakeId)
          take_answers();
        else
          on_event(id, events[i].events);
      }
      if (Clock::now() >= next_sweep) {
        sweep();
        next_sweep = Clock::now() + kSweep;
      }
    }
    return true;
  }
};

// Sets up the library's routes. The handlers keep a plain pointer to the Impl, which owns the
// router and so lives as long as they do.
LoopbackServer::LoopbackServer(BridgeCall call, std::filesystem::path web_root, ServeLimits limits)
    : impl_(std::make_unique<Impl>(std::move(call), std::move(web_root), limits)) {
  auto& router = impl_->router;
  Impl* impl = impl_.get();
  router.set_payload_max_length(kMaxBody);
  router.set_keep_alive_timeout(
      std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits.idle).count()));
  router.set_keep_alive_max_count(kRequestsPerConnection);
  router.set_default_headers(default_headers());
  // Runs before routing, so page files and API calls both pass the host check. The port is read at
  // each request because bind() sets it later.
  router.set_pre_routing_handler([impl](const httplib::Request& request, httplib::Response& response) {
    // A page of another site that got its name to resolve to 127.0.0.1 still sends its own name.
    if (host_allowed(request.get_header_value("Host"), impl->port))
      return httplib::Server::HandlerResponse::Unhandled;
    answer_error(response, 403, schema::msg::kRequestBadHost);
    return httplib::Server::HandlerResponse::Handled;
  });
  router.Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->serve_file(request, response);
  });
  // The operation's name is the captured group, letters, digits and underscores, which serve_call
  // reads as matches[1].
  router.Post("/api/([A-Za-z0-9_]+)", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->serve_call(request, response);
  });
  router.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    answer_error(response, 500, schema::msg::kInternalServer);
  });
}

// The workers must be gone before the members are destroyed: `answers` and its mutex are declared
// after the pool, so they would go first while a job could still use them.
LoopbackServer::~LoopbackServer() {
  stop();
  impl_->workers.shutdown();
}

// Must come before run(). With port 0 the system picks a free port, which getsockname reads back
// for start_url and the host check.
void LoopbackServer::bind(std::uint16_t port) {
  auto fail = [&] {
    if (port == 0) throw std::runtime_error("无法在 127.0.0.1 上监听");
    throw std::runtime_error("无法在 127.0.0.1:" + std::to_string(port) + " 上监听（端口可能已被占用）");
  };
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) fail();
  // SO_REUSEADDR only: SO_REUSEPORT would let a second server share the port
  // and take half of the requests.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kListenBacklog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    fail();
  }
  // The old socket is given up only once the new one listens, so a failed bind leaves the earlier
  // state in place.
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  impl_->listen_fd = fd;
  impl_->port = ntohs(address.sin_port);
}

std::uint16_t LoopbackServer::port() const {
  return impl_->port;
}
const std::string& LoopbackServer::token() const {
  return impl_->token;
}

// The token stands in the fragment, which browsers keep to themselves and do not send with the
// request for the page.
std::string LoopbackServer::start_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

// Serves on the calling thread until stop() or an epoll failure. It works once per server:
// `running` is not reset and the workers are shut down at the end, so a second call returns false,
// as does one before bind().
bool LoopbackServer::run() {
  Impl& impl = *impl_;
  if (impl.listen_fd < 0 || impl.running.exchange(true)) return false;
  impl.watch(Impl::kListenId, impl.listen_fd, EPOLLIN, EPOLL_CTL_ADD);
  const bool served = impl.serve();
  // Calls in progress finish; their answers go nowhere.
  impl.workers.shutdown();
  // The ids are copied because close_connection erases from the map.
  std::vector<std::uint64_t> open;
  for (const auto& [id, c] : impl.connections) open.push_back(id);
  for (const std::uint64_t id : open) impl.close_connection(id);
  return served;
}

// May be called from another thread. The flag is set before the wake-up, so the loop sees it as
// soon as epoll_wait returns.
void LoopbackServer::stop() {
  impl_->stopping = true;
  impl_->wake();
}

namespace {

// The type a signal handler may write to. The handler does no more than that; run_serve's watcher
// thread turns the flag into a stop().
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
  // A copy would put the previous handlers back a second time.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  static bool requested() { return stop_requested != 0; }

 private:
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
};

}  // namespace

// Returns 1 when the port cannot be opened or serving breaks off, and 0 after a requested stop.
int run_serve(const Bridge& bridge, const ServeOptions& options) {
  if (bridge.set_dialogs) bridge.set_dialogs(std::make_shared<ServeDialogs>());
  LoopbackServer server(bridge.call, options.web_root);
  try {
    server.bind(options.port);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  // Installed before the address is shown, so Ctrl+C from then on leads to the clean-up below. The
  // previous handlers return when this goes out of scope.
  const StopSignals signals;
  std::cout
      << "Trevna 浏览器模式 / browser mode: " << server.start_url() << '\n'
      << "在浏览器中打开上面的地址；按 Ctrl+C 结束。 / Open the address above in a browser; Ctrl+C stops."
      << std::endl;

  std::filesystem::path start_page;
  if (options.open_browser) {
    try {
      // A browser that does not start is reported but does not end the server, as the printed
      // address still works.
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
  // Must be set before the join, since the watcher loops until it sees it.
  done = true;
  watcher.join();
  // The start page contains the address with the token, so its folder is removed when serving
  // ends; a failure to remove it does not change the exit status.
  if (!start_page.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(start_page, ignored);
  }
  return served ? 0 : 1;
}

}  // namespace trevna::shell
