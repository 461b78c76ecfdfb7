// The form's problems: every field of a request is checked, and the Chinese
// text of each problem comes from its code and arguments.
#include "schema/limits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "schema/choices.h"
#include "schema/fields.h"
#include "wacc/fx_bands.h"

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

// The user's own rate (model units per display unit) may be any the feed
// could give: the model currency's band (wacc/fx_bands.h) over the general
// one, 1e-3…1e7 per US dollar. Every currency of the list has a band.
TEST(ExchangeRateBands, BoundTheUsersRateByTheModelCurrencysBand) {
  for (std::string_view code : CCY_CODES) EXPECT_TRUE(wacc::has_fx_band(code)) << code;
  const struct {
    const char* model;
    double lo, hi;
  } users[] = {{"CNY", 3.6e-7, 14400.0}, {"USD", 1e-7, 1000.0}, {"TRY", 7e-7, 3.5e7}, {"XXX", 1e-10, 1e10}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.model);
    EXPECT_DOUBLE_EQ(user_rate_band(u.model).lo, u.lo);
    EXPECT_DOUBLE_EQ(user_rate_band(u.model).hi, u.hi);
  }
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
