/*
 * Runs forms through the bridge and checks the payload against the model result behind it. A
 * compute leaves its result in Api::last, and the tests format and round those figures themselves,
 * scale them where a currency applies, and compare them with the cards, tables, charts and
 * summary. Tests that convert currencies point the Api at an FxServer and fetch the rates before
 * the first compute. The rest covers the refusal of bad input, language codes, presets, the
 * market-data step and the schema answer.
 */
#include <cmath>
#include <set>

#include "app/i18n.h"
#include "app/market_step.h"
#include "app/numbers.h"
#include "export/utf8.h"
#include "schema/cards.h"
#include "schema/choices.h"
#include "schema/format.h"
#include "schema/report_series.h"
#include "schema/report_tables.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// Gives the keys in the order the object holds them, so the comparisons below fix the order as
// well as the set of keys.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The reference points into `payload`, which must outlive it. A card that is absent throws with
// its key, so a misspelt or dropped card ends the test with a clear message.
const Json& card(const Json& payload, std::string_view key) {
  for (const auto& c : payload["cards"])
    if (c["key"] == key) return c;
  throw std::runtime_error("no card " + std::string(key));
}

// The sources the display currency never scales.
const std::set<std::string_view> kNonMoney = {
    "k",        "yr",       "gen",      "icr",       "dscr",      "hours",     "gen_mkt",    "h_plant",
    "dep_rate", "gen_guar", "gen_over", "gen_lease", "gen_plant", "h_storage", "amort_rate", "gen_storage"};

TEST(Compute, PayloadKeysInOrderAndYuanWithoutDisplayCurrency) {
  Api api(TempDir().path());
  Json request = default_request(api);
  request["display_ccy"] = "USD";  // a bare code, not a label of the list: shown in yuan
  const Json payload = api.compute(request);
  ASSERT_EQ(payload["ok"], true) << payload.dump();
  EXPECT_EQ(keys_of(payload),
            (std::vector<std::string>{"ok", "elapsed", "cards", "summary", "firstYear", "derived", "ccy",
                                      "tables", "waccLive", "waccInfo", "chart", "warnings"}));
  // One money unit is 10,000 yuan and the rate is 1, since nothing is converted; there is no fx
  // entry.
  EXPECT_EQ(payload["ccy"], (Json{{"code", "CNY"},
                                  {"unit", "万元"},
                                  {"unit_en", "10K CNY"},
                                  {"prefix", "元"},
                                  {"rate", 1.0},
                                  {"money", {{"unit", "money"}, {"ccy", "CNY"}, {"scale", 10000}}}}));
  EXPECT_EQ(keys_of(payload["summary"]), (std::vector<std::string>{"construct", "operate", "investment",
                                                                   "equity", "debt", "wacc", "genType"}));
  EXPECT_EQ(keys_of(payload["waccInfo"]),
            (std::vector<std::string>{"country", "sector", "ccy", "betaU", "erp", "crp", "rf", "cds",
                                      "creditSpread", "rd", "wacc"}));
  EXPECT_EQ(keys_of(payload["chart"]),
            (std::vector<std::string>{"yr", "k", "cum_p", "cum_e", "cf_project", "revenue", "opex", "t"}));
  // Taken from the schema's own list, so a new table needs no change here but must appear in the
  // same order.
  std::vector<std::string> names(schema::ALL_TABLE_NAMES.begin(), schema::ALL_TABLE_NAMES.end());
  EXPECT_EQ(keys_of(payload["tables"]), names);
  ASSERT_EQ(payload["cards"].size(), schema::CARD_DEFS.size());
  EXPECT_EQ(keys_of(payload["cards"][0]),
            (std::vector<std::string>{"key", "label", "label_en", "cat", "cat_en", "unit", "unit_en", "u",
                                      "text"}));

  // The expected figures are worked out from the kept result, with the same rounding as the
  // payload, rather than written as constants.
  const auto last = api.last();
  ASSERT_TRUE(last);
  const auto& m = last->m;
  EXPECT_EQ(card(payload, "total_investment")["text"], schema::fmt_num(m.p.total_investment, 0));
  EXPECT_EQ(payload["waccInfo"]["wacc"], round_to(m.metrics.wacc_capm, 8));
  // The kept parameter set is the one after the market-data step.
  EXPECT_TRUE(last->params.contains("credit_spread"));
  // The bare code in the request matches no label, and the kept set holds the currency actually
  // used.
  EXPECT_EQ(last->params["display_ccy"], "CNY");
  ASSERT_EQ(payload["firstYear"].size(), 6u);
  EXPECT_EQ(payload["firstYear"][0]["label"], "营业收入");
  EXPECT_EQ(payload["firstYear"][0]["value"], round_to(m.revenue[static_cast<std::size_t>(m.t)], 1));
  EXPECT_EQ(payload["chart"]["yr"].size(), static_cast<std::size_t>(m.n));
}

TEST(Compute, UsdScalesEveryMoneyViewButNotHoursOrRatios) {
  FxServer fx;
  fx.rates(7.2);
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path());
  ASSERT_EQ(api.fx_rate()["source"], "live");  // the rates are in before the compute
  Json request = default_request(api);
  request["display_ccy"] = "美元 USD";
  const Json payload = api.compute(request);
  ASSERT_EQ(payload["ok"], true) << payload.dump();
  // 7.2 yuan per dollar gives 0.13888..., which the payload states rounded as 0.138889. The
  // amounts are scaled with the unrounded factor, so the expected values must use it too.
  const double scale = 1.0 / 7.2;
  // A copy, so that the fetch time can be checked for its length and then removed before the rest
  // is compared whole.
  Json ccy = payload["ccy"];
  EXPECT_EQ(ccy["fx"].value("at", "").size(), 16u);  // "YYYY-MM-DD HH:MM" of the fetch
  ccy["fx"].erase("at");
  EXPECT_EQ(ccy, (Json{{"code", "USD"},
                       {"unit", "万美元"},
                       {"unit_en", "10K USD"},
                       {"prefix", "美元"},
                       {"rate", 0.138889},
                       {"money", {{"unit", "money"}, {"ccy", "USD"}, {"scale", 10000}}},
                       {"fx", {{"wanted", "USD"}, {"source", "live"}, {"yuan_per", 7.2}}}}));
  // Refers into the result that the Api keeps. A further compute would replace that result, so
  // none may come between here and the last use of `m`.
  const auto& m = api.last()->m;
  EXPECT_EQ(card(payload, "total_investment")["text"], schema::fmt_num(m.p.total_investment * scale, 0));
  EXPECT_EQ(card(payload, "total_investment")["unit"], "万美元");
  EXPECT_EQ(card(payload, "total_investment")["unit_en"], "10K USD");
  EXPECT_EQ(card(payload, "lcoe")["unit"], "美元/kWh");
  EXPECT_EQ(card(payload, "lcoe")["unit_en"], "USD/kWh");
  EXPECT_EQ(card(payload, "project_irr")["text"], schema::fmt_pct(m.metrics.project_irr));
  EXPECT_EQ(payload["summary"]["investment"], round_to(m.p.total_investment * scale, 1));

  // Every annual column: money scaled, hours, energy, ratios and counters not.
  const schema::ExtraSeries extra = schema::build_extra(m);
  const int i = m.t;  // the first operating year
  int scaled = 0, unscaled = 0;
  // Goes through the table definitions, so a new column is covered without a change here. Its
  // source counts as money unless kNonMoney names it: a new source in hours or percent must be
  // added there, or the check expects it scaled.
  for (const auto& table_spec : schema::TABLE_SPECS) {
    const Json& cells =
        payload["tables"][std::string(table_spec.name)]["rows"][static_cast<std::size_t>(i)]["cells"];
    for (std::size_t c = 0; c < table_spec.cols.size(); ++c) {
      const auto& col = table_spec.cols[c];
      const bool money = !kNonMoney.contains(col.src);
      const double value = schema::resolve_value(m, extra, col.src, i) * (money ? scale : 1.0);
      EXPECT_EQ(cells[c], schema::fmt_cell(value, col.kind)) << table_spec.name << " / " << col.src;
      (money ? scaled : unscaled)++;
    }
  }
  // Guards against a loop that compares little: both kinds of column must have been met in number.
  EXPECT_GT(unscaled, 20);
  EXPECT_GT(scaled, 100);

  // Every result view is in the display currency: the first-year box, the
  // charts and the LCOE table too.
  const auto at = static_cast<std::size_t>(i);
  EXPECT_EQ(payload["firstYear"][0]["value"], round_to(m.revenue[at] * scale, 1));
  EXPECT_EQ(payload["chart"]["revenue"][at], round_to(m.revenue[at] * scale, 4));
  EXPECT_EQ(payload["chart"]["cum_p"].back(),
            round_to(schema::find_extra(extra, "cum_p")->back() * scale, 4));
  // The first row is the total investment, in units of 10,000 dollars; the last row is the LCOE, a
  // price per kWh whose descriptor has no scale.
  const Json& lcoe_rows = payload["tables"]["LCOE计算表"]["rows"];
  EXPECT_EQ(lcoe_rows[0]["cells"][1]["t"], schema::fmt_num(m.p.total_investment * scale, 1));
  EXPECT_EQ(lcoe_rows[0]["cells"][2]["u"], (Json{{"unit", "money"}, {"ccy", "USD"}, {"scale", 10000}}));
  EXPECT_EQ(lcoe_rows.back()["cells"][1]["t"], schema::fmt_num(m.metrics.lcoe * scale, 4));
  EXPECT_EQ(lcoe_rows.back()["cells"][2]["u"], (Json{{"unit", "price/kWh"}, {"ccy", "USD"}}));
  // The form's inputs are read in the model's yuan: the payload names no
  // other money for them.
  EXPECT_FALSE(payload["ccy"].contains("model"));
  EXPECT_EQ(payload["derived"]["d_station_invest"], schema::fmt_num(m.p.station_invest * scale, 1));
  EXPECT_EQ(payload["derived"]["d_stor_eq_hours"],
            schema::fmt_num(m.p.storage_ratio * m.p.storage_days * m.p.storage_duration, 1));

  // The decision table and the glossary name their units by descriptor, in
  // the display currency, and hold no currency words of their own; the
  // cost-of-capital pack, which holds rates only, keeps its own yuan column.
  const Json& decision = payload["tables"]["决策信息模版"];
  EXPECT_EQ(decision["money_factor"], scale);
  // Position 6 of the first block is the total investment line; inserting a line above it shifts
  // this index.
  EXPECT_EQ(decision["blocks"][0][6]["cells"][0]["t"], schema::fmt_num(m.p.total_investment * scale, 1));
  EXPECT_EQ(decision["blocks"][0][6]["cells"][0]["u"],
            (Json{{"unit", "money"}, {"ccy", "USD"}, {"scale", 10000}}));
  // Searches the whole serialized table. The quotes around CNY make it match a complete string
  // value, while the other words are found anywhere in a text.
  for (const char* table : {"决策信息模版", "LCOE计算表", "术语表"}) {
    const std::string text = payload["tables"][table].dump();
    for (const char* word : {"万美元", "美元/", "USD/", "元/", "\"CNY\""})
      EXPECT_EQ(text.find(word), std::string::npos) << table << ": " << word;
  }
  EXPECT_EQ(payload["tables"]["WACC计算表"]["sections"][1]["cols"][1], "人民币 RMB（本模型）");
  EXPECT_EQ(card(payload, "lcoe")["u"], (Json{{"unit", "price/kWh"}, {"ccy", "USD"}}));
  EXPECT_EQ(card(payload, "lcoe")["unit"], "美元/kWh");
}

TEST(Compute, EnglishInterfaceTranslatesWholeUnitTexts) {
  Api api(TempDir().path());
  Json request = default_request(api);
  // The payload's own `unit` becomes English, not only `unit_en`, and no second language is set.
  // The table cells keep a descriptor, whose form does not depend on the language.
  request["ui_lang"] = "English 英语 (en)";
  request["ui_lang2"] = "无（单语言）";
  const Json payload = api.compute(request);
  ASSERT_EQ(payload["ok"], true) << payload.dump();
  EXPECT_EQ(card(payload, "total_investment")["unit"], "10K CNY");
  EXPECT_EQ(payload["tables"]["LCOE计算表"]["rows"][0]["cells"][2]["u"],
            (Json{{"unit", "money"}, {"ccy", "CNY"}, {"scale", 10000}}));
  EXPECT_EQ(card(payload, "project_payback")["unit"], "yr");
}

TEST(Compute, InvalidFormValueFailsAndKeepsLast) {
  Api api(TempDir().path());
  Json request = default_request(api);
  ASSERT_EQ(api.compute(request)["ok"], true);
  // A Chinese numeral is not read as a number. The refusal must leave the earlier result in place,
  // so that result is fetched beforehand.
  const auto before = api.last();
  request["cap_ac_mw"] = "十";
  const Json answer = api.compute(request);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["error"], "ValueError: 「交流装机（AC）」不是有效数字：十") << answer.dump();
  EXPECT_EQ(api.last(), before);
  // A request that is no object is answered with a failure too, not with an exception.
  EXPECT_EQ(api.compute(Json::array())["ok"], false);
}

// Both settings read by the one rule of base::language_code; the main language
// has no "none".
TEST(LanguageCodes, MainAndSecondaryFromLabels) {
  struct Case {
    std::string_view label, main, second;
  };
  // A code is taken from the brackets at the end or from a bare code, and trailing blanks do not
  // matter. "(toolong)" and "(e1)" do not have the form of a code and fall back to zh. The label
  // for a single language gives none as second language and zh as main.
  const Case cases[] = {
      {"English 英语 (en)", "en", "en"},
      {"繁體中文 (zh-TW)", "zh-TW", "zh-TW"},
      {"ru", "ru", "ru"},
      {"中文", "zh", "zh"},
      {"无（单语言）", "zh", "none"},
      {"", "zh", "zh"},
      {"Odd (toolong)", "zh", "zh"},
      {"x (en) ", "en", "en"},
      {"English (e1)", "zh", "zh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(main_lang_code(c.label), c.main) << c.label;
    EXPECT_EQ(second_lang_code(c.label), c.second) << c.label;
  }
}

TEST(Presets, DefaultsPresetsAndUnknownNames) {
  Api api(TempDir().path());
  const Json defaults = api.defaults();
  EXPECT_EQ(defaults["values"]["scenario"], "基准");
  // Form values are texts: the debt rate is "7", not a number, and storage_elec_price is present
  // as empty text rather than absent.
  EXPECT_EQ(defaults["values"]["storage_elec_price"], "");
  EXPECT_EQ(defaults["values"]["debt_rate"], "7");
  EXPECT_FALSE(defaults["values"].contains("display_ccy"));
  const Json optimistic = api.preset("乐观");
  EXPECT_EQ(optimistic["ok"], true);
  EXPECT_EQ(optimistic["values"]["scenario"], "乐观");
  EXPECT_EQ(optimistic["values"]["benchmark_tariff"], "0.4");
  EXPECT_EQ(optimistic["values"]["actual_gen_hours"], "1620");
  EXPECT_EQ(
      api.preset("x"),
      (Json{
          {"ok", false}, {"error", "未知情景：x"}, {"code", "scenario.unknown"}, {"args", {{"name", "x"}}}}));
}

TEST(MarketDataStep, InjectsCountrySectorRatesAndCreditSpread) {
  Api api(TempDir().path());
  Json params = {{"wacc_country", "Kyrgyzstan"}, {"wacc_sector", "Power"}};
  // The step writes the rates it finds into `params`, which is passed by reference. The checks
  // read them there, and the last one shows that the model got the same premium.
  const engine::ModelResult m = run_with_market_data(params, *api.live_record());
  EXPECT_EQ(params["crp"], 0.0841);
  EXPECT_EQ(params["country_def_spread"], 0.0552);
  EXPECT_EQ(params["beta_u"], 0.43);
  EXPECT_EQ(params["erp"], 0.0423);
  EXPECT_EQ(params["risk_free_rate_local"], 0.16);
  EXPECT_EQ(params["credit_spread"], 0.0275);  // DSCR band at 1.836 (0.75) + frontier (2.00)
  EXPECT_EQ(m.p.crp, 0.0841);

  // The given premium of 0.5 is overwritten by Germany's 0, so a found country wins over the
  // caller's value. wacc_dscr gives the DSCR directly, and 1.2 falls below the 1.25 band.
  Json weak = {{"wacc_country", "Germany"}, {"wacc_dscr", 1.2}, {"crp", 0.5}};
  run_with_market_data(weak, *api.live_record());
  EXPECT_EQ(weak["crp"], 0.0);  // a zero premium is a value
  EXPECT_EQ(weak["risk_free_rate_local"], 0.0);
  EXPECT_EQ(weak["credit_spread"], 0.05);  // below 1.25: 5.00, investment grade adds nothing
  // No sector given: the default sector's beta (Green & Renewable Energy, 0.55);
  // a sector given as empty text has none.
  EXPECT_EQ(weak["beta_u"], 0.55);
  Json no_sector = {{"wacc_country", "Germany"}, {"wacc_sector", ""}};
  run_with_market_data(no_sector, *api.live_record());
  EXPECT_FALSE(no_sector.contains("beta_u"));

  // No country given: the default country's (Kyrgyzstan's) premium, spread and local rate.
  Json no_country = Json::object();
  // Must give the same figures as the first case, where Kyrgyzstan is named.
  run_with_market_data(no_country, *api.live_record());
  EXPECT_EQ(no_country["crp"], 0.0841);
  EXPECT_EQ(no_country["country_def_spread"], 0.0552);
  EXPECT_EQ(no_country["risk_free_rate_local"], 0.16);
  EXPECT_EQ(no_country["credit_spread"], 0.0275);

  // A country that is not found leaves the caller's premium alone and adds no default spread,
  // instead of falling back to the default country.
  Json unknown = {{"wacc_country", "Atlantis"}, {"crp", 0.05}};
  run_with_market_data(unknown, *api.live_record());
  EXPECT_EQ(unknown["crp"], 0.05);
  EXPECT_FALSE(unknown.contains("country_def_spread"));
}

// Every field's English unit is English: a unit without a dictionary entry
// falls back to the table of English units (the DSCR targets' 倍 among them).
TEST(Schema, EveryFieldHasAnEnglishUnit) {
  Api api(TempDir().path());
  const Json s = api.schema();
  for (const Json& group : s["groups"])
    for (const Json& f : group["fields"]) {
      // The conversion to a string throws when the unit is null or a number, so such a unit fails
      // too.
      const std::string unit_en = f["unit_en"];
      EXPECT_FALSE(xport::has_wide_chinese(unit_en)) << f["key"] << ": " << unit_en;
    }
}

TEST(Schema, MapInOrderWithGroupsTablesCardsAndDerivedRows) {
  Api api(TempDir().path());
  const Json s = api.schema();
  EXPECT_EQ(keys_of(s), (std::vector<std::string>{
                            "appName",    "version",       "buildStamp",   "groups",       "choices",
                            "choicesEn",  "fieldOptions",  "defaults",     "cards",        "tables",
                            "sheets",     "rules",         "disableRules", "notes",        "notesEn",
                            "scenarios",  "scenariosEn",   "definitions",  "scenarioSets", "sensitivityRuns",
                            "termLevels", "derivedFields", "solveDrivers", "limits",       "messages",
                            "units",      "technology",    "currencyWords"}));
  EXPECT_EQ(s["currencyWords"]["USD"], "美元");
  EXPECT_EQ(s["currencyWords"]["CNY"], "元");
  EXPECT_EQ(s["currencyWords"].size(), schema::CCY_LIST.size());
  // A literal, to be changed together with the program's version.
  EXPECT_EQ(s["version"], "3.7.8");
  EXPECT_EQ(s["groups"].size(), 11u);
  EXPECT_EQ(s["tables"].size(), 16u);
  EXPECT_EQ(s["cards"].size(), 19u);
  EXPECT_EQ(s["scenarios"], (Json{"基准", "保守", "乐观"}));
  // The comparisons' sizes, which the page names while they run.
  EXPECT_EQ(s["sensitivityRuns"], 36);
  EXPECT_EQ(s["termLevels"], (Json{5, 8, 10, 12, 15, 18, 20}));
  // Holds when the defaults have no scenario and when they name the base one; only another
  // scenario fails.
  EXPECT_FALSE(s["defaults"].contains("scenario") && s["defaults"]["scenario"] != "基准");
  EXPECT_EQ(keys_of(s["derivedFields"]),
            (std::vector<std::string>{"装机与发电", "储能", "电站投资", "电价"}));
  EXPECT_EQ(s["derivedFields"]["储能"].size(), 11u);
  EXPECT_EQ(s["derivedFields"]["电价"][0]["under"], "benchmark_tariff");
  EXPECT_TRUE(s["derivedFields"]["储能"][0]["under"].is_null());
  EXPECT_EQ(s["fieldOptions"]["wacc_ccy"].size(), 3u);  // the default country has a local currency
  for (const auto& group : s["groups"]) {
    for (const auto& field : group["fields"]) {
      if (field["unit"] == "万元/年") {
        EXPECT_EQ(field["unit_en"], "10K CNY/yr");
      }
    }
  }
}

// The model's currency changes the words, never the arithmetic: the defaults
// typed in dollars give today's yuan figures, labelled in dollars; shown in
// yuan at a live rate they are the dollar figures times the rate; amounts in
// thousands are ten times the figures in 万.
TEST(ModelCurrency, SameFiguresInTheModelsWordsAndConvertedOnlyForDisplay) {
  FxServer fx;
  fx.rates(7.2);
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path());
  ASSERT_EQ(api.fx_rate()["source"], "live");
  // The yuan answer is the reference for the rest. With both currencies set to dollars no rate is
  // applied, so the same digits must come back and only the words change.
  const Json yuan = api.compute(default_request(api));
  ASSERT_EQ(yuan["ok"], true);

  Json request = default_request(api);
  request["model_ccy"] = "美元 USD";
  request["display_ccy"] = "美元 USD";
  const Json dollars = api.compute(request);
  ASSERT_EQ(dollars["ok"], true) << dollars.dump();
  for (std::string_view key : {"total_investment", "project_npv", "lcoe", "unit_cost_w", "min_dscr"})
    EXPECT_EQ(card(dollars, key)["text"], card(yuan, key)["text"]) << key;
  EXPECT_EQ(card(dollars, "total_investment")["unit"], "万美元");
  EXPECT_EQ(card(dollars, "lcoe")["unit"], "美元/kWh");
  EXPECT_EQ(dollars["ccy"]["model"], (Json{{"unit", "money"}, {"ccy", "USD"}, {"scale", 10000}}));
  EXPECT_FALSE(dollars["ccy"].contains("fx"));
  // Equal as a whole, so the table may hold no currency word or descriptor.
  EXPECT_EQ(dollars["tables"]["损益表"], yuan["tables"]["损益表"]);

  // Holds the dollar result while two more computes follow, so that `m` stays valid and the later
  // answers can be compared with it.
  const auto kept = api.last();
  const auto& m = kept->m;
  request["display_ccy"] = "人民币 CNY";
  const Json shown = api.compute(request);
  EXPECT_EQ(card(shown, "total_investment")["text"], schema::fmt_num(m.p.total_investment * 7.2, 0));
  EXPECT_EQ(card(shown, "lcoe")["text"], schema::fmt_num(m.metrics.lcoe * 7.2, 4));
  EXPECT_EQ(card(shown, "total_investment")["unit"], "万元");
  // The model is now in dollars and the view in yuan, so yuan_per is 1 / 7.2, dollars for one
  // yuan, rounded to 0.138889. The fetch time varies and is therefore compared with itself.
  EXPECT_EQ(shown["ccy"]["fx"], (Json{{"wanted", "CNY"},
                                      {"source", "live"},
                                      {"model", "USD"},
                                      {"yuan_per", 0.138889},
                                      {"at", shown["ccy"]["fx"]["at"]}}));

  request["display_ccy"] = "美元 USD";
  // Amounts go from units of 10,000 to units of 1,000, so a figure of 12 becomes 120.
  request["amount_scale"] = "以千计";
  const Json thousands = api.compute(request);
  EXPECT_EQ(card(thousands, "total_investment")["text"], schema::fmt_num(m.p.total_investment * 10.0, 0));
  EXPECT_EQ(card(thousands, "total_investment")["unit"], "千美元");
  EXPECT_EQ(card(thousands, "lcoe")["text"], card(yuan, "lcoe")["text"]);  // a price takes no scale
  EXPECT_EQ(thousands["summary"]["investment"], round_to(m.p.total_investment * 10.0, 1));
}

}  // namespace
}  // namespace trevna::app::testing
