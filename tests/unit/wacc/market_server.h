// A loopback HTTP server that plays the market-data sources and the three
// relays, and test helpers for settings and the data folder.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace trevna::wacc::testing {

// Serves pages under /origin/..., and relays under /relay-raw, /relay-cors and
// /relay-reader that answer for /origin addresses. Each access form ("direct",
// "raw", "cors", "reader") can be switched off, which makes it answer 502.
class MarketServer {
 public:
  MarketServer() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server that is not listening yet.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~MarketServer() {
    server_.stop();
    thread_.join();
  }
  MarketServer(const MarketServer&) = delete;
  MarketServer& operator=(const MarketServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return base() + "/origin"; }

  // The page at an origin path such as "/lib/ctryprem.html" (query included).
  void page(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(body);
  }
  void answering(std::set<std::string> forms) {
    std::lock_guard lock(mutex_);
    forms_ = std::move(forms);
  }
  // Request targets in arrival order, as "<form> <target>".
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // Settings that send every source and relay here.
  std::vector<std::pair<std::string, std::string>> settings() const {
    return {{"TREVNA_FRED_BASE", origin() + "/fred"},
            {"TREVNA_DATALIB_BASE", origin() + "/lib"},
            {"TREVNA_RELAY_RAW", base() + "/relay-raw"},
            {"TREVNA_RELAY_CORS", base() + "/relay-cors/"},
            {"TREVNA_RELAY_READER", base() + "/relay-reader"}};
  }

 private:
  static std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    const std::string& target = request.target;
    std::string form = "direct";
    std::string url = base() + target;
    auto strip = [&](const std::string& prefix) {
      if (target.rfind(prefix, 0) != 0) return false;
      url = target.substr(prefix.size());
      return true;
    };
    if (strip("/relay-raw/raw?url=")) {
      form = "raw";
      url = decode(url);
    } else if (strip("/relay-cors/?")) {
      form = "cors";
      url = decode(url);
    } else if (strip("/relay-reader/")) {
      form = "reader";
    }
    std::lock_guard lock(mutex_);
    log_.push_back(form + " " + target);
    if (!forms_.count(form)) {
      response.status = 502;
      return;
    }
    const std::string prefix = origin();
    auto it = url.rfind(prefix, 0) == 0 ? pages_.find(url.substr(prefix.size())) : pages_.end();
    if (it == pages_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(it->second, "text/html");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> pages_;
  std::set<std::string> forms_{"direct", "raw", "cors", "reader"};
  std::vector<std::string> log_;
};

// Sets environment variables for its lifetime, then restores them.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) set(name, value);
  }
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trevna-wacc-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace trevna::wacc::testing
