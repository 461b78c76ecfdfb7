// Who may use the HTTP shell: only requests addressed to this loopback server
// by name (against DNS rebinding) and API calls that carry the run's token
// (against other pages and local processes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevna::shell {

// A fresh random token, 64 hex digits from the system's random source.
std::string new_token();

// True for a Host header naming this server: "127.0.0.1:<port>" or
// "localhost:<port>" (the name in any letter case).
bool host_allowed(std::string_view host, std::uint16_t port);

// Compares a presented token with the run's in time independent of where they differ.
bool token_matches(std::string_view presented, std::string_view expected);

}  // namespace trevna::shell
