// The loopback HTTP shell: static files, API calls, and who is turned away.
#include "shell/serve.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/errors.h"
#include "base/json.h"
#include "shell_test_support.h"

namespace trevna::shell {
namespace {

// Calls of `meet` wait for each other: each answers true once kMeeting calls
// are inside the bridge at once, false after five seconds alone.
constexpr int kMeeting = 4;
std::mutex meeting_mutex;
std::condition_variable meeting_changed;
// Guarded by meeting_mutex and never reset: once four calls have arrived in this process, later
// calls of meet() answer true at once.
int meeting_arrived = 0;

bool meet() {
  std::unique_lock lock(meeting_mutex);
  // Only the fourth arrival wakes the others. The predicate below is checked before waiting too,
  // so that fourth call returns at once and an early or spurious wake-up does no harm.
  if (++meeting_arrived == kMeeting) meeting_changed.notify_all();
  return meeting_changed.wait_for(lock, std::chrono::seconds(5), [] { return meeting_arrived >= kMeeting; });
}

// A stand-in bridge: `echo` answers its arguments after the delay its second
// argument gives (ms), `meet` above, `nan` a non-finite number, `boom` fails,
// anything else is an unknown operation.
Json fake_answer(std::string_view op, const Json& args) {
  if (op == "meet") return meet();
  if (op == "echo") {
    // The delay is optional: ["x"] answers at once, [3,200] answers {"echo":3} after 200 ms, and
    // an empty list answers null.
    if (args.size() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(args[1].get<int>()));
    return Json{{"echo", args.empty() ? Json() : args[0]}};
  }
  if (op == "nan") return Json{{"irr", std::numeric_limits<double>::quiet_NaN()}};
  if (op == "boom") throw std::runtime_error("写入失败：磁盘已满");
  throw InputError("未知操作", std::string(op));
}

// Atomic because calls overlap on several threads. It counts up before the answer is made, so
// failing calls count too; tests compare its value before and after to show that a request never
// got here.
std::atomic<int> bridge_calls{0};

std::string fake_call(std::string_view op, const Json& args) {
  ++bridge_calls;
  return base::dump_json(fake_answer(op, args));
}

// Runs a real server on its own thread for each test, with a small web folder and a client on the
// chosen port. The order in SetUp matters: the port is known only after bind(), and run() has to
// be going before the client can get an answer.
class ServeTest : public ::testing::Test {
 protected:
  // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect
  // before the server is built.
  virtual ServeLimits limits() const { return {}; }
  void SetUp() override {
    write_file(temp_.path() / "web" / "index.html", "<!doctype html><title>Trevna</title>");
    write_file(temp_.path() / "web" / "js" / "api.js", "export {};");
    // Lies next to the web folder, not in it: this is the file that the path tests try to reach
    // with "..".
    write_file(temp_.path() / "secret.txt", "secret");
    server_ = std::make_unique<LoopbackServer>(fake_call, temp_.path() / "web", limits());
    // Port 0 lets the system choose a free port, so test runs side by side do not collide.
    server_->bind(0);
    serving_ = std::async(std::launch::async, [this] { return server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    // listen_after_bind accepts connections as soon as it runs; wait for it.
    for (int i = 0; i < 200 && !client_->Get("/"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void TearDown() override {
    // stop() comes first because run() occupies the other thread; waiting before it would hang the
    // test.
    server_->stop();
    serving_.wait();
  }

  // Empty headers mean "send the right token". A test that wants to call without the token must
  // therefore pass some other header, or it would get the token after all.
  httplib::Result api(const std::string& op, const std::string& body, httplib::Headers headers = {}) {
    if (headers.empty()) headers = {{kTokenHeader, server_->token()}};
    return client_->Post(("/api/" + op).c_str(), headers, body, "application/json");
  }

  TempDir temp_;
  std::unique_ptr<LoopbackServer> server_;
  // Declared after server_ and so destroyed before it: a future from std::async waits for its task
  // when destroyed, and that task uses the server.
  std::future<bool> serving_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeTest, StartUrlCarriesTheTokenInItsFragment) {
  EXPECT_EQ(server_->start_url(),
            "http://127.0.0.1:" + std::to_string(server_->port()) + "/#token=" + server_->token());
}

TEST_F(ServeTest, ServesThePageFilesWithTheirTypes) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!doctype html><title>Trevna</title>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
            std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  // The semicolon is part of the search, so the check fails if another source, such as
  // 'unsafe-inline', follows 'self' in this directive.
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("style-src 'self';"), std::string::npos);
  auto script = client_->Get("/js/api.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(ServeTest, NeverServesAFileOutsideTheWebFolder) {
  // The same climb in several spellings: %2e is a dot, %2F a slash and %5c a backslash, so a check
  // made before decoding would miss them. The last path simply does not exist, and must get the
  // same 404 as the others.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/js/%2e%2e/%2e%2e/secret.txt",
                           "/%2E%2E%2Fsecret.txt", "/js/..%5c..%5csecret.txt", "/missing.html"}) {
    auto response = client_->Get(path);
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->status, 404) << path;
    EXPECT_EQ(response->body.find("secret"), std::string::npos) << path;
  }
}

TEST_F(ServeTest, AnswersACallWithItsJsonResult) {
  auto response = api("echo", R"(["万元"])");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"echo":"万元"})");
  EXPECT_EQ(response->get_header_value("Content-Type"), "application/json; charset=utf-8");

  // An empty body counts as an empty argument list, so `echo` finds no first argument and answers
  // null.
  auto no_body = api("echo", "");
  ASSERT_TRUE(no_body);
  EXPECT_EQ(no_body->body, R"({"echo":null})");

  // JSON has no NaN; the result has to arrive as null and keep the reply parseable.
  auto non_finite = api("nan", "[]");
  ASSERT_TRUE(non_finite);
  EXPECT_EQ(non_finite->body, R"({"irr":null})");
}

TEST_F(ServeTest, ReportsFailuresWithTheirMessages) {
  struct Case {
    const char* op;
    const char* body;
    int status;
    Json reply;
  };
  // The four cases are an exception from the bridge (500), an InputError from the bridge (400),
  // valid JSON that is not an array, and JSON that breaks off. Only the first is answered as a
  // failure of the server.
  const Case cases[] = {
      {"boom",
       "[]",
       500,
       {{"error", "写入失败：磁盘已满"},
        {"code", "internal.error"},
        {"args", {{"reason", "写入失败：磁盘已满"}}}}},
      {"nope",
       "[]",
       400,
       {{"error", "未知操作: nope"}, {"code", "message"}, {"args", {{"message", "nope"}}}}},
      {"echo",
       "{\"a\":1}",
       400,
       {{"error", "请求格式错误：参数必须是 JSON 数组"},
        {"code", "request.args_not_list"},
        {"args", Json::object()}}},
      {"echo",
       "[1,",
       400,
       {{"error", "请求格式错误：请求体不是合法的 JSON"},
        {"code", "request.bad_json"},
        {"args", Json::object()}}},
  };
  for (const auto& c : cases) {
    auto response = api(c.op, c.body);
    ASSERT_TRUE(response) << c.op;
    EXPECT_EQ(response->status, c.status) << c.op << ' ' << c.body;
    EXPECT_EQ(Json::parse(response->body), c.reply) << c.op << ' ' << c.body;
  }
}

TEST_F(ServeTest, RefusesCallsWithoutTheRunsToken) {
  // Differs from the real token in its first character only and keeps its length: a token starting
  // with "a" gets "b", any other gets "a". The replacement can therefore never give the right
  // token by chance.
  const std::string wrong =
      std::string(server_->token()).replace(0, 1, server_->token()[0] == 'a' ? "b" : "a");
  for (const httplib::Headers& headers :
       {httplib::Headers{{"X-Other", "1"}}, httplib::Headers{{kTokenHeader, ""}},
        httplib::Headers{{kTokenHeader, wrong}}}) {
    auto response = api("echo", R"(["x"])", headers);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
    EXPECT_EQ(Json::parse(response->body)["error"], "拒绝访问：缺少或错误的访问令牌");
  }
}

TEST_F(ServeTest, RefusesEveryRequestForAnotherHostName) {
  const std::string port = std::to_string(server_->port());
  // A foreign name with the right port, the right address with a wrong port, and a known name
  // without a port: name and port must both match.
  for (const std::string& host :
       std::vector<std::string>{"evil.example:" + port, "127.0.0.1:1", "localhost"}) {
    // The right token goes along, so the Host header alone can be the reason for the 403. The page
    // request below shows that static files are under the same rule.
    auto call = api("echo", R"(["x"])", {{kTokenHeader, server_->token()}, {"Host", host}});
    ASSERT_TRUE(call) << host;
    EXPECT_EQ(call->status, 403) << host;
    auto page = client_->Get("/", {{"Host", host}});
    ASSERT_TRUE(page) << host;
    EXPECT_EQ(page->status, 403) << host;
  }
  auto by_name = api("echo", R"(["x"])", {{kTokenHeader, server_->token()}, {"Host", "localhost:" + port}});
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->status, 200);
}

TEST_F(ServeTest, OverlappingCallsEachGetTheirOwnAnswer) {
  // Later calls finish first: each answer must still reach its own request.
  std::vector<std::future<std::string>> answers;
  // Call i sleeps (8 - i) * 40 ms: call 0 takes 320 ms, call 7 only 40 ms. Each task has its own
  // client, so the eight requests travel over separate connections.
  for (int i = 0; i < 8; ++i) {
    answers.push_back(std::async(std::launch::async, [this, i] {
      httplib::Client client("127.0.0.1", server_->port());
      auto response = client.Post("/api/echo", {{kTokenHeader, server_->token()}},
                                  Json::array({i, (8 - i) * 40}).dump(), "application/json");
      return response ? response->body : std::string("no answer");
    }));
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[static_cast<size_t>(i)].get(), Json({{"echo", i}}).dump());
}

TEST_F(ServeTest, SlowCallsDoNotWaitForEachOther) {
  std::vector<std::future<std::string>> answers;
  // All kMeeting calls must be inside the bridge together. If the server ran them one after
  // another, the first would wait its five seconds alone and answer "false".
  for (int i = 0; i < kMeeting; ++i) {
    answers.push_back(std::async(std::launch::async, [this] {
      httplib::Client client("127.0.0.1", server_->port());
      auto response = client.Post("/api/meet", {{kTokenHeader, server_->token()}}, "[]", "application/json");
      return response ? response->body : std::string("no answer");
    }));
  }
  for (auto& answer : answers) EXPECT_EQ(answer.get(), "true");
}

TEST(Serve, ReportsAPortThatIsTaken) {
  TempDir temp;
  LoopbackServer first(fake_call, temp.path());
  // Binding is enough to hold the port; neither server is ever run here.
  first.bind(0);
  LoopbackServer second(fake_call, temp.path());
  EXPECT_THROW(second.bind(first.port()), std::runtime_error);
}

TEST_F(ServeTest, HostileBodiesAreRefusedWithAClearAnswer) {
  // 200000 bytes in all, well below the size cap, so it is the nesting that gets this body refused
  // and not its length.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string keys = "[{";
  // Stops soon after 600000 bytes, at some ten bytes a key: far more than 5000 keys, yet still
  // under the 640 KB cap. A longer body would be answered with 413 and never test the key limit.
  for (int i = 0; i < 200000 && keys.size() < 600000; ++i)
    keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  keys += "}]";
  std::string items = "0";
  // 20000 elements are twice the limit. They sit in an inner array, so the limit has to hold below
  // the argument list too.
  for (int i = 1; i < 20000; ++i) items += ",0";
  const struct {
    const char* name;
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {"deep nesting", deep, 400, "请求格式错误：请求体不是合法的 JSON（JSON 嵌套超过 32 层）"},
      {"many keys", keys, 400, "请求格式错误：请求体不是合法的 JSON（JSON 对象的键超过 5000 个）"},
      {"long array", "[[" + items + "]]", 400,
       "请求格式错误：请求体不是合法的 JSON（JSON 数组的元素超过 10000 个）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = api("echo", c.body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(Json::parse(reply->body)["error"], c.error);
  }
  // Beyond a few hundred kB nothing is read at all.
  auto huge = api("echo", "[\"" + std::string(1u << 20, 'x') + "\"]");
  ASSERT_TRUE(huge);
  // 1u << 20 is 1048576 characters, above the 640 KB cap; the 300u << 10 of the next call are
  // 307200, below it.
  EXPECT_EQ(huge->status, 413);
  // A body of the largest real size still goes through.
  auto project = api("echo", "[\"" + std::string(300u << 10, 'x') + "\"]");
  ASSERT_TRUE(project);
  EXPECT_EQ(project->status, 200);
}

// A raw connection to the server that sends what it is told.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  // MSG_NOSIGNAL makes a write to a connection the server has closed return an error, here false;
  // without it SIGPIPE would end the whole test process.
  bool send(std::string_view text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) >= 0; }
  // Everything the server sends until it closes the connection, or until
  // `limit` passes (then with "<open>" at the end).
  std::string until_closed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string received;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop look at its end time even when nothing arrives,
      // and recv is called only when it will not block.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative value an error such as a reset; both end the
      // answer, without the "<open>" mark.
      if (n <= 0) return received;
      received.append(buffer, static_cast<size_t>(n));
    }
    return received + "<open>";
  }
  // What the server sends until `text` has arrived.
  std::string until(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string received;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Searches everything received so far, so a text split over two reads is still found. The
    // result may run on past the text, or lack it when the time is up or the server closes;
    // callers have to check.
    while (received.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    return received;
  }
  // True when the server has sent something (or closed).
  bool readable() {
    pollfd p{fd_, POLLIN, 0};
    // A timeout of 0 only looks and never waits. Nothing is read, so the answer is still there for
    // until_closed().
    return ::poll(&p, 1, 0) > 0;
  }
  // True when the server closes the connection (whatever it answers first)
  // within `limit`.
  bool closed_by_server(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      // Data that arrives first is read and dropped, since an error answer may come before the
      // close.
      if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
  }

 private:
  // Owned by this object and closed once in the destructor, which is why copying is deleted.
  int fd_;
};

TEST_F(ServeTest, SlowAndIdleClientsDoNotHoldUpTheCalls) {
  // Sixteen clients that trickle a request, sixteen idle kept-alive connections.
  std::vector<std::unique_ptr<RawClient>> slow, idle;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawClient>(server_->port()));
    // Only the request line: without the blank line that ends the head, the request stays
    // unfinished.
    slow.back()->send("POST /api/echo HTTP/1.1\r\n");
    idle.push_back(std::make_unique<RawClient>(server_->port()));
    idle.back()->send("GET / HTTP/1.1\r\n" + host + "Connection: keep-alive\r\n\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    // Each round adds one more header line to the unfinished requests, so they stay active while
    // the ordinary call must still be answered.
    for (auto& client : slow) client->send(host);
    auto reply = api("echo", R"(["hi"])");
    ASSERT_TRUE(reply) << round;
    EXPECT_EQ(reply->status, 200);
  }
  // A client that stops sending in the middle of its request is dropped.
  RawClient stalled(server_->port());
  stalled.send("POST /api/echo HTTP/1.1\r\n" + host);
  EXPECT_TRUE(stalled.closed_by_server(std::chrono::seconds(8)));
}

// The status and the body of the one answer in `raw`.
std::pair<int, std::string> status_and_body(const std::string& raw) {
  // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9:
  // "HTTP/1.1 403 ..." gives 403. Anything else gives status 0 with the raw text, which then shows
  // up in the failed comparison.
  if (raw.rfind("HTTP/1.1 ", 0) != 0) return {0, raw};
  const size_t body = raw.find("\r\n\r\n");
  // All that follows the first blank line is taken as the body, so `raw` must hold a single
  // answer.
  return {std::stoi(raw.substr(9, 3)), body == std::string::npos ? "" : raw.substr(body + 4)};
}

TEST_F(ServeTest, HostileRequestsAreRefusedBeforeTheBridge) {
  // Host and token are right in every case, so each request is refused only for what the case adds
  // to it.
  const std::string start = "POST /api/echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
                            "\r\n" + kTokenHeader + ": " + server_->token() + "\r\n";
  std::string many_headers;
  // Each line has 21 to 24 bytes, 46890 in all, which takes the head over 32 kB.
  for (int i = 0; i < 2000; ++i) many_headers += "X-Pad-" + std::to_string(i) + ": 0123456789\r\n";
  // The 20-digit length is 2^64 + 2: cut to 64 bits it would read as 2, just the size of the "[]"
  // that follows, and the request would pass. The last case sends no body, so its refusal must
  // come from the announced length alone.
  const struct {
    const char* name;
    std::string request;
    int status;
    Json reply;
  } cases[] = {
      {"head over 32 kB",
       start + many_headers + "\r\n",
       431,
       {{"error", "请求格式错误：请求行或请求头无效"},
        {"code", "request.bad_head"},
        {"args", Json::object()}}},
      {"length not a number",
       start + "Content-Length: 2x\r\n\r\n[]",
       400,
       {{"error", "请求格式错误：请求行或请求头无效"},
        {"code", "request.bad_head"},
        {"args", Json::object()}}},
      {"length of 20 digits",
       start + "Content-Length: 18446744073709551618\r\n\r\n[]",
       400,
       {{"error", "请求格式错误：请求行或请求头无效"},
        {"code", "request.bad_head"},
        {"args", Json::object()}}},
      {"two lengths that differ",
       start + "Content-Length: 2\r\ncontent-length: 3\r\n\r\n[1]",
       400,
       {{"error", "请求格式错误：请求行或请求头无效"},
        {"code", "request.bad_head"},
        {"args", Json::object()}}},
      {"chunked body",
       start + "Transfer-Encoding: chunked\r\n\r\n2\r\n[]\r\n0\r\n\r\n",
       411,
       {{"error", "请求格式错误：请求体须注明长度（Content-Length），不接受分块传输"},
        {"code", "request.no_length"},
        {"args", Json::object()}}},
      {"body over the cap, announced only",
       start + "Content-Length: 700000\r\n\r\n",
       413,
       {{"error", "请求过大：超过 640 KB"}, {"code", "request.too_large"}, {"args", {{"kb", 640}}}}},
  };
  const int before = bridge_calls.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(server_->port());
    client.send(c.request);
    // Also checks that the server closes the connection: if it stayed open, "<open>" would follow
    // the body and the JSON would not parse.
    const auto [status, body] = status_and_body(client.until_closed());
    EXPECT_EQ(status, c.status);
    // With false as its last argument, parse returns a discarded value for invalid text and throws
    // nothing, so a bad body fails this one case and the loop goes on.
    EXPECT_EQ(Json::parse(body, nullptr, false), c.reply);
  }
  EXPECT_EQ(bridge_calls.load(), before);
  // The server goes on answering.
  auto reply = api("echo", R"(["after"])");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"echo":"after"})");
}

TEST_F(ServeTest, KeepsTheRulesOfHttpThatClientsRelyOn) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  const std::string token = std::string(kTokenHeader) + ": " + server_->token() + "\r\n";
  {
    SCOPED_TRACE("two requests in one write are answered in order");
    RawClient client(server_->port());
    // The second request arrives together with the first, so the server must keep the bytes beyond
    // the first body. Only the second asks for a close; that ends until_closed() after both
    // answers.
    client.send("POST /api/echo HTTP/1.1\r\n" + host + token + "Content-Length: 5\r\n\r\n[\"a\"]" +
                "POST /api/echo HTTP/1.1\r\n" + host + token +
                "Content-Length: 5\r\nConnection: close\r\n\r\n[\"b\"]");
    const std::string both = client.until_closed();
    const size_t a = both.find(R"({"echo":"a"})");
    ASSERT_NE(a, std::string::npos) << both;
    // The search starts at the first answer, so a "b" that came before "a" would not be found.
    EXPECT_NE(both.find(R"({"echo":"b"})", a), std::string::npos) << both;
  }
  {
    SCOPED_TRACE("a body that waits for 100 Continue");
    RawClient client(server_->port());
    client.send("POST /api/echo HTTP/1.1\r\n" + host + token +
                "Expect: 100-continue\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
    // The whole text must equal the interim answer: the final one may not come before the body has
    // been sent.
    EXPECT_EQ(client.until("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send(R"(["c"])");
    const auto [status, body] = status_and_body(client.until_closed());
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, R"({"echo":"c"})");
  }
  {
    SCOPED_TRACE("page files go out plain whatever the browser accepts");
    RawClient client(server_->port());
    client.send("GET /js/api.js HTTP/1.1\r\n" + host +
                "Accept-Encoding: gzip, deflate, br\r\nConnection: close\r\n\r\n");
    const std::string raw = client.until_closed();
    EXPECT_EQ(raw.find("Content-Encoding"), std::string::npos) << raw;
    EXPECT_EQ(status_and_body(raw), std::make_pair(200, std::string("export {};")));
  }
}

// The server's end of the connections to `port` in this process: the
// listening socket (no peer) and the accepted ones.
std::vector<int> server_sockets(std::uint16_t port) {
  // Server and test share one process, so its sockets can be found through /proc/self/fd. The
  // clients' own ends are left out by the port check: there the server's port is the remote one,
  // not the local one.
  std::vector<int> found;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return found;
  while (const dirent* entry = ::readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // Skips the standard streams, and also "." and "..", which atoi turns into 0. getsockname
    // fails for descriptors that are not sockets, such as the one of the open directory.
    if (fd <= 2 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port)
      continue;
    found.push_back(fd);
  }
  ::closedir(fds);
  return found;
}

TEST_F(ServeTest, ListensForBurstsAndSendsWithoutDelay) {
  RawClient client(server_->port());
  client.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n\r\n");
  // Waiting for the page makes sure that the server has accepted this connection. The request does
  // not ask for a close, so the accepted socket can be examined below.
  ASSERT_NE(client.until("</title>").find("200 OK"), std::string::npos);
  int listening = 0, accepted = 0;
  for (const int fd : server_sockets(server_->port())) {
    tcp_info info{};
    socklen_t size = sizeof info;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
    if (info.tcpi_state == TCP_LISTEN) {
      ++listening;
      // For a listening socket the kernel reports its backlog here.
      EXPECT_GE(info.tcpi_sacked, 1024u);
      // The listening socket is done here; TCP_NODELAY is checked on the accepted connections.
      continue;
    }
    ++accepted;
    int nodelay = 0;
    size = sizeof nodelay;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
    EXPECT_EQ(nodelay, 1);
  }
  EXPECT_EQ(listening, 1);
  // Without this the TCP_NODELAY check could pass by never having run.
  EXPECT_GE(accepted, 1);
}

// The same server with limits small enough to reach in a test: 400 ms for a whole request and four
// connections per address.
class TightServeTest : public ServeTest {
 protected:
  ServeLimits limits() const override {
    ServeLimits tight;
    tight.request_deadline = std::chrono::milliseconds(400);
    tight.connections_per_address = 4;
    return tight;
  }
};

TEST_F(TightServeTest, ARequestMustArriveWholeWithinItsDeadline) {
  // Each pause is far below the deadline; the request as a whole is not.
  const std::string request =
      "POST /api/echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n" +
      kTokenHeader + ": " + server_->token() + "\r\nContent-Length: 5\r\n\r\n[\"x\"]";
  RawClient trickling(server_->port());
  const int before = bridge_calls.load();
  size_t sent = 0;
  // At 20 ms or more a byte, the 400 ms are over after about 20 bytes, still within the request
  // line. The loop ends as soon as the server has answered or closed.
  while (sent < request.size() && !trickling.readable() && trickling.send(request.substr(sent, 1))) {
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The server must have cut in before the last byte; otherwise the request was accepted whole.
  EXPECT_LT(sent, request.size());
  const auto [status, body] = status_and_body(trickling.until_closed());
  EXPECT_EQ(status, 408);
  EXPECT_EQ(Json::parse(body, nullptr, false),
            Json({{"error", "请求超时：请求未在 0.4 秒内完整送达"},
                  {"code", "request.timeout"},
                  {"args", {{"seconds", {{"number", 0.4}, {"decimals", 1}}}}}}));
  EXPECT_EQ(bridge_calls.load(), before);
}

TEST_F(TightServeTest, ConnectionsBeyondTheCapCloseTheOldestWithoutTheToken) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  const std::string call = "POST /api/echo HTTP/1.1\r\n" + host + kTokenHeader + ": " + server_->token() +
                           "\r\nContent-Length: 5\r\n\r\n[\"p\"]";
  // The page's connection has carried the token once.
  RawClient page(server_->port());
  page.send(call);
  // Waiting for the answer makes sure that the server has seen the token on this connection before
  // the others crowd in.
  ASSERT_NE(page.until(R"({"echo":"p"})").find("200 OK"), std::string::npos);
  std::vector<std::unique_ptr<RawClient>> idle;
  // With the page's connection these make seven, three more than the cap of four, so three have to
  // go.
  for (int i = 0; i < 6; ++i) {
    idle.push_back(std::make_unique<RawClient>(server_->port()));
    idle.back()->send("GET / HTTP/1.1\r\n");  // and never more
  }
  // Four per address: the page's and the three newest idle ones stay.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(idle[static_cast<size_t>(i)]->closed_by_server(std::chrono::seconds(5))) << i;
  // The oldest connection of all still answers, because it has carried the token.
  page.send(call);
  EXPECT_NE(page.until(R"({"echo":"p"})").find("200 OK"), std::string::npos);
}

TEST(CallWorkers, KeepWorkersForCallsThatCarryTheToken) {
  // Eight workers in all, of which at most two may be held by jobs without the token.
  CallWorkers workers(8, 2);
  std::promise<void> release;
  // Shared, so that all three jobs can wait for the one release.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> open_started{0};
  for (int i = 0; i < 3; ++i)
    workers.submit(false, [&] {
      ++open_started;
      released.wait();
    });
  std::promise<int> token_job;
  // Records how many open jobs had started at the moment this one ran, while none of them could
  // finish yet.
  workers.submit(true, [&] { token_job.set_value(open_started.load()); });
  auto ran = token_job.get_future();
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Two jobs without the token hold their two workers; the third waits, the token's job did not.
  EXPECT_LE(ran.get(), 2);
  // An upper bound and not an exact 2, because the open jobs may not have started by now.
  EXPECT_LE(open_started.load(), 2);
  // The held jobs return only after this, so it comes before shutdown(). They use locals of this
  // test by reference and must not outlive it.
  release.set_value();
  workers.shutdown();
}

}  // namespace
}  // namespace trevna::shell
