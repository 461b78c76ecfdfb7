#include <limits>
#include <memory>

#include "app/api.h"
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

  // A rate below 1e-9 (zero, or so near it that every result divided by it
  // overflows) is refused at its field; 1e-9 itself is taken.
  for (const char* rate : {"0", "5e-324", "0.0000000009"}) {
    request["fx_user_rate"] = rate;
    const Json refused = api.compute(request);
    EXPECT_EQ(refused["ok"], false) << rate;
    EXPECT_EQ(refused["key"], "fx_user_rate") << refused.dump();
    EXPECT_EQ(refused["code"], "out_of_range") << rate;
  }
  request["fx_user_rate"] = "0.000000001";
  EXPECT_EQ(api.compute(request)["ok"], true);
}

}  // namespace
}  // namespace trevna::app::testing
