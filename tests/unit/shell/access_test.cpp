// Who may reach the HTTP shell.
#include "shell/access.h"

#include <gtest/gtest.h>

#include <set>

namespace trevna::shell {
namespace {

TEST(HostCheck, AcceptsOnlyLoopbackNamesWithOurPort) {
  struct Case {
    const char* host;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1:8123", true},
      {"localhost:8123", true},
      {"LocalHost:8123", true},
      {"127.0.0.1:8124", false},     // another port
      {"127.0.0.1", false},          // no port
      {"evil.example:8123", false},  // a rebinding name
      {"localhost.evil.example:8123", false},
      {"127.0.0.1.nip.io:8123", false},
      {"[::1]:8123", false},
      {"0.0.0.0:8123", false},
      {"127.0.0.2:8123", false},
      {"", false},
      {":8123", false},
      {"localhost:8123:8123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host_allowed(c.host, 8123), c.allowed) << c.host;
}

TEST(Token, IsLongRandomHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string token = new_token();
    // 64 hex digits stand for 32 bytes. The set then shows that twenty draws are all different.
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(seen.insert(token).second);
  }
}

TEST(Token, MatchesOnlyTheWholeToken) {
  const std::string token = "00ff" + std::string(60, 'a');
  EXPECT_TRUE(token_matches(token, token));
  EXPECT_FALSE(token_matches("", token));
  EXPECT_FALSE(token_matches(token.substr(0, 63), token));
  EXPECT_FALSE(token_matches(token + "a", token));
  // This one has the right length and differs in its second character alone, so comparing lengths
  // would not be enough.
  EXPECT_FALSE(token_matches("01ff" + std::string(60, 'a'), token));
  EXPECT_FALSE(token_matches("", ""));  // no token configured admits nobody
}

}  // namespace
}  // namespace trevna::shell
