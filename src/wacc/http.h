// HTTP GET for the market-data sources (libcurl): TLS certificate and host
// verification on, "User-Agent: curl/8.0", a time limit per attempt and a cap
// on the body size.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trevna::wacc {

// A failure that is not the network's: an address that cannot be used (an
// unsupported scheme, a malformed address) or the HTTP client itself failing.
// Network, TLS, HTTP-status and time-out failures are not raised.
class FetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bodies larger than this are refused: a hostile answer cannot exhaust memory.
inline constexpr std::size_t MAX_BODY_BYTES = std::size_t{4} << 20;
// A body of this many characters or fewer is not an answer.
inline constexpr std::size_t MIN_ANSWER_CHARS = 500;

// When a refresh must end, and a flag that cancels it: a transfer in progress
// is aborted once either is reached.
struct FetchLimit {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* cancelled = nullptr;
  bool over() const;
};

// The body of a successful GET (status below 400, redirects to HTTPS
// followed), or nullopt on any network, TLS, HTTP or time-out failure (or
// when `limit` is over). Throws FetchError as described above.
std::optional<std::string> http_get(const std::string& url, double timeout_seconds,
                                    const FetchLimit& limit = {});

struct FetchResult {
  std::string text;  // the body as UTF-8 (see page_text)
  int form;          // 1 direct, 2 raw relay, 3 cross-origin relay, 4 reader relay
};

// Tries the address in its four access forms in order and returns the first
// body longer than 500 characters; nullopt when every form fails or `limit`
// is over. `on_attempt` is told of each form before it is tried.
std::optional<FetchResult> fetch_page(std::string_view url, double timeout_seconds = 12.0,
                                      const FetchLimit& limit = {},
                                      const std::function<void(int form)>& on_attempt = {});

}  // namespace trevna::wacc
