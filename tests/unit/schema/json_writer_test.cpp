// The streaming writer gives exactly the text of dumping the same value, and
// its text pass spares units.
#include "schema/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.h"

namespace trevna::schema {
namespace {

// The expected text comes from dump_json rather than from literals, so this pins agreement between
// the two serialisers, not a particular spelling.
TEST(JsonWriter, WritesWhatTheDumpWrites) {
  const double inf = std::numeric_limits<double>::infinity();
  // These are the inputs where two serialisers could easily part: control and malformed UTF-8
  // bytes, negative zero, non-finite doubles, both ends of the 64-bit integers, empty containers
  // and an empty key.
  const Json cases[] = {
      Json("万元 / 10K CNY"),
      Json("quote \" backslash \\ tab \t newline \n bell \x07 del \x7f"),
      Json("invalid \xff\xfe utf-8 \xe4\xb8 cut, overlong \xc0\xaf, surrogate \xed\xa0\x80"),
      Json::array({0.1, 2.0, -0.0, 1e300, 1e-7, 123456789.125, std::nan(""), inf, -inf}),
      Json::array(
          {0, -1, 42, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()}),
      Json{{"a", nullptr}, {"b", true}, {"c", Json::object()}, {"d", Json::array()}, {"", "empty key"}},
      Json{{"nested", {{"rows", Json::array({Json::array({"1,234.5", "—"}), Json::object()})}}}},
  };
  for (const Json& v : cases) {
    // A fresh writer for each case keeps str() to one value's text.
    JsonWriter w;
    w.value(v);
    EXPECT_EQ(w.str(), base::dump_json(v)) << base::dump_json(v);
  }
}

}  // namespace
}  // namespace trevna::schema
