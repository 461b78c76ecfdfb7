#include "app/currency.h"

#include <limits>
#include <memory>

#include "app/fx.h"
#include "app/numbers.h"
#include "schema/format.h"
#include "unit/app/app_testing.h"

namespace trevna::app {

// The exchange-rate state of an Api, which no operation sets or shows alone.
struct ApiTestSeam {
  // Yuan per unit of `code` at the held table's rate (the rate a compute in
  // that currency uses); nullopt when the figures would stay in yuan.
  static std::optional<double> yuan_per(Api& api, std::string_view code) {
    const DisplayCurrency d = api.display_currency({{"display_ccy", code}});
    if (d.source == "none") return std::nullopt;
    return d.yuan_per;
  }
  // Replaces the held table and forgets any failed fetch.
  static void hold_fx(Api& api, FxState state) {
    api.fx_failed_at_.store(-std::numeric_limits<double>::infinity());
    api.fx_.store(std::make_shared<const FxState>(std::move(state)));
  }
};

}  // namespace trevna::app

namespace trevna::app::testing {
namespace {

TEST(MoneyUnits, RecognisedAndConvertedForCards) {
  for (std::string_view u : {"万元", "元/kWh", "万元/年", "元/Wp"}) EXPECT_TRUE(is_money_unit(u)) << u;
  for (std::string_view u : {"元/美元", "美元/公顷·年", "%", "h/年", ""}) EXPECT_FALSE(is_money_unit(u)) << u;

  EXPECT_EQ(ccy_unit("万元", "万美元", true, "美元"), "万美元");
  EXPECT_EQ(ccy_unit("元/Wp", "万美元", true, "美元"), "美元/Wp");
  EXPECT_EQ(ccy_unit("万元", "万美元", false, "美元"), "万元");
  EXPECT_EQ(ccy_unit("元/Wp", "万美元", false, "美元"), "元/Wp");
  EXPECT_EQ(ccy_unit("年", "万美元"), "年");

  EXPECT_EQ(ccy_unit_en("元/kWh", "10K EUR", true, "欧元", "EUR"), "EUR/kWh");
  EXPECT_EQ(ccy_unit_en("万元", "10K EUR", true, "欧元", "EUR"), "10K EUR");
  EXPECT_EQ(ccy_unit_en("元/kWh", "10K CNY", false), "CNY/kWh");
  EXPECT_EQ(ccy_unit_en("年", "10K EUR", true), "yr");
  EXPECT_EQ(ccy_unit_en("×", "10K EUR", true), "");
  EXPECT_EQ(ccy_unit_en("", "10K EUR", true), "");
}

TEST(CurrencyTextPass, LongestMatchSingleScanAndPrefixKeptWhole) {
  auto usd = [](std::string_view text, std::string_view lang = "zh") {
    return localize_money_text(text, "USD", "美元", "万美元", "10K USD", lang);
  };
  EXPECT_EQ(usd("单位造价（元/Wp）"), "单位造价（美元/Wp）");
  EXPECT_EQ(usd("总投资（万元）"), "总投资（万美元）");
  EXPECT_EQ(usd("已是美元/W 与 万美元"), "已是美元/W 与 万美元");
  EXPECT_EQ(usd("CNY/kWh"), "USD/kWh");
  EXPECT_EQ(usd("CNY/W"), "USD/W");
  EXPECT_EQ(usd("人民币 k 与 k CNY 与 人民币"), "USD k 与 k USD 与 美元");
  EXPECT_EQ(usd("元/kWh", "en"), "USD/kWh");
  EXPECT_EQ(usd("万元", "en"), "10K USD");
  // Each replacement is final: the "元" that a replacement brings is not scanned again.
  EXPECT_EQ(localize_money_text("万元/年", "HKD", "港元", "万港元", "10K HKD"), "万港元/年");
  EXPECT_EQ(localize_money_text("元/kWh", "CNY", "元", "万元", "10K CNY"), "元/kWh");
}

TEST(CurrencyTextPass, WalksTheTreeButKeepsKeysAndUnitValues) {
  Json tree = {{"万元", "万元"},
               {"unit", "万元"},
               {"unit_en", "10K CNY"},
               {"rows", Json::array({"元/kWh", 3, nullptr, Json::array({"万元/年"})})},
               {"nested", {{"unit", "元/W"}, {"note", "元/W"}}}};
  localize_money(tree, "USD", "美元", "万美元", "10K USD");
  EXPECT_EQ(tree, (Json{{"万元", "万美元"},
                        {"unit", "万元"},
                        {"unit_en", "10K CNY"},
                        {"rows", Json::array({"美元/kWh", 3, nullptr, Json::array({"万美元/年"})})},
                        {"nested", {{"unit", "元/W"}, {"note", "美元/W"}}}}));
}

TEST(EnglishUnitPass, WholeTrimmedUnitsOnly) {
  Json tree = {
      {"a", " 万元 "}, {"b", "总投资（万元）"}, {"c", "年"}, {"unit", "年"}, {"d", Json::array({"h/年"})}};
  localize_units_en(tree);
  EXPECT_EQ(tree, (Json{{"a", "10K CNY"},
                        {"b", "总投资（万元）"},
                        {"c", "yr"},
                        {"unit", "年"},
                        {"d", Json::array({"h/yr"})}}));
}

TEST(UnitMap, MainAndSecondaryTextsWithAndWithoutPacks) {
  const std::vector<std::string> units = {"万元",    "万元/年", "元/kWh",  "年",
                                          "元/美元", "",        "人/50MW", "万元/人·年"};
  const Json none = Json::object();
  const Json zh_en = unit_map_with_packs(units, "zh", "en", "CNY", "元", none, none);
  EXPECT_EQ(zh_en["万元"], (Json{{"main", "万元"}, {"sub", "10K CNY"}}));
  EXPECT_EQ(zh_en["元/美元"], (Json{{"main", "CNY/USD"}, {"sub", ""}}));
  EXPECT_EQ(zh_en[""], (Json{{"main", ""}, {"sub", ""}}));
  const Json single = unit_map_with_packs(units, "zh", "none", "CNY", "元", none, none);
  for (const auto& [unit, texts] : single.items()) EXPECT_EQ(texts["sub"], "") << unit;

  const Json usd = unit_map_with_packs(units, "zh", "none", "USD", "美元", none, none);
  EXPECT_EQ(usd["万元/年"]["main"], "万美元/年");
  EXPECT_EQ(usd["元/kWh"]["main"], "美元/kWh");
  const Json en = unit_map_with_packs(units, "en", "none", "USD", "美元", none, none);
  EXPECT_EQ(en["万元"]["main"], "10K USD");
  EXPECT_EQ(en["元/kWh"]["main"], "USD/kWh");
  EXPECT_EQ(en["年"]["main"], "yr");

  // A pack: whole entries (with CNY adjusted), then the rest segment by segment.
  const Json ru = {{"年", "год"}, {"人", "чел."}, {"人/50MW", "чел./50 МВт CNY"}};
  const Json map = unit_map_with_packs(units, "ru", "none", "EUR", "欧元", ru, none);
  EXPECT_EQ(map["万元/年"]["main"], "10K EUR/год");
  EXPECT_EQ(map["万元/人·年"]["main"], "10K EUR/чел.·год");
  EXPECT_EQ(map["元/kWh"]["main"], "EUR/kWh");
  EXPECT_EQ(map["人/50MW"]["main"], "чел./50 МВт EUR");
  EXPECT_EQ(map["年"]["main"], "год");
  EXPECT_EQ(map["万元"]["main"], "10K EUR");

  // English: the dictionary first, then the English pack for a unit it lacks; zh-TW writes 萬.
  const Json en_pack = {{"倍", "x"}, {"年", "ignored"}};
  const Json en_packed = unit_map_with_packs({"倍", "年"}, "en", "none", "CNY", "元", en_pack, none);
  EXPECT_EQ(en_packed["倍"]["main"], "x");
  EXPECT_EQ(en_packed["年"]["main"], "yr");
  const Json tw = unit_map_with_packs({"万元/年"}, "zh-TW", "none", "USD", "美元", Json{{"年", "年"}}, none);
  EXPECT_EQ(tw["万元/年"]["main"], "萬美元/年");
}

TEST(UnitMap, UnitListIsSortedAndIncludesTheFixedUnits) {
  const auto& units = all_units();
  EXPECT_TRUE(std::is_sorted(units.begin(), units.end()));
  for (std::string_view u : {"人", "亿元", "万元/人·年", "公顷", "元/Wh"})
    EXPECT_NE(std::find(units.begin(), units.end(), u), units.end()) << u;
  EXPECT_EQ(std::find(units.begin(), units.end(), ""), units.end());
}

TEST(ExchangeRates, FallbackWhileTheServiceIsUnreachable) {
  TempDir data;
  ScopedEnv env({{"XDG_DATA_HOME", data.path().string()}});
  Api api(TempDir().path());
  EXPECT_EQ(api.fx_rate(), (Json{{"ok", true},
                                 {"rates", {{"CNY", 7.0}, {"USD", 1.0}}},
                                 {"source", "fallback"},
                                 {"usd_cny", 7.0},
                                 {"note", "1 美元 = 7.0000 元"},
                                 {"at", ""}}));
  // The built-in table converts nothing: no currency has a known rate.
  EXPECT_EQ(ApiTestSeam::yuan_per(api, "EUR"), std::nullopt);
  EXPECT_EQ(ApiTestSeam::yuan_per(api, "USD"), std::nullopt);
  EXPECT_EQ(ApiTestSeam::yuan_per(api, "CNY"), 1.0);
}

TEST(ExchangeRates, LiveTableCachedRefetchedWhenStaleAndKeptWhenRefetchFails) {
  FxServer fx;
  fx.rates(7.2, 0.9);
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base() + "/"}});
  Api api(TempDir().path());
  const Json answer = api.fx_rate();
  EXPECT_EQ(answer["source"], "live");
  EXPECT_EQ(answer["usd_cny"], 7.2);
  EXPECT_EQ(answer["note"], "1 美元 = 7.2000 元");
  EXPECT_DOUBLE_EQ(ApiTestSeam::yuan_per(api, "EUR").value(), 7.2 / 0.9);
  EXPECT_EQ(ApiTestSeam::yuan_per(api, "JPY"), std::nullopt);  // never at another currency's rate
  EXPECT_EQ(fx.hits(), 1);                                     // cached

  fx.answer(500, "");
  const Json failed = api.fx_rate(true);
  EXPECT_EQ(failed["source"], "live");  // failed refetch keeps the live table, and says it failed
  EXPECT_EQ(failed["refreshed"], false);
  EXPECT_EQ(fx.hits(), 2);
  fx.answer(200, R"({"rates":{"CNY":0,"USD":1}})");
  EXPECT_EQ(api.fx_rate(true)["usd_cny"], 7.2);  // no positive CNY rate: not an answer
  EXPECT_EQ(fx.hits(), 3);                       // one request per forced refresh

  // A table older than the cache time is fetched again on the next use.
  ApiTestSeam::hold_fx(api, FxState{{{"CNY", 7.1}, {"USD", 1.0}}, 1.0, "live"});
  fx.rates(7.3);
  EXPECT_EQ(api.fx_rate()["usd_cny"], 7.3);
}

TEST(ExchangeRates, AFailedFetchIsRememberedForAWhileAndAForcedOneAsksAgain) {
  TempDir data;
  FxServer fx;
  fx.answer(200, "not json");
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}, {"XDG_DATA_HOME", data.path().string()}});
  Api api(TempDir().path());
  EXPECT_EQ(api.fx_rate()["source"], "fallback");
  fx.rates(7.25);
  // A silent or broken service is not asked again by every compute.
  EXPECT_EQ(ApiTestSeam::yuan_per(api, "USD"), std::nullopt);
  EXPECT_EQ(api.fx_rate()["source"], "fallback");
  EXPECT_EQ(fx.hits(), 1);
  const Json refreshed = api.fx_rate(true);
  EXPECT_EQ(refreshed["source"], "live");
  EXPECT_EQ(refreshed["refreshed"], true);
  EXPECT_EQ(fx.hits(), 2);
  EXPECT_DOUBLE_EQ(ApiTestSeam::yuan_per(api, "USD").value(), 7.25);
}

// A compute never waits for the service: it answers with what it has, starts
// one fetch in the background and says that rates are on their way; a later
// compute has them.
TEST(ExchangeRates, AComputeNeverWaitsForTheService) {
  FxServer fx;
  fx.rates(7.2);
  fx.hold();  // accepts and says nothing until released
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path());
  Json request = default_request(api);
  request["display_ccy"] = "美元 USD";
  const Json first = api.compute(request);
  ASSERT_EQ(first["ok"], true) << first.dump();
  EXPECT_EQ(first["ccy"]["code"], "CNY");
  EXPECT_EQ(first["ccy"]["fx"], (Json{{"wanted", "USD"}, {"source", "none"}, {"pending", true}}));
  for (int i = 0; i < 10000 && fx.waiting() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(fx.waiting(), 1);
  // Answered while the service still holds the one request: nothing waited for it.
  const Json second = api.compute(request);
  EXPECT_EQ(second["ccy"]["fx"]["pending"], true);
  EXPECT_EQ(api.fx_status(), (Json{{"ok", true}, {"pending", true}, {"source", "fallback"}}));
  EXPECT_EQ(fx.waiting(), 1);
  EXPECT_EQ(fx.hits(), 1);

  fx.release();
  for (int i = 0; i < 10000 && api.fx_status()["pending"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(api.fx_status(), (Json{{"ok", true}, {"pending", false}, {"source", "live"}}));
  const Json later = api.compute(request);
  EXPECT_EQ(later["ccy"]["code"], "USD");
  EXPECT_EQ(later["ccy"]["fx"]["source"], "live");
  EXPECT_FALSE(later["ccy"]["fx"].contains("pending"));
  EXPECT_EQ(fx.hits(), 1);
}

// The command line answers once: its compute fetches the rates in the call.
TEST(ExchangeRates, TheCommandLineFetchesInTheCall) {
  FxServer fx;
  fx.rates(7.2);
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path(), RatesFetch::in_call);
  Json request = default_request(api);
  request["display_ccy"] = "美元 USD";
  const Json payload = api.compute(request);
  EXPECT_EQ(payload["ccy"]["code"], "USD");
  EXPECT_EQ(payload["ccy"]["fx"]["source"], "live");
  EXPECT_EQ(fx.hits(), 1);
}

// A saved table is used at once while a fresh one is fetched; a fetch that
// fails is remembered, so computes do not start one after another.
TEST(ExchangeRates, ASavedTableServesWhileTheFetchRunsAndAFailureIsRemembered) {
  FxServer fx;
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  ASSERT_TRUE(save_fx_rates({{"CNY", 7.1}, {"USD", 1.0}}, 1.0));
  fx.answer(500, "");
  fx.hold();
  Api api(TempDir().path());
  Json request = default_request(api);
  request["display_ccy"] = "美元 USD";
  const Json saved = api.compute(request);
  EXPECT_EQ(saved["ccy"]["code"], "USD");
  EXPECT_EQ(saved["ccy"]["fx"]["source"], "saved");
  EXPECT_EQ(saved["ccy"]["fx"]["pending"], true);
  fx.release();
  for (int i = 0; i < 10000 && api.fx_status()["pending"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 3; ++i) {
    const Json again = api.compute(request);
    EXPECT_EQ(again["ccy"]["fx"]["source"], "saved");
    EXPECT_FALSE(again["ccy"]["fx"].contains("pending"));
  }
  EXPECT_EQ(fx.hits(), 1);
}

TEST(ExchangeRates, PoisonedRepliesAreNotATable) {
  std::string many_keys = R"({"rates":{"CNY":7.2)";
  for (int i = 0; i < 100000; ++i) many_keys += ",\"K" + std::to_string(i) + "\":1";
  many_keys += "}}";
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string cases[] = {"not json", deep, many_keys, R"({"rates":{"CNY":-7.2,"USD":1}})",
                               R"({"rates":{"CNY":"7.2"}})", R"({"rates":[7.2]})",
                               // Rates no currency has: every amount would become 0 or 1e300.
                               R"({"rates":{"CNY":1e308,"USD":1}})", R"({"rates":{"CNY":1e-300,"USD":1}})",
                               R"({"rates":{"CNY":700,"USD":1}})"};
  FxServer fx;
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  for (const std::string& body : cases) {
    fx.answer(200, body);
    EXPECT_EQ(fetch_fx_rates(), std::nullopt) << body.substr(0, 60);
  }
  // A table with a sound yuan rate keeps its plausible entries only.
  fx.answer(200, R"({"rates":{"CNY":7.2,"USD":1,"EUR":1e-300,"JPY":1e308,"usd":1,"GBPX":0.8,"GBP":0.79}})");
  EXPECT_EQ(fetch_fx_rates(), (Json{{"CNY", 7.2}, {"USD", 1}, {"GBP", 0.79}}));
}

TEST(ExchangeRates, LastLiveTableIsSavedAndUsedAfterARestartWithoutTheService) {
  TempDir data;
  ScopedEnv env({{"XDG_DATA_HOME", data.path().string()}});
  {
    FxServer fx;
    fx.rates(7.2, 0.9);
    ScopedEnv base({{"TREVNA_FX_BASE", fx.base()}, {"XDG_DATA_HOME", data.path().string()}});
    Api first(TempDir().path());
    EXPECT_EQ(first.fx_rate()["source"], "live");
  }
  // A new process, the service gone: the saved table with its time.
  Api api(TempDir().path());
  const Json answer = api.fx_rate();
  EXPECT_EQ(answer["source"], "saved");
  EXPECT_EQ(answer["usd_cny"], 7.2);
  EXPECT_EQ(answer["at"].get<std::string>().size(), 16u);
  EXPECT_DOUBLE_EQ(ApiTestSeam::yuan_per(api, "EUR").value(), 7.2 / 0.9);
  EXPECT_EQ(ApiTestSeam::yuan_per(api, "JPY"), std::nullopt);

  // A damaged file is set aside, and the program goes on without it.
  write_file(fx_saved_path(), "{\"rates\": {\"CNY\": -1}}");
  Api later(TempDir().path());
  EXPECT_EQ(later.fx_rate()["source"], "fallback");
  int damaged = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fx_saved_path().parent_path()))
    damaged += entry.path().filename().string().ends_with(".damaged");
  EXPECT_EQ(damaged, 1);
  EXPECT_FALSE(std::filesystem::exists(fx_saved_path()));
}

// The currency the figures of a compute are in, by where its rate comes from.
TEST(DisplayCurrency, FiguresAreConvertedOnlyAtAKnownRate) {
  TempDir data;
  ScopedEnv env({{"XDG_DATA_HOME", data.path().string()}});
  Api api(TempDir().path());
  Json request = default_request(api);
  const Json yuan = api.compute(request);
  ASSERT_EQ(yuan["ok"], true) << yuan.dump();
  auto card_text = [](const Json& payload, std::string_view key) {
    for (const auto& c : payload["cards"])
      if (c["key"] == key) return c["text"].get<std::string>();
    return std::string();
  };

  // No service, no saved table, no rate of the user's: yuan, and it says so.
  for (const char* label : {"日元 JPY", "美元 USD"}) {
    request["display_ccy"] = label;
    const Json payload = api.compute(request);
    ASSERT_EQ(payload["ok"], true) << payload.dump();
    EXPECT_EQ(payload["ccy"]["code"], "CNY") << label;
    EXPECT_EQ(payload["ccy"]["fx"]["source"], "none") << label;
    EXPECT_EQ(payload["cards"], yuan["cards"]) << label;
    EXPECT_EQ(payload["tables"]["财务计划"], yuan["tables"]["财务计划"]) << label;
  }
  EXPECT_EQ(api.compute(request)["ccy"]["fx"]["wanted"], "USD");

  // The user's rate: every figure at that rate, the note naming it as theirs.
  request["display_ccy"] = "日元 JPY";
  request["fx_user_rate"] = "0.05";
  const Json jpy = api.compute(request);
  ASSERT_EQ(jpy["ok"], true) << jpy.dump();
  EXPECT_EQ(jpy["ccy"]["code"], "JPY");
  EXPECT_EQ(jpy["ccy"]["fx"], (Json{{"wanted", "JPY"}, {"source", "user"}, {"yuan_per", 0.05}}));
  const auto& m = api.last()->m;
  EXPECT_EQ(card_text(jpy, "total_investment"), schema::fmt_num(m.p.total_investment / 0.05, 0));
  EXPECT_EQ(jpy["firstYear"][0]["value"], round_to(m.revenue[static_cast<std::size_t>(m.t)] / 0.05, 1));
  const Json& lcoe_total = jpy["tables"]["LCOE计算表"]["rows"][0]["cells"];
  EXPECT_EQ(lcoe_total[1]["t"], schema::fmt_num(m.p.total_investment / 0.05, 1));
  EXPECT_EQ(lcoe_total[2]["u"], (Json{{"unit", "money"}, {"ccy", "JPY"}, {"scale", 10000}}));
  const Json scenarios = api.scenarios(request);
  EXPECT_EQ(scenarios["ccy"]["code"], "JPY");
  EXPECT_EQ(scenarios["rows"][0]["lcoe"], schema::fmt_num(m.metrics.lcoe / 0.05, 4));

  // A rate that is not above zero is refused at its field.
  request["fx_user_rate"] = "0";
  const Json refused = api.compute(request);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused.dump().find("fx_user_rate"), std::string::npos) << refused.dump();
}

}  // namespace
}  // namespace trevna::app::testing
