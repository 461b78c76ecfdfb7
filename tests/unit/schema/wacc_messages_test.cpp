// The cost-of-capital tables' notes and footers and the market data's errors
// as messages of the catalog: rendered in Chinese they read exactly as the
// Chinese text beside them, in English they hold no Chinese, and every code of
// the families "wacc." and "market." is met by one of the cases.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "schema/messages.h"
#include "schema/wacc_tables.h"
#include "unit/schema/market_inputs.h"
#include "wacc/live_data.h"
#include "wacc/problems.h"

namespace trevna::schema {
namespace {

// A message, or a list of them joined as a footer joins its parts.
std::string render(const Json& message, bool english) {
  if (message.is_array()) {
    std::string out;
    for (const Json& part : message) out += (out.empty() ? "" : "\u3000｜\u3000") + render(part, english);
    return out;
  }
  const Message* m = find_message(message.at("code").get<std::string>());
  if (m == nullptr) throw std::runtime_error("no catalog row: " + message.dump());
  return message_text(*m, message.at("args"), english);
}

// Every code in a message, its nested arguments included.
void collect(const Json& message, std::set<std::string>& codes) {
  if (message.is_array()) {
    for (const Json& part : message) collect(part, codes);
  } else if (message.is_object()) {
    if (message.contains("code") && message["code"].is_string()) codes.insert(message["code"]);
    for (const auto& [key, value] : message.items()) collect(value, codes);
  }
}

// Chinese characters or the full-width marks of a Chinese sentence.
bool has_chinese(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    if ((cp >= 0x3400 && cp <= 0x9FFF) || cp == 0xFF08 || cp == 0xFF09 || cp == 0xFF1A || cp == 0xFF1B ||
        cp == 0x3001 || cp == 0x3002)
      return true;
    i += length;
  }
  return false;
}

Json params(Json extra = Json::object()) {
  return testing::kyrgyzstan(std::move(extra));
}

struct Shown {
  std::string where, text;
  Json message;
};

// Every coded note and footer of the three tables.
void add_tables(const Json& overrides, const Json& live, std::vector<Shown>& out) {
  const Json pack = build_wacc_pack(engine::compute(params(overrides)), live);
  for (const Json& section : pack["sections"]) {
    const std::string title = section["title"];
    ASSERT_TRUE(section.contains("footer_msg")) << title;
    out.push_back({title + " footer", section["footer"], section["footer_msg"]});
    for (const Json& row : section["rows"])
      if (row.contains("note_msg")) {
        // The note cell is the Chinese text, with the dictionary's English below it when it has one.
        const std::string cell = row["cells"][3];
        out.push_back(
            {title + " " + row["cells"][0].dump(), cell.substr(0, cell.find('\n')), row["note_msg"]});
      }
  }
}

TEST(WaccMessages, TablesNotesAndFootersRenderAsTheirChineseText) {
  const Json fallback = wacc::fallback_record();
  std::vector<Shown> shown;
  add_tables(Json::object(), fallback, shown);
  add_tables({{"wacc_ccy", "USD"}, {"rd_method", 0}, {"wacc_rd", 0.08}}, fallback, shown);
  add_tables({{"wacc_country", "Germany"}, {"wacc_ccy", "LOCAL"}}, fallback, shown);
  add_tables({{"wacc_country", "Turkey"}, {"wacc_ccy", "LOCAL"}}, fallback, shown);
  add_tables({{"wacc_country", "Turkey"}}, Json(), shown);  // no record: no rating, the frontier class
  add_tables({{"wacc_country", "Brazil"}},
             {{"source", "live"}, {"asof", "2026-04-13"}, {"fetched_at", "2026-04-14T09:05:59"}}, shown);
  const Json records[] = {
      {{"source", "cache"}, {"fetched_at", "2026-10-01T08:30:12"}},
      {{"source", "cache"}, {"asof", "2026-09-28"}},
      {{"source", "live"}},
  };
  for (const Json& record : records)
    shown.push_back({record.dump(), live_note(record), live_note_msg(record)});

  std::set<std::string> codes;
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.where);
    EXPECT_EQ(render(s.message, false), s.text);
    const std::string english = render(s.message, true);
    EXPECT_FALSE(has_chinese(english)) << english;
    collect(s.message, codes);
  }
  // Today's texts, for the cases the table tests do not pin.
  EXPECT_EQ(live_note(records[0]),
            "取数：Velmaris ctryprem / BetasGlobal · 本地快照 · 抓取 2026-10-01 08:30");
  EXPECT_EQ(render(live_note_msg(records[0]), true),
            "Data from: Velmaris ctryprem / BetasGlobal · Local Snapshot · Fetched 2026-10-01 08:30");
  for (const Message& m : message_catalog()) {
    if (m.code.starts_with("wacc.") || m.code.starts_with("market.source_")) {
      EXPECT_TRUE(codes.contains(std::string(m.code))) << "no case shows " << m.code;
    }
  }
}

TEST(WaccMessages, MarketProblemsRenderAsTheirChineseText) {
  using namespace wacc;
  const InputError bad_json("JSONDecodeError", "syntax error at 3", "json.invalid",
                            {{"reason", "syntax error at 3"}});
  const struct {
    Problem problem;
    std::string zh;
  } cases[] = {
      {no_yield(), "无法取得 10 年期国债收益率"},
      {yield_no_data(), "10 年期国债收益率页面没有数据"},
      {yield_implausible(4.5), "10 年期国债收益率 450.00% 超出合理范围"},
      {yield_moved(0.199, 0.042, 0.10),
       "10 年期国债收益率 19.90% 较此前的 4.20% 变动超过 10 个百分点，未采用，仍用 4.20%"},
      {no_country_table(), "无法取得国家风险表"},
      {no_beta_table(), "无法取得行业贝塔表"},
      {table_not_table(MarketTable::kBeta), "行业贝塔表不是表格"},
      {table_too_many(MarketTable::kCountry, 1001, 400), "国家风险表有 1001 行，超过上限 400 行"},
      {table_too_few(MarketTable::kBeta, 0, 30), "行业贝塔表只有 0 行通过检查，少于 30 行"},
      {not_updated(refresh_cancelled()), "市场数据未更新：已取消"},
      {not_updated(and_then(deadline_passed(40), and_then(no_yield(), no_beta_table()))),
       "市场数据未更新：超过 40 秒的时限；无法取得 10 年期国债收益率；无法取得行业贝塔表"},
      {deadline_passed(0.5), "超过 0.5 秒的时限"},
      {refresh_failed(std::runtime_error("boom")), "联网失败：runtime_error: boom"},
      {cache_damaged(cache_too_large(), "wacc_live.json.20260101-000000.damaged"),
       "市场数据缓存已损坏（文件过大），已改用内置数据；原文件已另存为 "
       "wacc_live.json.20260101-000000.damaged"},
      {and_then(not_updated(no_yield()), cache_damaged(cache_not_market_data(), "")),
       "市场数据未更新：无法取得 10 年期国债收益率；市场数据缓存已损坏（内容不是市场数据），已改用内置数据"},
      {cache_damaged(cache_unreadable(bad_json), ""),
       "市场数据缓存已损坏（syntax error at 3），已改用内置数据"},
      {cache_unreadable(std::runtime_error("odd")), "odd"},
  };
  std::set<std::string> codes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zh);
    EXPECT_EQ(c.problem.text, c.zh);
    EXPECT_EQ(render(c.problem.message, false), c.zh);
    const std::string english = render(c.problem.message, true);
    EXPECT_FALSE(has_chinese(english)) << english;
    collect(c.problem.message, codes);
  }
  for (const Message& m : message_catalog()) {
    if (m.code.starts_with("market.") && !m.code.starts_with("market.source_")) {
      EXPECT_TRUE(codes.contains(std::string(m.code))) << "no case shows " << m.code;
    }
  }
}

}  // namespace
}  // namespace trevna::schema
