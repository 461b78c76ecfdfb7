// A loopback HTTP server that plays the market-data sources and the three
// relays, and the settings that send the market-data client to it.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_server.h"

namespace trevna::wacc::testing {

// Serves pages under /origin/..., and relays under /relay-raw, /relay-cors and
// /relay-reader that answer for /origin addresses. Each access form ("direct",
// "raw", "cors", "reader") can be switched off, which makes it answer 502.
class MarketServer {
 public:
  MarketServer() = default;
  MarketServer(const MarketServer&) = delete;
  MarketServer& operator=(const MarketServer&) = delete;

  std::string base() const { return http_.base(); }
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

  mutable std::mutex mutex_;
  std::map<std::string, std::string> pages_;
  std::set<std::string> forms_{"direct", "raw", "cors", "reader"};
  std::vector<std::string> log_;
  // Last: it serves only while the members above live.
  trevna::testing::LoopbackServer http_{[this](httplib::Server& server) {
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    });
  }};
};

}  // namespace trevna::wacc::testing
