// The live market data record end to end: sources served by a loopback HTTP
// server, the cache in a temporary data folder, and the embedded fallback.
#include "wacc/live_data.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/files.h"
#include "support/loopback_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "unit/wacc/fixture_file.h"
#include "unit/wacc/market_server.h"
#include "wacc/cache.h"
#include "wacc/html_table.h"
#include "wacc/http.h"
#include "wacc/reference_data.h"
#include "wacc/sources.h"

namespace trevna::wacc {
namespace {

using testing::fixture;
using testing::MarketServer;
using trevna::testing::read_file;
using trevna::testing::ScopedEnv;
using trevna::testing::TempDir;
using trevna::testing::write_file;
using EnvVars = ScopedEnv::Values;

// Runs the market data refresh against local servers and a temporary data folder. The LiveData
// fixture directs the sources and the cache there through environment variables; tests then swap
// pages or choose which access forms answer before they call live_data. A forced call fetches the
// yield, country and beta pages, checks them and writes the cache, while a plain call overlays the
// cache on the embedded tables or gives the embedded record. Tests compare the record, the cache
// file and the server's request log. The tests at the end check addresses, folders, ratings and
// error texts without the fixture.
const std::string kFredPath = "/fred/graph/fredgraph.csv?id=DGS10";
const std::string kCtryPath = "/lib/ctryprem.html";
const std::string kBetaPath = "/lib/BetasGlobal.html";

// Takes a number already in percent: 1.36 becomes "1.36%". Values are rounded to two decimals, as
// on the served page.
std::string percent(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f%%", value);
  return buffer;
}

// UTF-8 text as ISO-8859-1 bytes, the way the country page is served.
std::string to_latin1(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0xC0 && i + 1 < text.size()) {
      // Joins a two-byte sequence into one byte and steps over its second half. For ô, C3 B4, the
      // first byte gives 3 << 6 = C0 and the second 34, together F4. This works for characters up
      // to U+00FF, which is as far as ISO-8859-1 goes.
      out += static_cast<char>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      out += text[i];
    }
  }
  return out;
}

// The cells go into the markup as they are, so a caller has to escape its text first, as beta_page
// does with the ampersand.
std::string row(const std::vector<std::string>& cells) {
  std::string html = "<tr height=21 style='height:16.0pt'>\n";
  for (const std::string& cell : cells) html += "  <td class=xl7044>" + cell + "</td>\n";
  return html + "</tr>\n";
}

// A country page with the first `count` embedded countries, `changes` applied
// to their risk premium, and any `extra` rows.
std::string country_page(std::size_t count, const std::map<std::string, double>& changes = {},
                         const std::vector<std::string>& skip = {}, const std::string& extra = {}) {
  std::string html = "<html><body><table>\n" +
                     row({"Country", "Moody's rating", "Adj. Default Spread", "Country Risk Premium",
                          "Equity Risk Premium", "Corporate Tax Rate", "Sovereign CDS", "ERP based on CDS"});
  // The second condition caps the count at the table's size, so a larger count gives the whole
  // table.
  for (std::size_t i = 0; i < count && i < COUNTRY_DB.size(); ++i) {
    const CountryRisk& c = COUNTRY_DB[i];
    std::string name(c.name);
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    // changes holds percent, not fractions: 9.0 is served as "9.00%" and ends up as 0.09 in the
    // record.
    double crp = changes.count(name) ? changes.at(name) : c.crp;
    // The equity premium is worked out from the possibly changed country premium, so the two
    // columns still agree in a changed row.
    html += row({to_latin1(name), std::string(c.rating), percent(c.ds), percent(crp),
                 percent(MATURE_ERP + crp), percent(c.tax), "NA", "NA"});
  }
  return html + extra + "</table></body></html>\n";
}

// A beta page with the first `count` embedded industries.
std::string beta_page(std::size_t count) {
  std::string html = "<table>\n" + row({"Industry Name", "Number of firms", "Beta ", "D/E Ratio",
                                        "Effective Tax rate", "Unlevered beta"});
  for (std::size_t i = 0; i < count && i < SECTOR_BU.size(); ++i) {
    char beta[16];
    std::snprintf(beta, sizeof beta, "%.2f", SECTOR_BU[i].beta_u);
    std::string name(SECTOR_BU[i].name);
    // The search resumes one character after the ampersand just written. Starting at the same
    // place would find the one in "&amp;" again and never end.
    for (std::size_t at = name.find('&'); at != std::string::npos; at = name.find('&', at + 1)) {
      name.replace(at, 1, "&amp;");
    }
    html += row({name, "100", "1.00", "20.00%", "15.00%", beta});
  }
  return html + "</table>\n";
}

// Lists the keys as the object stores them. The expected lists in the tests are not alphabetical,
// so they also check that the record keeps its order of insertion.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : object.items()) keys.push_back(key);
  return keys;
}

// Starts every test with three good pages and no cache file, so a forced refresh succeeds unless
// the test changes something. A later server_.page call for the same path replaces the page served
// there.
class LiveData : public ::testing::Test {
 protected:
  LiveData() : env_(server_.settings()) {
    env_.set("XDG_DATA_HOME", data_.path().string());
    server_.page(kFredPath, fixture("fredgraph_DGS10_current_format.csv"));
    server_.page(kCtryPath, country_page(COUNTRY_DB.size()));
    server_.page(kBetaPath, fixture("betas_global_2026-01-05.html"));
  }

  // Spells the location out instead of asking cache_path(), so that the tests also notice when the
  // cache moves.
  std::filesystem::path cache_file() const {
    return data_.path() / u8"Vessik 财务分析模型" / "wacc_live.json";
  }

  // The order of these members matters: env_ is built from server_'s settings and has to come
  // after it. Destruction runs the other way, so env_ goes before the server and the folder it
  // points to.
  TempDir data_;
  MarketServer server_;
  ScopedEnv env_;
};

// A plain call must work offline from the start, so the test checks the record as well as the
// absence of requests and of a new cache file.
TEST_F(LiveData, WithoutCacheGivesTheEmbeddedRecordAndNeverTouchesTheNetwork) {
  Json record = live_data();
  EXPECT_EQ(keys_of(record),
            (std::vector<std::string>{"ok", "live", "source", "rf_usd", "rf_cny", "erp", "countries",
                                      "sectors", "fetched_at", "asof", "sources", "error", "error_msg"}));
  EXPECT_EQ(record["ok"], true);
  EXPECT_EQ(record["live"], false);
  EXPECT_EQ(record["source"], "fallback");
  EXPECT_EQ(record["rf_usd"], 0.0524);
  EXPECT_EQ(record["rf_cny"], 0.01679);
  EXPECT_EQ(record["erp"], 0.0423);
  EXPECT_EQ(record["fetched_at"], "");
  EXPECT_EQ(record["asof"], "2026-09-28");
  EXPECT_TRUE(record["error"].is_null());
  EXPECT_TRUE(record["error_msg"].is_null());
  EXPECT_EQ(record["sources"],
            (Json{{"rf", "FRED DGS10"}, {"country", "Velmaris ctryprem"}, {"beta", "Velmaris BetasGlobal"}}));
  EXPECT_EQ(record["countries"].size(), 178u);
  EXPECT_EQ(record["sectors"].size(), 96u);
  // The record holds fractions, and terp is the mature market premium plus the country's own:
  // 0.0423 + 0.0841 = 0.1264.
  EXPECT_EQ(record["countries"]["Kyrgyzstan"],
            (Json{{"rating", "B3"}, {"ds", 0.0552}, {"crp", 0.0841}, {"terp", 0.1264}, {"tax", 0.10}}));
  EXPECT_EQ(record["sectors"]["Green & Renewable Energy"], 0.55);
  EXPECT_TRUE(server_.log().empty());
  EXPECT_FALSE(std::filesystem::exists(cache_file()));
}

TEST_F(LiveData, ForcedRefreshFallsBackToARelayAndWritesTheCache) {
  // Lets the raw relay alone answer, so each direct request fails first and the log shows two
  // requests per source.
  server_.answering({"raw"});
  // Departs from the embedded table in three ways, one for each merging rule: a changed premium, a
  // missing country and an unknown one.
  server_.page(kCtryPath, country_page(COUNTRY_DB.size(), {{"Kyrgyzstan", 9.0}}, {"Zimbabwe"},
                                       row({"Atlantis", "Baa1", "1.36%", "2.07%", "6.30%", "20.00%"})));
  Json record = live_data(true);
  EXPECT_EQ(record["source"], "live");
  EXPECT_EQ(record["live"], true);
  EXPECT_TRUE(record["error"].is_null());
  EXPECT_EQ(record["rf_usd"], 0.043);
  EXPECT_EQ(record["asof"], "2026-04-13");
  EXPECT_TRUE(std::regex_match(record["fetched_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
  EXPECT_DOUBLE_EQ(record["countries"]["Kyrgyzstan"]["crp"].get<double>(), 0.09);
  EXPECT_EQ(record["countries"]["Zimbabwe"]["rating"], "NR");  // kept from the embedded table
  EXPECT_FALSE(record["countries"].contains("Atlantis"));      // not in the reference list
  EXPECT_TRUE(record["countries"].contains("Côte d'Ivoire"));  // ISO-8859-1 page decoded
  EXPECT_EQ(record["sectors"]["Auto & Truck"], 1.04);
  // Still the embedded count: the missing Zimbabwe was kept and Atlantis was not added.
  EXPECT_EQ(record["countries"].size(), 178u);

  // Each source is tried directly first, then through the raw-content relay.
  const std::string origin = server_.origin();
  const std::vector<std::string> expected_log = {
      "direct /origin" + kFredPath, "raw /relay-raw/raw?url=" + percent_encode(origin + kFredPath),
      "direct /origin" + kCtryPath, "raw /relay-raw/raw?url=" + percent_encode(origin + kCtryPath),
      "direct /origin" + kBetaPath, "raw /relay-raw/raw?url=" + percent_encode(origin + kBetaPath),
  };
  EXPECT_EQ(server_.log(), expected_log);

  const std::string text = read_file(cache_file());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("Côte d'Ivoire"), std::string::npos);  // non-ASCII written as is
  Json snapshot = Json::parse(text);
  // The file stores the data and its dates. Fields such as source, live and error describe a
  // single answer, which is why the same data reads "live" above and "cache" below.
  EXPECT_EQ(keys_of(snapshot),
            (std::vector<std::string>{"fetched_at", "asof", "rf_usd", "rf_cny", "countries", "sectors"}));
  EXPECT_EQ(snapshot["rf_cny"], 0.01679);

  Json cached = live_data();
  EXPECT_EQ(cached["source"], "cache");
  EXPECT_EQ(cached["live"], false);
  EXPECT_TRUE(cached["error"].is_null());
  EXPECT_EQ(cached["fetched_at"], record["fetched_at"]);
  EXPECT_EQ(cached["countries"], record["countries"]);
  EXPECT_EQ(cached["sectors"], record["sectors"]);
  EXPECT_EQ(server_.log().size(), expected_log.size());  // no network without force
}

TEST_F(LiveData, RefreshShortOfTheThresholdsChangesNothing) {
  struct Case {
    const char* name;
    std::string path;
    std::string body;
  };
  // The yield page is padded with 600 spaces because fetch_page refuses bodies of 500 bytes or
  // fewer; without them the case would fail for its length and not for its empty value.
  const Case cases[] = {
      {"49 countries", kCtryPath, country_page(49)},
      {"29 industries", kBetaPath, beta_page(29)},
      {"no yield", kFredPath, "observation_date,DGS10\n" + std::string(600, ' ') + "\n2026-01-02,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round first restores pages that just meet the limits, 50 countries and 30 industries,
    // so the one page replaced afterwards is the sole reason for the refusal.
    server_.page(kCtryPath, country_page(50));
    server_.page(kBetaPath, beta_page(30));
    server_.page(kFredPath, fixture("fredgraph_DGS10_current_format.csv"));
    server_.page(c.path, c.body);
    // The fetch on its own gives null and writes nothing; the forced call after it turns that into
    // a record with a reason.
    EXPECT_TRUE(fetch_live().is_null());
    EXPECT_FALSE(std::filesystem::exists(cache_file()));
    Json record = live_data(true);
    EXPECT_EQ(record["source"], "fallback");
    EXPECT_TRUE(record["error"].get<std::string>().starts_with("市场数据未更新：")) << record["error"];
  }
  // At the thresholds the refresh counts.
  server_.page(kFredPath, fixture("fredgraph_DGS10_current_format.csv"));
  // The last round left 50 countries and 30 industries in place, so this refresh stands exactly on
  // both limits and shows that they are inclusive.
  EXPECT_EQ(live_data(true)["source"], "live");

  // With a cache present, a short refresh leaves it as it was.
  const std::string before = read_file(cache_file());
  // One country fewer than the refresh that has just succeeded, so the difference lies in the
  // threshold alone.
  server_.page(kCtryPath, country_page(49));
  Json record = live_data(true);
  EXPECT_EQ(record["source"], "cache");
  EXPECT_EQ(record["error"], "市场数据未更新：国家风险表只有 49 行通过检查，少于 50 行");
  EXPECT_EQ(read_file(cache_file()), before);
}

TEST_F(LiveData, FailedForcedRefreshKeepsTheCacheAndCarriesTheError) {
  // Fills the cache through a real refresh, so that the failure below has something to fall back
  // on.
  ASSERT_EQ(live_data(true)["source"], "live");
  const std::string before = read_file(cache_file());

  // An ftp address cannot be requested at all, so the refresh ends in a FetchError. That is
  // reported with the prefix 联网失败, unlike a source that merely gives no page, which is reported as
  // 市场数据未更新.
  ScopedEnv broken(EnvVars{{"TREVNA_FRED_BASE", "ftp://127.0.0.1:9"}});
  Json record = live_data(true);
  EXPECT_EQ(record["source"], "cache");
  EXPECT_EQ(record["live"], false);
  ASSERT_TRUE(record["error"].is_string());
  // rfind with position 0 can match at the start only, so this is a test for the prefix; the rest
  // of the message is left open.
  EXPECT_EQ(record["error"].get<std::string>().rfind("联网失败：FetchError: ", 0), 0u) << record["error"];
  EXPECT_EQ(read_file(cache_file()), before);

  // Without the cache the same failure gives the embedded record, and the error is still carried.
  std::filesystem::remove(cache_file());
  record = live_data(true);
  EXPECT_EQ(record["source"], "fallback");
  EXPECT_EQ(record["error"].get<std::string>().rfind("联网失败：FetchError: ", 0), 0u);
}

TEST_F(LiveData, SourcesDownEverywhereLeaveTheAnswerToTheCacheAndSayWhy) {
  // No access form answers. The refresh nevertheless goes on to the country and beta pages after
  // the yield is lost, which is how the error can name all three.
  server_.answering({});
  Json record = live_data(true);
  EXPECT_EQ(record["source"], "fallback");
  EXPECT_EQ(record["error"],
            "市场数据未更新：无法取得 10 年期国债收益率；无法取得国家风险表；无法取得行业贝塔表");
  // The same as a message: the three reasons nest to the right, in their order.
  const auto bare = [](const char* code) { return Json{{"code", code}, {"args", Json::object()}}; };
  // Builds one link of the chain: the first reason, and next, which is either the last reason or
  // another link.
  const auto both = [](Json first, Json next) {
    return Json{{"code", "market.and"}, {"args", {{"first", first}, {"next", next}}}};
  };
  EXPECT_EQ(record["error_msg"],
            (Json{{"code", "market.not_updated"},
                  {"args",
                   {{"reason", both(bare("market.no_yield"), both(bare("market.no_country_table"),
                                                                  bare("market.no_beta_table")))}}}}));
  EXPECT_EQ(server_.log().size(), 12u);  // three sources, four forms each
}

TEST_F(LiveData, UnwritableDataFolderStillGivesTheLiveRecord) {
  // A plain file stands where the data folder should be, so nothing can be created below it.
  // Unlike missing write permission, this also stops a test run by root.
  const std::filesystem::path blocker = data_.path() / "not-a-folder";
  write_file(blocker, "x");
  ScopedEnv env(EnvVars{{"XDG_DATA_HOME", blocker.string()}});
  EXPECT_EQ(live_data(true)["source"], "live");
  // Called directly, the write reports its failure as false and does not throw, which is what lets
  // the refresh above still return its data.
  EXPECT_FALSE(write_cache(Json{{"countries", Json::object()}, {"sectors", Json::object()}}));
}

TEST_F(LiveData, UnusableCacheFilesCountAsAbsent) {
  // The entries fail at different depths: text that is not JSON, a value that is not an object, a
  // missing table, a table of the wrong type, a document cut off in the middle and a key that is
  // not valid UTF-8.
  const std::string bad[] = {
      "",
      "not json",
      "[1, 2]",
      "{}",
      R"({"countries": {}})",
      R"({"sectors": {}})",
      R"({"countries": [], "sectors": {}})",
      R"({"countries": {}, "sectors": 5})",
      R"({"countries": {"Kyrgyzstan": {"rating": "B3")",
      "{\"countries\": {\"\xff\": {}}, \"sectors\": {}}",
  };
  // Reads twice per entry. The first call reports the damage and moves the file away, so the
  // second finds no cache and has no error to report.
  for (const std::string& text : bad) {
    write_file(cache_file(), text);
    const Json record = live_data();
    EXPECT_EQ(record["source"], "fallback") << text;
    // Set aside, not lost, and said: the next start is clean.
    EXPECT_TRUE(record["error"].get<std::string>().starts_with("市场数据缓存已损坏")) << record["error"];
    EXPECT_FALSE(std::filesystem::exists(cache_file()));
    EXPECT_TRUE(live_data()["error"].is_null());
    // Clears what was set aside, so each entry starts from an empty folder.
    for (const auto& entry : std::filesystem::directory_iterator(cache_file().parent_path()))
      std::filesystem::remove(entry.path());
  }
  // Code that calls itself once per level could exhaust the stack on 100,000 brackets. The
  // expected message names a limit of 32 levels, so the text must be refused for its depth.
  const std::string deep = "{\"countries\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  write_file(cache_file(), deep);
  EXPECT_TRUE(
      live_data()["error"].get<std::string>().starts_with("市场数据缓存已损坏（JSON 嵌套超过 32 层）"));
}

// A FIFO at the cache's path is no cache: the start neither waits for a
// writer nor sets the FIFO aside.
TEST_F(LiveData, AFifoAtTheCachePathCountsAsAbsentWithoutWaiting) {
  // mkfifo does not create parent folders, and no refresh has made this one yet.
  std::filesystem::create_directories(cache_file().parent_path());
  ASSERT_EQ(::mkfifo(cache_file().c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing does
  // here, so a plain open would hang the test.
  const Json record = live_data();
  EXPECT_EQ(record["source"], "fallback");
  EXPECT_TRUE(record["error"].is_null());
  EXPECT_TRUE(std::filesystem::is_fifo(cache_file()));
}

TEST_F(LiveData, PoisonedFeedsKeepThePreviousDataAndSayWhy) {
  // The cache now holds good data, and every refused page below has to leave it exactly as it is.
  ASSERT_EQ(live_data(true)["source"], "live");
  const std::string before = read_file(cache_file());
  // With the 178 real countries these rows make 1378, yet the expected message speaks of 1001, so
  // counting stops well before the end of such a table. A twentieth of the text, about 60 rows, is
  // used on its own further down: enough for the minimum of 50 if the names were known.
  std::string junk;
  for (int i = 0; i < 1200; ++i)
    junk += row({"Junk " + std::to_string(i), "B1", "1.00%", "2.00%", "6.23%", "20.00%", "NA", "NA"});
  // Keeps the real industry names and makes every beta 50, so the rows can fail on their value
  // alone.
  std::string high_betas = "<table>\n";
  for (const SectorBeta& s : SECTOR_BU)
    high_betas += row({std::string(s.name), "100", "1", "1", "1", "50.00"});
  const std::string yield = "observation_date,DGS10\n" + std::string(600, ' ') + "\n2026-01-02,450.0\n";
  const struct {
    const char* name;
    std::string path;
    std::string body;
    std::string why;
  } cases[] = {
      {"yield of 450 %", kFredPath, yield, "10 年期国债收益率 450.00% 超出合理范围"},
      {"junk rows", kCtryPath, country_page(COUNTRY_DB.size(), {}, {}, junk),
       "国家风险表有 1001 行，超过上限 400 行"},
      {"unknown countries", kCtryPath, country_page(0, {}, {}, junk.substr(0, junk.size() / 20)),
       "国家风险表只有 0 行通过检查，少于 50 行"},
      {"betas of 50", kBetaPath, high_betas + "</table>", "行业贝塔表只有 0 行通过检查，少于 30 行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.page(kFredPath, fixture("fredgraph_DGS10_current_format.csv"));
    server_.page(kCtryPath, country_page(COUNTRY_DB.size()));
    server_.page(kBetaPath, fixture("betas_global_2026-01-05.html"));
    // Replaces one of the three good pages just restored, so the reason given must come from this
    // page.
    server_.page(c.path, c.body);
    const Json record = live_data(true);
    EXPECT_EQ(record["source"], "cache");
    EXPECT_EQ(record["error"], "市场数据未更新：" + c.why);
    EXPECT_EQ(read_file(cache_file()), before);
  }
  // One implausible row among good ones is left out; the rest is used.
  server_.page(kBetaPath, fixture("betas_global_2026-01-05.html"));
  // A premium of 400 % is implausible, so this row is dropped. The other 177 are well above the
  // minimum of 50 and the refresh still counts.
  server_.page(kCtryPath, country_page(COUNTRY_DB.size(), {{"Kyrgyzstan", 400.0}}));
  const Json record = live_data(true);
  ASSERT_EQ(record["source"], "live");
  // The embedded table holds percent and the record fractions, hence the conversion before
  // comparing.
  EXPECT_EQ(record["countries"]["Kyrgyzstan"]["crp"], percent_to_fraction(find_country("Kyrgyzstan")->crp));
}

// A yield that moves more than ten points from the one held (the cache's,
// else the embedded 5.24 %) is not taken: the held yield and its date stay,
// the tables are updated, and the record says why.
TEST_F(LiveData, AYieldFarFromTheHeldOneKeepsTheHeldYield) {
  // Writes two observations, 4.0 and then the yield under test, so the tests also show that the
  // latest row is the one used.
  const auto fred = [](const char* percent) {
    // Padded past the shortest body a source may answer.
    return "observation_date,DGS10\n" + std::string(600, ' ') + "\n2026-01-01,4.0\n2026-01-02," +
           std::string(percent) + "\n";
  };
  // The moves are 19.9 − 4.2 = 15.7, 14.2 − 4.2 = 10.0, 15.0 − 4.9 = 10.1, 15.3 − 5.24 = 10.06 and
  // 5.24 + 2.0 = 7.24 points. Exactly ten is still taken, and the direction does not matter.
  const struct {
    const char* name;
    const char* held;  // the cached yield, or null for none
    const char* fetched;
    double rf_usd;  // the record's yield
    const char* why;
  } cases[] = {
      {"nineteen point nine against 4.2", "0.042", "19.9", 0.042,
       "10 年期国债收益率 19.90% 较此前的 4.20% 变动超过 10 个百分点，未采用，仍用 4.20%"},
      {"ten points up is a move of ten points", "0.042", "14.2", 0.142, nullptr},
      {"a fall of more than ten points", "0.15", "4.9", 0.15,
       "10 年期国债收益率 4.90% 较此前的 15.00% 变动超过 10 个百分点，未采用，仍用 15.00%"},
      {"no cache: the embedded yield is held", nullptr, "15.3", 0.0524,
       "10 年期国债收益率 15.30% 较此前的 5.24% 变动超过 10 个百分点，未采用，仍用 5.24%"},
      {"no cache, a negative yield", nullptr, "-2.0", -0.02, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before wrote a cache of its own, and its yield would otherwise become the held
    // one.
    std::filesystem::remove(cache_file());
    if (c.held)
      write_file(
          cache_file(),
          std::string(R"({"countries": {}, "sectors": {}, "asof": "2025-12-31", "rf_usd": )") + c.held + "}");
    server_.page(kFredPath, fred(c.fetched));
    const Json record = live_data(true);
    // The record counts as live even when the yield was turned down, because the tables did come
    // from the sources. An error can therefore accompany a live record.
    EXPECT_EQ(record["source"], "live");
    EXPECT_DOUBLE_EQ(record["rf_usd"].get<double>(), c.rf_usd);
    EXPECT_EQ(record["countries"].size(), COUNTRY_DB.size());
    // The cache receives the same yield as the record. A refused yield is not stored, so the next
    // refresh is not measured against it.
    const Json cache = Json::parse(read_file(cache_file()));
    EXPECT_DOUBLE_EQ(cache["rf_usd"].get<double>(), c.rf_usd);
    if (c.why) {
      EXPECT_EQ(record["error"], c.why);
      EXPECT_EQ(record["error_msg"]["code"], "market.yield_moved");
      // The date belongs to the yield in use: the cache's, or that of the embedded table when
      // there is no cache.
      EXPECT_EQ(record["asof"], c.held ? "2025-12-31" : std::string(RF_DB.asof));
    } else {
      EXPECT_TRUE(record["error"].is_null()) << record["error"];
      EXPECT_EQ(record["asof"], "2026-01-02");
    }
  }
}

TEST_F(LiveData, CountryPageInUtf8IsReadAsUtf8) {
  // The same page converted to UTF-8. Reading it as ISO-8859-1 would turn ô, C3 B4, into two
  // characters, the first of them Ã, which is what the last check looks for.
  server_.page(kCtryPath, latin1_to_utf8(country_page(COUNTRY_DB.size())));
  ASSERT_EQ(live_data(true)["source"], "live");
  const std::string cache = read_file(cache_file());
  EXPECT_NE(cache.find("Côte d'Ivoire"), std::string::npos);
  EXPECT_EQ(cache.find("Ã"), std::string::npos);
}

TEST_F(LiveData, RefreshEndsAtItsDeadlineOrWhenCancelled) {
  // A host that accepts connections and never answers.
  trevna::testing::LoopbackServer silent([](httplib::Server& server) {
    server.Get(".*", [](const httplib::Request&, httplib::Response& response) {
      // Six times the deadline set below, so the refresh must give up on its own and cannot be
      // ended by a reply.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      response.set_content("late", "text/plain");
    });
  });
  const std::string origin = silent.base();
  // Sends the sources and the relays to the silent host, so that no other access form can answer
  // in time.
  ScopedEnv env(EnvVars{{"TREVNA_FRED_BASE", origin},
                        {"TREVNA_DATALIB_BASE", origin},
                        {"TREVNA_RELAY_RAW", origin},
                        {"TREVNA_RELAY_CORS", origin + "/"},
                        {"TREVNA_RELAY_READER", origin}});
  RefreshProgress progress;
  progress.deadline = std::chrono::milliseconds(500);
  Json record = live_data(true, &progress);
  EXPECT_EQ(record["source"], "fallback");
  EXPECT_TRUE(record["error"].get<std::string>().starts_with("市场数据未更新：超过 0.5 秒的时限"))
      << record["error"];
  // The first source had been started when the time ran out.
  EXPECT_GE(progress.step.load(), 1);

  RefreshProgress cancelled;
  // Cancelled before the call, so the refresh has to look at the flag before its first step; the
  // step count stays 0.
  cancelled.cancelled = true;
  record = live_data(true, &cancelled);
  EXPECT_EQ(record["error"], "市场数据未更新：已取消");
  EXPECT_EQ(cancelled.step.load(), 0);
}

TEST_F(LiveData, CachedEntriesOverlayTheEmbeddedTablesInTheRecordShape) {
  // Mixes usable and unusable entries. Kyrgyzstan is a number and not an object, Power is text and
  // not a number, and the yield is the text "4%"; for each of them the embedded value stays. There
  // are no dates, so those fields come out empty.
  write_file(cache_file(), R"({"countries": {"Kyrgyzstan": 5, "Chad": {"rating": 3, "ds": 0.05, "crp": "x"},
                                "China": {"rating": "A2", "ds": 0.007, "crp": 0.011, "terp": 0.0533}},
                               "sectors": {"Power": "high", "Nuclear": 0.7}, "rf_usd": "4%"})");
  Json record = live_data();
  EXPECT_EQ(record["source"], "cache");
  EXPECT_EQ(record["asof"], "");
  EXPECT_EQ(record["fetched_at"], "");
  EXPECT_EQ(record["rf_usd"], 0.0524);
  EXPECT_EQ(record["countries"]["Kyrgyzstan"]["crp"], 0.0841);
  // A usable entry replaces the embedded one as a whole. The cached China has no tax, so the
  // record shows null and does not mix in the embedded rate.
  EXPECT_EQ(record["countries"]["China"],
            (Json{{"rating", "A2"}, {"ds", 0.007}, {"crp", 0.011}, {"terp", 0.0533}, {"tax", nullptr}}));
  // The cache names Kyrgyzstan first, yet the record starts with the embedded table's first
  // country.
  EXPECT_EQ(keys_of(record["countries"]).front(), "Abu Dhabi");  // embedded order kept
  // Names outside the reference lists are not market data: left out.
  EXPECT_FALSE(record["countries"].contains("Chad"));
  EXPECT_FALSE(record["sectors"].contains("Nuclear"));
  EXPECT_EQ(record["countries"].size(), COUNTRY_DB.size());
  EXPECT_EQ(record["sectors"]["Power"], 0.43);
}

TEST_F(LiveData, FetchTriesTheFormsInOrder) {
  // The number is both the form reported in the result and the count of requests needed to reach
  // it.
  const std::pair<const char*, int> cases[] = {{"direct", 1}, {"raw", 2}, {"cors", 3}, {"reader", 4}};
  const std::string url = server_.origin() + kCtryPath;
  for (auto [form, number] : cases) {
    SCOPED_TRACE(form);
    TempDir unused;
    // A fresh server for each round keeps its log free of earlier requests.
    MarketServer server;
    // Long enough to pass the minimum length, and ends in the single byte E9, é in ISO-8859-1, to
    // show that the text is decoded whichever form delivered it.
    server.page(kCtryPath, "<p>" + std::string(600, 'x') + "\xE9</p>");
    server.answering({form});
    ScopedEnv env(server.settings());
    auto result = fetch_page(server.origin() + kCtryPath);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->form, number);
    EXPECT_NE(result->text.find("x\u00e9"), std::string::npos);  // ISO-8859-1 decoded
    std::vector<std::string> log = server.log();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(number));
    const std::string target = server.origin() + kCtryPath;
    const std::vector<std::string> all = {
        "direct /origin" + kCtryPath,
        "raw /relay-raw/raw?url=" + percent_encode(target),
        "cors /relay-cors/?" + percent_encode(target),
        "reader /relay-reader/" + target,
    };
    // The log must equal the start of the full list: each earlier form tried once, in order, and
    // nothing requested after the one that answered.
    EXPECT_EQ(log, std::vector<std::string>(all.begin(), all.begin() + number));
  }
  (void)url;
}

TEST_F(LiveData, FetchRefusesShortAndOversizedBodies) {
  const std::string url = server_.origin() + "/lib/page";
  // Pins the lower limit from both sides: 500 bytes are refused and 501 are taken.
  server_.page("/lib/page", std::string(500, 'a'));
  EXPECT_FALSE(fetch_page(url));
  server_.page("/lib/page", std::string(501, 'a'));
  EXPECT_TRUE(fetch_page(url));
  server_.page("/lib/page", std::string(MAX_BODY_BYTES + 1, 'a'));
  // The upper limit is checked on http_get itself as well as through fetch_page, which could
  // otherwise hide it by going on to the relays. A body of exactly MAX_BODY_BYTES is still
  // accepted.
  EXPECT_FALSE(http_get(url, 12));
  EXPECT_FALSE(fetch_page(url));
  server_.page("/lib/page", std::string(MAX_BODY_BYTES, 'a'));
  EXPECT_TRUE(http_get(url, 12));
}

TEST(Sources, BuildTheFourAccessFormsFromTheSettings) {
  // Sets all five variables, so the result does not depend on the environment the tests are
  // started from.
  ScopedEnv env(EnvVars{{"TREVNA_FRED_BASE", ""},
                        {"TREVNA_DATALIB_BASE", ""},
                        {"TREVNA_RELAY_RAW", ""},
                        {"TREVNA_RELAY_CORS", ""},
                        {"TREVNA_RELAY_READER", "https://reader.example/"}});
  SourceSettings settings = source_settings();
  const std::string fred = url_fred(settings);
  EXPECT_EQ(fred, "https://fred.stlouisfed.org/graph/fredgraph.csv?id=DGS10");
  EXPECT_EQ(url_ctry(settings).substr(url_ctry(settings).size() - 14), "/ctryprem.html");
  EXPECT_EQ(url_beta(settings).rfind("https://", 0), 0u);
  const std::string encoded = "https%3A%2F%2Ffred.stlouisfed.org%2Fgraph%2Ffredgraph.csv%3Fid%3DDGS10";
  // The first two relays take the page address percent-encoded inside their own, while the reader
  // takes it as it is. The reader's base ends in a slash here, and the expected address has no
  // second one.
  const std::array<std::string, 4> expected = {
      fred,
      "https://api.allorigins.win/raw?url=" + encoded,
      "https://corsproxy.io/?" + encoded,
      "https://reader.example/" + fred,
  };
  EXPECT_EQ(access_forms(fred, settings), expected);
  // Letters, digits and - . _ ~ stay as they are. Everything else is encoded byte by byte, so é,
  // the bytes C3 A9, becomes %C3%A9.
  EXPECT_EQ(percent_encode("aZ09-._~ /:?&=%\xC3\xA9"), "aZ09-._~%20%2F%3A%3F%26%3D%25%C3%A9");
}

TEST(AppDir, FollowsXdgDataHomeElseTheHomeFolder) {
  // Sets HOME too, so the fallback path checked below does not depend on the account that runs the
  // tests.
  ScopedEnv env(EnvVars{{"XDG_DATA_HOME", "/data/x"}, {"HOME", "/home/someone"}});
  EXPECT_EQ(cache_path(), std::filesystem::path("/data/x") / u8"Vessik 财务分析模型" / "wacc_live.json");
  env.set("XDG_DATA_HOME", "");
  EXPECT_EQ(app_dir(), std::filesystem::path("/home/someone/.local/share") / u8"Vessik 财务分析模型");
}

// The lookup does not throw on a record of the wrong shape: an unknown country, a null record and
// a rating that is a number all give the empty text.
TEST(CountryRating, ReadsTheRecordOrGivesEmpty) {
  Json record = fallback_record();
  EXPECT_EQ(country_rating(record, "Kyrgyzstan"), "B3");
  EXPECT_EQ(country_rating(record, "Atlantis"), "");
  EXPECT_EQ(country_rating(nullptr, "Kyrgyzstan"), "");
  EXPECT_EQ(country_rating(Json{{"countries", {{"X", {{"rating", 3}}}}}}, "X"), "");
}

// The text names the exception's type without its namespace, as in "runtime_error: boom". The
// message carries type and reason as separate arguments, so the same failure can be worded from
// its code.
TEST(RefreshError, NamesTheFailureTypeAndMessage) {
  const Problem fetch = refresh_failed(FetchError("无法请求地址 x"));
  EXPECT_EQ(fetch.text, "联网失败：FetchError: 无法请求地址 x");
  EXPECT_EQ(fetch.message, (Json{{"code", "market.refresh_failed"},
                                 {"args", {{"type", "FetchError"}, {"reason", "无法请求地址 x"}}}}));
  EXPECT_EQ(refresh_failed(std::runtime_error("boom")).text, "联网失败：runtime_error: boom");
}

}  // namespace
}  // namespace trevna::wacc
