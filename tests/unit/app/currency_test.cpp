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

  // Only a rate the exchange-rate feed could give is taken: JPY per dollar
  // within 1e-3…1e7 and the yuan within its band of 3.6…14.4, so yuan per
  // yen from 3.6e-7 to 14,400 (for a dollar model from 1e-7 to 1,000).
  // Outside, the field refuses it with the value as typed and the band.
  const struct {
    const char* model;
    const char* rate;
    const char* range;  // null: taken
  } cases[] = {
      {nullptr, "0", "3.6e-07–14,400"},           {nullptr, "5e-324", "3.6e-07–14,400"},
      {nullptr, "1e-300", "3.6e-07–14,400"},      {nullptr, "1e308", "3.6e-07–14,400"},
      {nullptr, "-0.05", "3.6e-07–14,400"},       {nullptr, "0.00000035", "3.6e-07–14,400"},
      {nullptr, "14401", "3.6e-07–14,400"},       {nullptr, "0.00000036", nullptr},
      {nullptr, "0.000000001", "3.6e-07–14,400"}, {nullptr, "14400", nullptr},
      {"美元 USD", "1000.5", "1e-07–1,000"},      {"美元 USD", "1000", nullptr},
      {"美元 USD", "0.0000001", nullptr},         {"美元 USD", "0.00000009", "1e-07–1,000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model ? c.model : "yuan") + " " + c.rate);
    Json one = request;
    if (c.model) one["model_ccy"] = c.model;
    one["fx_user_rate"] = c.rate;
    const Json answer = api.compute(one);
    if (!c.range) {
      EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 300);
      EXPECT_EQ(answer["ccy"]["fx"]["source"], "user");
      continue;
    }
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["key"], "fx_user_rate") << answer.dump().substr(0, 300);
    EXPECT_EQ(answer["code"], "out_of_range");
    EXPECT_EQ(answer["args"]["value"], c.rate);
    EXPECT_EQ(answer["args"]["range"], c.range);
  }
}

// A new table is set against the one held, entry by entry: a rate that moves
// more than tenfold keeps the held rate, a currency without a held rate is
// taken only within its band, a held currency the table lacks keeps its rate.
TEST(ExchangeRates, EachNewRateIsSetAgainstTheHeldOne) {
  const Json held = {{"CNY", 7.2}, {"EUR", 0.9}, {"JPY", 150.0}, {"USD", 1.0}};
  const struct {
    const char* name;
    Json fetched;
    Json held;
    Json rates;
    std::vector<std::string> refused;  // codes of the refusals, in order
  } cases[] = {
      {"sound moves",
       {{"CNY", 7.3}, {"EUR", 0.95}, {"JPY", 160.0}, {"USD", 1.0}},
       held,
       {{"CNY", 7.3}, {"EUR", 0.95}, {"JPY", 160.0}, {"USD", 1.0}},
       {}},
      {"euro nine million times",
       {{"CNY", 7.2}, {"EUR", 9e6}, {"USD", 1.0}},
       held,
       {{"CNY", 7.2}, {"EUR", 0.9}, {"USD", 1.0}, {"JPY", 150.0}},
       {"fx.rate_moved"}},
      // 0.9 / 0.0011 = 818; 0.9 / 0.095 = 9.47 (taken); 150 * 10.1 = 1515
      {"euro and yen beyond tenfold",
       {{"CNY", 7.2}, {"EUR", 0.0011}, {"JPY", 1515.0}, {"USD", 1.0}},
       held,
       {{"CNY", 7.2}, {"EUR", 0.9}, {"JPY", 150.0}, {"USD", 1.0}},
       {"fx.rate_moved", "fx.rate_moved"}},
      {"within tenfold",
       {{"CNY", 7.2}, {"EUR", 0.095}, {"JPY", 1499.0}},
       held,
       {{"CNY", 7.2}, {"EUR", 0.095}, {"JPY", 1499.0}, {"USD", 1.0}},
       {}},
      {"euro missing (a negative one is not a rate)",
       {{"CNY", 7.1}},
       held,
       {{"CNY", 7.1}, {"EUR", 0.9}, {"JPY", 150.0}, {"USD", 1.0}},
       {}},
      // No held table: the euro's band is 0.184…4.6, the yen's 30…750; a
      // currency outside the list has the general band.
      {"new table, bands",
       {{"CNY", 7.2}, {"EUR", 9e6}, {"JPY", 29.0}, {"GBP", 0.79}, {"XAG", 0.03}},
       nullptr,
       {{"CNY", 7.2}, {"GBP", 0.79}, {"XAG", 0.03}},
       {"fx.rate_out_of_band", "fx.rate_out_of_band"}},
      {"new table, the dollar is 1",
       {{"CNY", 7.2}, {"USD", 1.5}, {"EUR", 0.0011}},
       nullptr,
       {{"CNY", 7.2}},
       {"fx.rate_out_of_band", "fx.rate_out_of_band"}},
      {"new currency beside a held table",
       {{"CNY", 7.2}, {"KRW", 1e6}, {"THB", 36.0}},
       held,
       {{"CNY", 7.2}, {"THB", 36.0}, {"EUR", 0.9}, {"JPY", 150.0}, {"USD", 1.0}},
       {"fx.rate_out_of_band"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VettedFx vetted = vet_fx_rates(c.fetched, c.held);
    EXPECT_EQ(vetted.rates, c.rates);
    std::vector<std::string> codes;
    for (const Json& why : vetted.refused) codes.push_back(why["code"]);
    EXPECT_EQ(codes, c.refused);
    EXPECT_EQ(vetted.refused_count, c.refused.size());
  }
  EXPECT_EQ(vet_fx_rates({{"EUR", 9e6}}, held).refused[0]["args"],
            (Json{{"code", "EUR"}, {"rate", "9e+06"}, {"held", "0.9"}, {"factor", "10"}}));
  EXPECT_EQ(vet_fx_rates({{"EUR", 9e6}}, nullptr).refused[0]["args"],
            (Json{{"code", "EUR"}, {"rate", "9e+06"}, {"lo", "0.184"}, {"hi", "4.6"}}));
  // A reply of a thousand poisoned rates keeps twenty reasons and the count.
  Json many = Json::object();
  Json wide = Json::object();
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z' && many.size() < 500; ++b) {
      const std::string code = std::string("Q") + a + b;
      wide[code] = 1.0;
      many[code] = 1000.0;
    }
  const VettedFx flood = vet_fx_rates(many, wide);
  EXPECT_EQ(flood.refused.size(), kMaxFxRefusals);
  EXPECT_EQ(flood.refused_count, many.size());
  EXPECT_EQ(flood.rates, wide);
}

// A poisoned reply after a good table: the good rates stay in memory, on disk
// and in the figures, and both the rate answer and the figures' note say why.
TEST(ExchangeRates, APoisonedReplyKeepsTheHeldRatesAndSaysWhy) {
  FxServer fx;
  fx.rates(7.2, 0.9);
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path(), RatesFetch::in_call);
  ASSERT_EQ(api.fx_rate()["source"], "live");
  fx.rates(7.2, 9e6);
  const Json answer = api.fx_rate(true);
  EXPECT_EQ(answer["refreshed"], true);
  EXPECT_EQ(answer["rates"], (Json{{"USD", 1}, {"CNY", 7.2}, {"EUR", 0.9}}));
  ASSERT_EQ(answer["refused"].size(), 1u);
  EXPECT_EQ(answer["refused"][0]["code"], "fx.rate_moved");
  EXPECT_EQ(answer["refused_count"], 1);
  EXPECT_EQ(load_saved_fx_rates()->rates, answer["rates"]);
  Json request = default_request(api);
  request["display_ccy"] = "欧元 EUR";
  const Json payload = api.compute(request);
  ASSERT_EQ(payload["ok"], true);
  EXPECT_DOUBLE_EQ(payload["ccy"]["fx"]["yuan_per"].get<double>(), 8.0);
  EXPECT_EQ(payload["ccy"]["fx"]["refused"], answer["refused"]);
  EXPECT_EQ(schema::message_text(*schema::find_message("fx.rate_moved"), answer["refused"][0]["args"]),
            "EUR 的新汇率 9e+06 较此前的 0.9 变动超过 10 倍，未采用，仍用 0.9");

  // A yuan outside its band (19.9) is no table at all: the held one stays.
  fx.rates(19.9, 0.9);
  EXPECT_EQ(api.fx_rate(true)["refreshed"], false);
  EXPECT_EQ(api.fx_rate()["usd_cny"], 7.2);

  // A restart without a held table in memory sets the reply against the saved one.
  Api later(TempDir().path(), RatesFetch::in_call);
  fx.rates(7.25, 0.0011);
  const Json again = later.fx_rate(true);
  EXPECT_EQ(again["rates"], (Json{{"USD", 1}, {"CNY", 7.25}, {"EUR", 0.9}}));
}

}  // namespace
}  // namespace trevna::app::testing
