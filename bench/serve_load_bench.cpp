// The browser mode under load, on loopback only and bounded in count: 2,000
// computes of the default form over 50 keep-alive connections while hostile
// clients without the token do their worst: 16 trickle their request a header
// line at a time, 200 more send one byte every 1.9 s, 16 sit idle on kept-alive
// connections. Every call must answer, and the 99th percentile of the calls'
// latency must stay within 50 ms; p50, p99 and max are reported in ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "app/api.h"
#include "shell/bridge.h"
#include "shell/serve.h"

namespace {

constexpr int kComputes = 2000;
constexpr int kConnections = 50;
constexpr int kSlowClients = 16;
constexpr int kTricklingClients = 200;
constexpr double kP99GoalMs = 50;

int connect_raw(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

// Keeps `count` raw connections open until `done`, sending each the next piece
// of `request` (`piece` bytes) every `pause`; one the server closed is
// replaced by a new one that starts over.
void trickle(std::uint16_t port, int count, const std::string& request, std::size_t piece,
             std::chrono::milliseconds pause, const std::atomic<bool>& done) {
  struct Slow {
    int fd;
    std::size_t sent;
  };
  std::vector<Slow> clients;
  while (!done) {
    while (static_cast<int>(clients.size()) < count) clients.push_back({connect_raw(port), 0});
    for (auto& client : clients) {
      if (client.fd < 0) continue;
      const std::size_t n = std::min(piece, request.size() - client.sent);
      if (n == 0 || ::send(client.fd, request.data() + client.sent, n, MSG_NOSIGNAL) < 0) {
        ::close(client.fd);
        client.fd = -1;
      } else {
        client.sent += n;
      }
    }
    std::erase_if(clients, [](const Slow& client) { return client.fd < 0; });
    for (auto waited = std::chrono::milliseconds(0); waited < pause && !done;
         waited += std::chrono::milliseconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const auto& client : clients) ::close(client.fd);
}

void BM_ServeComputesWithSlowClients(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / "trevna-serve-bench";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  trevna::app::Api api(std::filesystem::temp_directory_path() / "trevna-serve-bench-assets");
  const std::string body = trevna::Json::array({api.defaults()["values"]}).dump();
  trevna::shell::LoopbackServer server(trevna::shell::bridge_of(api).call, data / "web");
  server.bind(0);
  auto serving = std::async(std::launch::async, [&] { return server.run(); });
  const std::uint16_t port = server.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  httplib::Client probe("127.0.0.1", port);
  for (int i = 0; i < 200 && !probe.Get("/"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::vector<int> idle;
    for (int i = 0; i < kSlowClients; ++i) {
      const int fd = connect_raw(port);
      const std::string request = "GET / HTTP/1.1\r\n" + host + "Connection: keep-alive\r\n\r\n";
      if (fd >= 0) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      idle.push_back(fd);
    }
    std::string lines = "POST /api/compute HTTP/1.1\r\n";
    for (int i = 0; i < 64; ++i) lines += host;
    std::thread slow(
        [&] { trickle(port, kSlowClients, lines, host.size(), std::chrono::milliseconds(1500), done); });
    const std::string request = "POST /api/compute HTTP/1.1\r\n" + host +
                                "Content-Type: application/json\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::thread trickling(
        [&] { trickle(port, kTricklingClients, request, 1, std::chrono::milliseconds(1900), done); });
    // Let every hostile client connect and start before the calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> workers;
    for (int c = 0; c < kConnections; ++c)
      workers.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(60, 0);
        const httplib::Headers headers = {{trevna::shell::kTokenHeader, server.token()}};
        std::vector<double> mine;
        while (next.fetch_add(1) < kComputes) {
          const auto start = std::chrono::steady_clock::now();
          auto reply = client.Post("/api/compute", headers, body, "application/json");
          mine.push_back(
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
          if (!reply || reply->status != 200) ++failed;
        }
        std::lock_guard lock(mutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
    for (auto& worker : workers) worker.join();
    done = true;
    slow.join();
    trickling.join();
    for (int fd : idle)
      if (fd >= 0) ::close(fd);

    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
      return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["calls"] = static_cast<double>(latencies.size());
    state.counters["failed"] = failed.load();
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.back();
    // An error hides the counters: print them too.
    std::fprintf(stderr, "calls %zu, failed %d, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", latencies.size(),
                 failed.load(), at(0.50), at(0.99), latencies.back());
    if (failed.load() > 0)
      state.SkipWithError("some calls did not answer");
    else if (at(0.99) > kP99GoalMs)
      state.SkipWithError("p99 above the 50 ms goal");
  }
  server.stop();
  serving.wait();
}
BENCHMARK(BM_ServeComputesWithSlowClients)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
