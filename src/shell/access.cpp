/*
 * Creates the run's token and checks the Host header and the token of a request. The functions
 * share no state: the caller keeps what new_token returns and passes it to token_matches as the
 * expected value.
 */
#include "shell/access.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace trevna::shell {

std::string new_token() {
  std::array<unsigned char, 32> bytes{};
  size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues until all 32 are filled.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0x0f]);
  }
  return token;
}

bool host_allowed(std::string_view host, std::uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  // The port is required, and the <= also refuses a header with nothing before the colon.
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix) return false;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  if (name == "127.0.0.1") return true;
  static constexpr std::string_view kLocalhost = "localhost";
  if (name.size() != kLocalhost.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kLocalhost[i]) return false;
  }
  return true;
}

bool token_matches(std::string_view presented, std::string_view expected) {
  // An empty expected token matches nothing, not even an empty presented one.
  if (presented.size() != expected.size() || expected.empty()) return false;
  // Collects the differing bits of all positions, with no early exit that would reveal the first
  // mismatch.
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    difference = static_cast<unsigned char>(difference | (presented[i] ^ expected[i]));
  return difference == 0;
}

}  // namespace trevna::shell
