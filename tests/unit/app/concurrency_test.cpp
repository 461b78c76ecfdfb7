// Overlapping calls as the window shell makes them from its worker threads.
// Run this program under ThreadSanitizer (-DTREVNA_TSAN=ON) to check for races.
#include <thread>
#include <vector>

#include "app/app_info.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

TEST(Concurrency, OverlappingCallsSeeWholeStateAndLeaveWholeFiles) {
  TempDir data;
  // Gives the test its own data folder, so the directory scan at the end meets only the profiles
  // saved here.
  ScopedEnv env({{"XDG_DATA_HOME", data.path().string()}});
  Api api(TempDir().path());
  const Json request = default_request(api);
  // The two requests differ only in this price, which later tells whose result was kept.
  Json cheaper = request;
  cheaper["epc_price_station"] = "2.5";

  constexpr int kRounds = 3;
  std::vector<std::thread> threads;
  // Atomic because all the workers add to it; they only count failures, and the total is checked
  // once they have joined.
  std::atomic<int> failures{0};
  auto expect_ok = [&](const Json& answer) {
    if (answer.value("ok", false) != true) ++failures;
  };
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) expect_ok(api.call("compute", Json::array({request})));
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) expect_ok(api.call("compute", Json::array({cheaper})));
  });
  threads.emplace_back([&] { expect_ok(api.call("sensitivity", Json::array({request}))); });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) expect_ok(api.call("scenarios", Json::array({request})));
  });
  // This thread and the next save under one profile name, 12 times each, so their writes compete
  // for the same profile. The values are 0 to 11 here and 100 to 111 there.
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds * 4; ++i) {
      expect_ok(api.call("autosave", Json::array({{{"round", i}, {"form", request}}})));
      expect_ok(api.call("save_profile", Json::array({"同名", {{"round", i}}})));
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds * 4; ++i) {
      expect_ok(api.call("save_profile", Json::array({"同名", {{"round", 100 + i}}})));
      expect_ok(api.call("profiles", Json::array()));
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (api.call("wacc_data", Json::array({false}))["source"] != "fallback") ++failures;
      expect_ok(api.call("fx_rate", Json::array()));
      expect_ok(api.call("field_options", Json::array({"Kyrgyzstan"})));
      // Holds one result in a local, so the null test and the read concern the same object even if
      // a compute replaces it in between. Null is no failure: no compute may have finished yet.
      if (auto last = api.last(); last && !last->params.is_object()) ++failures;
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);

  const auto last = api.last();
  ASSERT_TRUE(last);
  const double epc = last->params["epc_price_station"];
  // Either compute may finish last, so both prices pass. A scenario's own price, such as 3.4642,
  // would fail if its run replaced the last result.
  EXPECT_TRUE(epc == 2.5 || epc == 2.8976) << epc;
  EXPECT_EQ(last->m.p.epc_price_station, epc);  // result and parameter set belong together

  const Json profile = api.load_profile("同名");
  ASSERT_EQ(profile["ok"], true);
  // Both writers store a single key, so the size is 1 whichever save came last.
  EXPECT_EQ(profile["values"].size(), 1u);
  EXPECT_EQ(api.last_session()["ok"], true);
  // No temporary file is left behind.
  for (const auto& entry :
       std::filesystem::directory_iterator(data.path() / "Trevna Financial Model" / "profiles"))
    EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
}

// Computes in a foreign currency overlap with the background fetch of the
// rates and with its arrival: each sees a whole table (yuan before, dollars
// after), and only one fetch runs.
TEST(Concurrency, ComputesOverlapTheBackgroundFetchOfTheRates) {
  FxServer fx;
  fx.rates(7.2);
  // Held before any compute can start the fetch, so the rates cannot arrive until release() below,
  // at no fixed point among the 12 computes.
  fx.hold();
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path());
  Json request = default_request(api);
  request["display_ccy"] = "美元 USD";
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 4; ++i) {
        const Json answer = api.call("compute", Json::array({request}));
        const std::string code = answer["ccy"]["code"];
        if (answer.value("ok", false) != true || (code != "CNY" && code != "USD")) ++failures;
        if (api.call("fx_status", Json::array())["ok"] != true) ++failures;
      }
    });
  }
  fx.release();
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Joined workers do not mean a finished fetch. Without this wait, limited to 10000 sleeps of 1
  // ms, the next compute could still answer in yuan.
  for (int i = 0; i < 10000 && api.fx_status()["pending"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(api.compute(request)["ccy"]["code"], "USD");
  EXPECT_EQ(fx.hits(), 1);
}

}  // namespace
}  // namespace trevna::app::testing
