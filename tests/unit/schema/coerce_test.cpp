/*
 * Checks the path from form input to engine values and back. coerce_params takes a JSON object of
 * raw entries and returns typed values or throws InputError; display_value turns an engine value
 * into form text. The error tests go through error_of, which reduces a call to its message, so
 * they pin the exact wording, field label included. The last test joins both directions, feeding
 * displayed engine defaults back through coercion, so a change to one side's text forms must be
 * matched on the other.
 */
#include "schema/coerce.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "engine/params.h"
#include "schema/fields.h"

namespace trevna::schema {
namespace {

// The error message of coercing {key: text}, or "" when it succeeds.
std::string error_of(const Json& raw) {
  try {
    // The result is dropped because just the message matters here. Exceptions of other types are
    // not caught and fail the calling test.
    coerce_params(raw);
  } catch (const InputError& e) {
    return e.what();
  }
  return "";
}

// The text a JSON scalar stands for in a message.
std::string scalar_text_of(const Json& v) {
  // dump() would put quotes around a string, while the messages show the bare text.
  return v.is_string() ? v.get<std::string>() : v.dump();
}

TEST(ParamKind, UnknownKeysAreFloatsLabelledByTheirKey) {
  EXPECT_EQ(param_kind("debt_rate"), "pct");
  EXPECT_EQ(param_kind("start_year"), "int");
  EXPECT_EQ(param_kind("gen_type"), "choice");
  EXPECT_EQ(param_kind("project_name"), "text");
  // An unlisted key falls back to float and to its own name as label. The fallback does not make
  // it an accepted input: coerce_params drops the same key.
  EXPECT_EQ(param_kind("tariff"), "float");
  EXPECT_EQ(param_label("gen_type"), "发电类型");
  EXPECT_EQ(param_label("tariff"), "tariff");
}

TEST(CoerceParams, ConvertsEachKindAndKeepsTheOrderOfRaw) {
  // Percent fields are divided by 100 whether they arrive as text or as a number: "7" gives 0.07
  // and 0.15 gives 0.0015. Whole numbers are cut toward zero, so "-2.9" gives -2.
  const Json raw = {
      {"debt_rate", "7"},           {"start_year", "2027.0"},
      {"construct_period", "-2.9"}, {"cap_dc_mw", " 125.5 "},
      {"gen_type", "  风电 "},      {"plant_type", "海上"},
      {"project_name", ""},         {"wacc_country", ""},
      {"wacc_ccy", "美元 USD"},     {"rd_method", "否（投资人指定）"},
      {"scenario", "保守"},         {"oper_period", 25},
      {"storage_ratio", 0.15},      {"display_ccy", "欧元 EUR"},
      {"ui_lang2", "无（单语言）"},
  };
  const Json out = coerce_params(raw);
  const Json expected = {
      {"debt_rate", 0.07},       {"start_year", 2027},   {"construct_period", -2}, {"cap_dc_mw", 125.5},
      {"gen_type", "wind"},      {"plant_type", 2},      {"project_name", ""},     {"wacc_country", ""},
      {"wacc_ccy", "USD"},       {"rd_method", 0},       {"scenario", "保守"},     {"oper_period", 25},
      {"storage_ratio", 0.0015}, {"display_ccy", "EUR"}, {"ui_lang2", "none"},
  };
  EXPECT_EQ(out, expected);
  // JSON equality treats 2027 and 2027.0 as equal, so the integer type needs its own check.
  EXPECT_TRUE(out["start_year"].is_number_integer());
  EXPECT_TRUE(out["plant_type"].is_number_integer());
}

TEST(CoerceParams, DropsUnknownKeysAndEmptyNumbers) {
  const Json out = coerce_params({{"dt_pv_module", "0.9"},
                                  {"tariff", "0.4"},
                                  {"irr_target", "abc"},
                                  {"debt_rate", ""},
                                  {"start_year", "   "},
                                  {"cap_ac_mw", nullptr},
                                  {"project_name_en", "  Solar  "}});
  // The unknown irr_target holds "abc" yet raises no error, since unknown keys are dropped and not
  // parsed. The extra parentheses keep the comma inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(out, (Json{{"project_name_en", "Solar"}}));
  EXPECT_EQ(coerce_params(nullptr), Json::object());
}

TEST(CoerceParams, AcceptsEveryFormOfTheCostOfCapitalCodes) {
  struct Case {
    const char* key;
    const char* text;
    Json value;
  };
  const Case cases[] = {
      {"wacc_ccy", "CNY", "CNY"},     {"wacc_ccy", "人民币 RMB", "CNY"},       {"wacc_ccy", "USD", "USD"},
      {"wacc_ccy", "LOCAL", "LOCAL"}, {"wacc_ccy", "本国货币 Local", "LOCAL"}, {"rd_method", "1", 1},
      {"rd_method", "是", 1},         {"rd_method", "是（合成评级法）", 1},    {"rd_method", "0", 0},
      {"rd_method", "否", 0},         {"wacc_sector", " Utility ", "Utility"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(coerce_params({{c.key, c.text}})[c.key], c.value) << c.key << " " << c.text;
}

TEST(CoerceParams, RejectsInvalidChoicesWithTheFieldLabel) {
  struct Case {
    const char* key;
    Json text;
    const char* message;
  };
  // Some coerced values are not valid input: "wind", "EUR" and the number 2 are refused, although
  // coercion produces them from the form labels. Matching is case-sensitive, and blanks are
  // trimmed before the text enters the message.
  const Case cases[] = {
      {"gen_type", "pv", "「发电类型」取值无效：pv"},
      {"gen_type", "wind", "「发电类型」取值无效：wind"},
      {"gen_type", "", "「发电类型」取值无效："},
      {"scenario", "  ", "「情景预设」取值无效："},
      {"wacc_ccy", "usd", "「WACC 采用币种」取值无效：usd"},
      {"wacc_ccy", "", "「WACC 采用币种」取值无效："},
      {"rd_method", "2", "「Rd 确定方式」取值无效：2"},
      {"rd_method", "", "「Rd 确定方式」取值无效："},
      {"display_ccy", "", "「计价货币」取值无效："},
      {"display_ccy", "EUR", "「计价货币」取值无效：EUR"},
      {"plant_type", 2, "「电站类型」取值无效：2"},
      {"tariff_incl_tax", Json::array({"是"}), "「电价是否含税」取值无效：[\"是\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of({{c.key, c.text}}), c.message) << c.key;
}

TEST(CoerceParams, RejectsTextsThatAreNotNumbers) {
  // "7%" and "1,000" are read since percent signs and thousands separators are accepted.
  for (const char* text : {"abc", "%7", "1,00", "0x10", "inf", "nan", "1e", "--1", "+-1", "1 2", "١٢"})
    EXPECT_EQ(error_of({{"debt_rate", text}}), std::string("「债务利率」不是有效数字：") + text) << text;
  EXPECT_EQ(error_of({{"start_year", "2027年"}}), "「投产年」不是有效数字：2027年");
  EXPECT_EQ(error_of({{"start_year", "1e12"}}), "「投产年」数值超出范围：1e12");
  EXPECT_EQ(error_of({{"cap_dc_mw", "1e999"}}), "「直流装机（DC）」数值超出范围：1e999");
  // Underflow is accepted as zero, while overflow, as in 1e999 above, is an error.
  EXPECT_EQ(coerce_params({{"cap_dc_mw", "1e-999"}})["cap_dc_mw"], 0.0);
  EXPECT_EQ(coerce_params({{"cap_dc_mw", "+.5e1"}})["cap_dc_mw"], 5.0);
}

// Whole-number fields hold anything an int can, up to its exact limits.
TEST(CoerceParams, WholeNumbersUpToTheExactIntLimits) {
  struct Case {
    Json text;
    Json value;  // null: refused as out of range
  };
  // The fraction does not count against the limit: 2147483647.9 is cut to 2147483647 and accepted,
  // while 2147483648 is refused as text and as a number.
  const Case cases[] = {
      {"2147483647", 2147483647},   {2147483647, 2147483647}, {"2147483647.9", 2147483647},
      {"-2147483647", -2147483647}, {"2147483648", nullptr},  {2147483648LL, nullptr},
      {"-2147483649", nullptr},
  };
  for (const auto& c : cases) {
    if (c.value.is_null()) {
      EXPECT_EQ(error_of({{"start_year", c.text}}), "「投产年」数值超出范围：" + scalar_text_of(c.text))
          << c.text;
    } else {
      EXPECT_EQ(coerce_params({{"start_year", c.text}})["start_year"], c.value) << c.text;
    }
  }
}

TEST(CoerceParams, FailsAsAWholeOnTheFirstInvalidEntry) {
  const Json raw = {{"debt_rate", "7"}, {"gen_type", "pv"}, {"start_year", "x"}};
  // debt_rate is valid, so gen_type is the first failure, and the bad start_year after it is not
  // reported.
  EXPECT_EQ(error_of(raw), "「发电类型」取值无效：pv");
  try {
    coerce_params(raw);
    // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(e.kind(), "ValueError");
  }
  EXPECT_THROW(coerce_params(Json::array()), InputError);
  // These bytes are not valid UTF-8, and this message, unlike the others, does not repeat the
  // text.
  EXPECT_EQ(error_of({{"project_name", "\xff\xfe"}}), "「项目名称（中文）」含有无效的文字编码");
}

TEST(DisplayValue, WritesFormTexts) {
  struct Case {
    const char* key;
    Json value;
    const char* text;
  };
  // Numbers are written with six significant digits, so 268126.0445 becomes 268126, and very large
  // or small ones switch to exponent form. An unmatched plant_type such as 5 gets a fallback
  // label. rd_method and wacc_ccy show their codes, which coercion also accepts.
  const Case cases[] = {
      {"debt_rate", 0.07, "7"},
      {"debt_rate", 0.061224, "6.1224"},
      {"cap_dc_mw", 125.0, "125"},
      {"cap_dc_mw", 268126.0445, "268126"},
      {"cap_dc_mw", 1e7, "1e+07"},
      {"cap_dc_mw", 0.0001234567, "0.000123457"},
      {"cap_dc_mw", 0.00001234567, "1.23457e-05"},
      {"tariff", 0.35, "0.35"},
      {"start_year", 2027, "2027"},
      {"plant_type", 2, "海上"},
      {"plant_type", "2", "海上"},
      {"plant_type", 5, "陆上/光伏储能"},
      {"gen_type", "wind", "风电"},
      {"tariff_incl_tax", 1, "是"},
      {"rd_method", 1, "1"},
      {"wacc_ccy", "LOCAL", "LOCAL"},
      {"wacc_country", "Kyrgyzstan", "Kyrgyzstan"},
      {"project_name", "风场", "风场"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_value(c.key, c.value), c.text) << c.key << " " << c.value;
}

// Every default the form shows comes back as the same engine value.
TEST(DisplayValue, RoundTripsEveryEngineDefaultThroughCoercion) {
  for (auto key : KNOWN_KEYS) {
    // Form keys without an engine parameter have no default to compare.
    if (!engine::find_param(key)) continue;
    const Json value = engine::get_param(engine::DEFAULTS, key);
    const Json back = coerce_params({{std::string(key), display_value(key, value)}});
    // Must stop the test here, because reading a missing key from a const object below is
    // undefined.
    ASSERT_TRUE(back.contains(key)) << key;
    if (value.is_number_float()) {
      // The tolerance is relative and tighter than six-digit rounding can guarantee: a default of
      // 1.234564 would be shown as 1.23456, off by 4e-6 where about 1.2e-6 is allowed. A zero
      // default must come back exactly.
      EXPECT_NEAR(back[key].get<double>(), value.get<double>(), 1e-6 * std::fabs(value.get<double>())) << key;
    } else {
      EXPECT_EQ(back[key], value) << key;
    }
  }
}

}  // namespace
}  // namespace trevna::schema
