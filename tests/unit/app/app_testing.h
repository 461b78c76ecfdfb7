// Test support for the bridge: a private data folder and home for every test
// program, a loopback exchange-rate service, and small helpers.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/api.h"
#include "base/errors.h"
#include "support/files.h"
#include "support/loopback_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace trevna::app::testing {

using trevna::testing::ScopedEnv;
using trevna::testing::TempDir;
using trevna::testing::write_file;

// The source tree, which holds tests/fixtures.
inline std::filesystem::path source_dir() {
  return TREVNA_SOURCE_DIR;
}

// Plays the exchange-rate service on a loopback port: GET /v6/latest/USD.
// While it lives, the data folder is a private one, so that the table a live
// fetch saves there stays with the test that fetched it.
class FxServer {
 public:
  FxServer() : data_env_("XDG_DATA_HOME", data_.path().string()) {}
  // A held request is let go, so that the server can stop.
  ~FxServer() { release(); }
  FxServer(const FxServer&) = delete;
  FxServer& operator=(const FxServer&) = delete;

  std::string base() const { return http_.base(); }
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  void rates(double cny, double eur = 0.92) {
    answer(200, R"({"result":"success","base_code":"USD","rates":{"USD":1,"CNY":)" + std::to_string(cny) +
                    R"(,"EUR":)" + std::to_string(eur) + "}}");
  }
  // From hold() to release() a request is accepted and answered nothing.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  // Requests the service holds now.
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  int hits() const { return hits_; }
  const std::filesystem::path& data_folder() const { return data_.path(); }

 private:
  TempDir data_;
  ScopedEnv data_env_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int waiting_ = 0;
  int status_ = 200;
  std::string body_ = "{}";
  std::atomic<int> hits_{0};
  // Last: it serves only while the members above live.
  trevna::testing::LoopbackServer http_{[this](httplib::Server& server) {
    server.Get("/v6/latest/USD", [this](const httplib::Request&, httplib::Response& response) {
      ++hits_;
      std::unique_lock lock(mutex_);
      ++waiting_;
      released_.wait(lock, [this] { return !held_; });
      --waiting_;
      response.status = status_;
      response.set_content(body_, "application/json");
    });
  }};
};

// A window's dialogs that answer what the test sets up.
class FakeDialogs : public Dialogs {
 public:
  std::optional<std::filesystem::path> chosen;  // nullopt: the user cancels
  std::optional<std::string> refusal;           // thrown as InputError when set
  std::filesystem::path folder;
  std::string suggested;
  std::vector<FileFilter> filters;

  std::optional<std::filesystem::path> save_file(const std::filesystem::path& in, const std::string& name,
                                                 const std::vector<FileFilter>& types) override {
    folder = in;
    suggested = name;
    filters = types;
    if (refusal) throw InputError("RuntimeError", *refusal);
    return chosen;
  }
  std::optional<std::filesystem::path> open_file(const std::filesystem::path& in,
                                                 const std::vector<FileFilter>& types) override {
    folder = in;
    filters = types;
    if (refusal) throw InputError("RuntimeError", *refusal);
    return chosen;
  }
  void destroy_window() override { std::fputs("window closed\n", stderr); }
};

// An address where nothing listens: every fetch fails at once.
inline constexpr const char* kDeadFxBase = "http://127.0.0.1:9";

// A bridge on an asset folder without web/ (defaults everywhere).
inline std::filesystem::path no_assets() {
  return source_dir() / "tests" / "fixtures" / "app" / "no-assets";
}

// A minimal compute request: the defaults as the page sends them.
Json default_request(Api& api);

}  // namespace trevna::app::testing
