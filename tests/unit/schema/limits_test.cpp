// The form's problems: every field of a request is checked, and the Chinese
// text of each problem comes from its code and arguments.
#include "schema/limits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "schema/fields.h"

namespace trevna::schema {
namespace {

TEST(CheckForm, BlankNumbersKeepTheirDefaultAndAreNoProblem) {
  const FormCheck fc = check_form({{"cap_dc_mw", ""}, {"debt_tenor", "  "}});
  EXPECT_TRUE(fc.ok());
  EXPECT_TRUE(fc.problems.empty());
  EXPECT_EQ(fc.params, Json::object());
}

TEST(CheckForm, ATenorIsCheckedAgainstTheOperatingPeriodOfTheSameRequest) {
  const FormCheck fc = check_form({{"debt_tenor", "20"}, {"oper_period", "15"}});
  ASSERT_EQ(fc.problems.size(), 1u);
  EXPECT_EQ(problem_message(fc.problems[0]), "「借款期限」超出允许范围（1–15 年）：20");
  EXPECT_TRUE(check_form({{"debt_tenor", "15"}, {"oper_period", "15"}}).ok());
}

TEST(Messages, EveryCodeHasBothTemplatesWithTheSamePlaceholders) {
  auto names = [](std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1))
      out.emplace_back(text.substr(i, text.find('}', i) - i + 1));
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const auto& m : MESSAGES) EXPECT_EQ(names(m.zh), names(m.en)) << m.code;
  // The page marks fields by these rows: each names a field of the form.
  const Json rows = Json::parse(write_json(write_limits));
  for (const auto& [key, rule] : rows.items()) EXPECT_NE(find_field(key), nullptr) << key;
  EXPECT_EQ(rows["tax_rate"]["hi"], 100.0);
}

TEST(ResultWarnings, AnIrrThatDoesNotExistIsNamed) {
  engine::ModelResult m;  // every metric not-a-number, no years
  const std::vector<Problem> warnings = result_warnings(m);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_FALSE(warnings[0].error);
  EXPECT_EQ(problem_message(warnings[0]), "「全投资 IRR（税后）」不存在：现金流没有可求解的收益率");
  EXPECT_EQ(warnings[1].args["label_en"], "Equity IRR");
}

}  // namespace
}  // namespace trevna::schema
