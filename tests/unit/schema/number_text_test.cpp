// Numbers as analysts type them: which texts a number field accepts and what
// they read as, and which it refuses. The table is shared with the page's tests.
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "schema/coerce.h"

namespace trevna::schema {
namespace {

Json number_texts() {
  std::ifstream in(std::string(TREVNA_SOURCE_DIR) + "/tests/fixtures/forms/number_texts.json");
  return Json::parse(in);
}

TEST(NumberText, AcceptedTexts) {
  const Json texts = number_texts();  // held: a loop over a member of a temporary would read freed memory
  for (const auto& c : texts["accepted"]) {
    const std::string key = c[0], text = c[2];
    const double scale = c[1].get<bool>() ? 0.01 : 1.0;
    const Json out = coerce_params(Json{{key, text}});
    EXPECT_DOUBLE_EQ(out[key].get<double>(), c[3].get<double>() * scale) << key << " " << text;
  }
}

TEST(NumberText, RefusedTextsNameTheFieldAndTheTextAsTyped) {
  const Json texts = number_texts();
  for (const auto& c : texts["refused"]) {
    const std::string key = c[0], text = c[2];
    try {
      coerce_params(Json{{key, text}});
      ADD_FAILURE() << key << " accepted " << text;
    } catch (const InputError& e) {
      EXPECT_EQ(e.code(), "not_a_number") << key << " " << text;
      EXPECT_EQ(e.args()["value"], text);
    }
  }
}

}  // namespace
}  // namespace trevna::schema
