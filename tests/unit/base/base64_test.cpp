#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace trevna::base {
namespace {

TEST(Base64, DecodesTheStandardVectorsAndBinary) {
  // RFC 4648, section 10, and bytes that are not text.
  const std::pair<std::string_view, std::string> cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"/w==", "\xff"},
      {"AP8+", std::string("\x00\xff\x3e", 3)},
      {"iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(decode_base64(text), bytes) << text;
}

TEST(Base64, RefusesAnythingButTheCanonicalText) {
  for (const std::string_view bad : {
           "Zg=",         // not a multiple of four
           "Zh==",        // padding bits not zero
           "Zm9=",        // likewise, with one "="
           "Zg=a",        // padding before the end
           "Zg==Zg==",    // padding inside
           "Z===",        // three "="
           "====",        // padding only
           "Zm 9",        // white space
           "Zm9v\n",      // a line end
           "Zm-_",        // the URL alphabet
           "Zm\xc3\xa9",  // bytes beyond ASCII
       })
    EXPECT_EQ(decode_base64(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace trevna::base
