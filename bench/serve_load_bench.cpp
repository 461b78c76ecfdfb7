// The browser mode under load, on loopback only and bounded in count: 2,000
// computes of the default form over 50 keep-alive connections while 16 slow
// clients trickle their requests and 16 more sit idle on kept-alive
// connections. Every call must answer; the latency percentiles are reported
// as counters (p50, p99, max in ms), never asserted.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Returns a connected socket that the caller must close, or -1 when the connection fails; the
// callers test for -1 before they send.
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
  return fd;
}

void BM_ServeComputesWithSlowClients(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / "trevna-serve-bench";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  trevna::app::Api api(std::filesystem::temp_directory_path() / "trevna-serve-bench-assets");
  const std::string body = trevna::Json::array({api.defaults()["values"]}).dump();
  trevna::shell::LoopbackServer server(trevna::shell::bridge_of(api).call, data / "web");
  // Port 0 lets the system pick a free port, so bind comes before port() is read.
  server.bind(0);
  auto serving = std::async(std::launch::async, [&] { return server.run(); });
  const std::uint16_t port = server.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  httplib::Client probe("127.0.0.1", port);
  // run() starts on another thread, so the probe retries until a request is answered, at most 200
  // times with pauses of 10 ms, about 2 s of waiting.
  for (int i = 0; i < 200 && !probe.Get("/"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  for (auto _ : state) {
    // The hostile clients: one header line at a time, and idle keep-alive.
    std::atomic<bool> done{false};
    std::vector<int> idle;
    for (int i = 0; i < kSlowClients; ++i) {
      const int fd = connect_raw(port);
      // A complete request whose reply is not read here; the socket then stays open without a
      // further request.
      const std::string request = "GET / HTTP/1.1\r\n" + host + "Connection: keep-alive\r\n\r\n";
      if (fd >= 0) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      idle.push_back(fd);
    }
    std::thread slow([&] {
      std::vector<int> fds;
      while (!done) {
        // Tops the set up to 16 again, replacing the connections whose last send failed.
        for (int i = static_cast<int>(fds.size()); i < kSlowClients; ++i) {
          const int fd = connect_raw(port);
          const std::string start = "POST /api/compute HTTP/1.1\r\n";
          if (fd >= 0) (void)::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
          fds.push_back(fd);
        }
        // No blank line is ever sent, so the header section does not end and the request stays
        // incomplete. MSG_NOSIGNAL turns a write to a closed connection into an error return
        // instead of a SIGPIPE, which by default ends the process.
        for (int& fd : fds)
          if (fd >= 0 && ::send(fd, host.data(), host.size(), MSG_NOSIGNAL) < 0) {
            ::close(fd);
            fd = -1;
          }
        std::erase(fds, -1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      }
      for (int fd : fds) ::close(fd);
    });

    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> workers;
    for (int c = 0; c < kConnections; ++c)
      workers.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_read_timeout(60, 0);
        const httplib::Headers headers = {{trevna::shell::kTokenHeader, server.token()}};
        std::vector<double> mine;
        // Each fetch_add hands out one number, so the 50 workers together make exactly 2,000 calls
        // with no fixed share per worker; a worker stops at its first number above 1999.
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
    // Set only after the workers have finished, so the slow clients stay active through all the
    // measured calls. Their thread may still be in its 1.5 s sleep, and the join waits for that.
    done = true;
    slow.join();
    for (int fd : idle)
      if (fd >= 0) ::close(fd);

    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
      // Takes the lower rank in the sorted list: for 2,000 calls p99 is 0.99 * 1999 = 1979.01, so
      // index 1979, and p50 is index 999.
      return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["calls"] = static_cast<double>(latencies.size());
    state.counters["failed"] = failed.load();
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.back();
    if (failed.load() > 0) state.SkipWithError("some calls did not answer");
  }
  // run() has to be stopped first, or the wait for its result would block.
  server.stop();
  serving.wait();
}
BENCHMARK(BM_ServeComputesWithSlowClients)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
