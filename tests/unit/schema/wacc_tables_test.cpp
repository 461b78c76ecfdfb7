/*
 * Checks the cost-of-capital tables built from a computed model and a market data record: the
 * calculation steps, the comparison of three currencies and the sensitivity grid. The tests run
 * the engine on the Kyrgyzstan inputs, with overrides where a case needs them, build a table and
 * look its cells up by Chinese label. Figures are checked against literals and against the
 * engine's own discount rate, so table and model cannot drift apart unnoticed. The remaining tests
 * cover currency names, the data source line and the order of the sections.
 */
#include "schema/wacc_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "schema/format.h"
#include "unit/schema/market_inputs.h"
#include "wacc/live_data.h"

namespace trevna::schema {
namespace {

using testing::kyrgyzstan;

// The row whose first cell is the Chinese label, alone or above its English form.
const Json& row_of(const Json& table, std::string_view label) {
  // A label matches whole or up to the line break before its English. A bare prefix test would
  // also let WACC match the row WACC 采用币种. A missing row throws, which fails the test. The result
  // refers into the table, so the table must outlive it.
  for (const auto& row : table["rows"]) {
    const std::string first = row["cells"][0];
    if (first == label || first.starts_with(std::string(label) + "\n")) return row;
  }
  throw std::runtime_error("no row " + std::string(label));
}

// Cell 0 is the label itself, so values start at 1.
std::string cell(const Json& table, std::string_view label, std::size_t i) {
  return row_of(table, label)["cells"][i].get<std::string>();
}

TEST(WaccTables, KyrgyzstanComparesThreeCurrenciesWithSharedBeta) {
  const engine::ModelResult m = engine::compute(kyrgyzstan());
  const Json live = wacc::fallback_record();
  // Relevering by hand: 0.7 / 0.3 is debt over equity and 0.9 is one minus the 10 % tax rate, so
  // 0.55 × (1 + 2.1) = 1.705.
  EXPECT_DOUBLE_EQ(m.beta_l, 0.55 * (1 + 0.9 * 0.7 / 0.3));

  const Json cmp = build_wacc_compare(m, live);
  EXPECT_EQ(cmp["cols"],
            (Json{"口径", "人民币 RMB（本模型）", "美元 USD（对照）", "吉尔吉斯斯坦索姆 KGS（本国货币）"}));
  EXPECT_EQ(cmp["cols_en"][3], "Kyrgyzstani Som KGS (local)");
  // The base index counts the label column as 0, so 1 is the first currency, the one the model
  // uses.
  EXPECT_EQ(cmp["base"], 1);
  struct Expect {
    std::string_view row;
    std::string cny, usd, kgs;
  };
  // Re = Rf + 1.705 x 4.23 % + 8.41 %; Rd = Rf + 5.52 % + 2.75 %; WACC = 30 % Re + 70 % x 0.9 Rd.
  const Expect expected[] = {
      {"无风险利率 Rf", "1.68%", "5.24%", "16.00%"},           {"再杠杆 βL", "1.7050", "1.7050", "1.7050"},
      {"权益成本 Re", "17.30%", "20.86%", "31.62%"},           {"债务成本 Rd", "9.95%", "13.51%", "24.27%"},
      {"税后债务成本 Rd×(1−Tc)", "8.95%", "12.16%", "21.84%"}, {"WACC", "11.46%", "14.77%", "24.78%"},
  };
  // Yuan column worked through: Re = 1.679 + 7.212 + 8.41 = 17.301 %, Rd = 1.679 + 5.52 + 2.75 =
  // 9.949 %, and WACC = 0.3 × 17.301 + 0.7 × 8.954 = 11.458 %. Only Rf differs between the
  // columns; beta, premium and spreads are shared.
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string(e.row));
    EXPECT_EQ(cell(cmp, e.row, 1), e.cny);
    EXPECT_EQ(cell(cmp, e.row, 2), e.usd);
    EXPECT_EQ(cell(cmp, e.row, 3), e.kgs);
  }
  EXPECT_EQ(row_of(cmp, "WACC")["cls"], "total");
  EXPECT_FALSE(row_of(cmp, "债务成本 Rd").contains("cls"));

  // The steps table's WACC is the model's discount rate and the CNY column's.
  const Json steps = build_wacc(m, live);
  ASSERT_EQ(steps["rows"].size(), 17u);
  // The first check ties the table to the engine's metric, the second pins the figure, so a change
  // that moves both together still shows.
  EXPECT_EQ(cell(steps, "WACC", 1), fmt_fixed(m.metrics.wacc_capm * 100.0, 4));
  EXPECT_EQ(cell(steps, "WACC", 1), "11.4582");
  EXPECT_EQ(cell(steps, "项目所在国", 1), "吉尔吉斯斯坦 Kyrgyzstan（B3）");
  EXPECT_EQ(cell(steps, "项目所在国", 3), "国别类别 前沿（信用利差加成 +2.00%）");
  EXPECT_EQ(cell(steps, "国别风险溢价 CRP", 3), "Kyrgyzstan（B3）");
  EXPECT_EQ(cell(steps, "无风险利率 Rf", 3), "人民币 10 年期国债");
  EXPECT_EQ(cell(steps, "债务成本 Rd", 3), "合成评级法：Rf 1.679% ＋ 国别违约利差 5.52% ＋ 信用利差 2.75%");
  EXPECT_EQ(steps["footer"],
            "WACC ＝ (E/V)·Re ＋ (D/V)(1−Tc)·Rd ＝ 30% × 17.3011% ＋ 70% × 9.9490% × (1 − 10%) ＝ 11.4582%"
            "\u3000｜\u3000取数：Velmaris ctryprem / BetasGlobal · 内置兜底 · 数据日期 2026-09-28");
}

TEST(WaccTables, SensitivityStarsNearestRdRowAndCrpColumn) {
  const engine::ModelResult m = engine::compute(kyrgyzstan());
  const Json sens = build_wacc_sens(m, wacc::fallback_record());
  EXPECT_EQ(sens["cols"], (Json{"Rd ＼ CRP", "2.0%", "4.0%", "6.0%", "8.41%", "10.0%"}));
  // The headings hold only symbols and numbers, so the English ones are the same.
  EXPECT_EQ(sens["cols_en"], sens["cols"]);
  EXPECT_EQ(sens["base"], 4);
  // Stars are counted over the whole grid, because checking the expected cell alone would miss a
  // second one.
  int stars = 0;
  for (const auto& row : sens["rows"]) {
    EXPECT_FALSE(row.contains("cls"));
    for (const auto& c : row["cells"])
      if (c.get<std::string>().ends_with(" ★")) ++stars;
  }
  EXPECT_EQ(stars, 1);
  // Yuan Rd 9.949 % lies nearest the 10.0 % row; CRP 8.41 % is the fourth column.
  const std::string marked = cell(sens, "10.0%", 4);
  // The starred cell is computed with its row's 10 % Rd, not the model's 9.949 %, so it reads
  // 11.49 % and not the 11.46 % of the comparison table.
  const double expected = 0.3 * (0.01679 + m.beta_l * 0.0423 + 0.0841) + 0.7 * 0.10 * 0.9;
  EXPECT_EQ(marked, fmt_fixed(expected * 100.0, 2) + "% ★");
  EXPECT_EQ(sens["footer"], "行＝债务成本 Rd，列＝国别风险溢价 CRP；★ 为当前口径（Rd 9.95% · CRP 8.41%）");
}

// With rd_method 0 the given wacc_rd is used as it is; a spread added to it would move Rd off the
// midpoint and there would be no tie to test.
TEST(WaccTables, SensitivityTieGoesToTheEarlierValue) {
  // Rd 11 % lies exactly halfway between the 10 % and 12 % rows (also in binary).
  const engine::ModelResult m =
      engine::compute(kyrgyzstan({{"rd_method", 0}, {"wacc_rd", 0.11}, {"crp", 0.0}}));
  const Json sens = build_wacc_sens(m, Json());
  EXPECT_EQ(sens["base"], 1);
  EXPECT_TRUE(cell(sens, "10.0%", 1).ends_with(" ★"));
}

TEST(WaccTables, CountryWithoutLocalCurrencyDashesTheFourthColumn) {
  const engine::ModelResult m = engine::compute(kyrgyzstan({{"wacc_country", "Albania"}}));
  const Json cmp = build_wacc_compare(m, wacc::fallback_record());
  EXPECT_EQ(cmp["cols"][3], "—（无本币）");
  EXPECT_EQ(cmp["cols_en"][3], "— (no local ccy)");
  for (const auto& row : cmp["rows"]) {
    const std::string label = row["cells"][0];
    // Comparing two truth values checks both directions: every row must show a dash except the
    // relevered beta, which depends on no currency and must keep its number.
    EXPECT_EQ(row["cells"][3] == "—", !label.starts_with("再杠杆")) << label;
  }
}

// The first value column belongs to the selected currency. When that is USD, yuan takes the
// reference column that USD holds otherwise.
TEST(WaccTables, SelectedUsdComparesAgainstYuan) {
  const engine::ModelResult m = engine::compute(kyrgyzstan({{"wacc_ccy", "USD"}}));
  const Json cmp = build_wacc_compare(m, wacc::fallback_record());
  EXPECT_EQ(cmp["cols"][1], "美元 USD（本模型）");
  EXPECT_EQ(cmp["cols"][2], "人民币 RMB（对照）");
  EXPECT_EQ(cmp["cols_en"][2], "Chinese Yuan RMB (reference)");
  EXPECT_EQ(cell(cmp, "WACC", 1), fmt_pct(m.metrics.wacc_capm, 2));
}

TEST(WaccTables, InvestorRdIsTheSameInEveryCurrency) {
  const engine::ModelResult m = engine::compute(kyrgyzstan({{"rd_method", 0}, {"wacc_rd", 0.08}}));
  const Json live = wacc::fallback_record();
  const Json cmp = build_wacc_compare(m, live);
  // Rf differs between the columns, yet Rd stays at 8.00%: the investor's figure replaces Rf plus
  // spreads and is not adjusted by currency.
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(cell(cmp, "债务成本 Rd", i), "8.00%");
  EXPECT_TRUE(cmp["footer"].get<std::string>().find("Rd 口径：投资人指定。") != std::string::npos);
  const Json steps = build_wacc(m, live);
  EXPECT_EQ(cell(steps, "债务成本 Rd", 3), "投资人指定（模型不另加载国别利差）");
  EXPECT_EQ(cell(steps, "WACC", 1), fmt_fixed(m.metrics.wacc_capm * 100.0, 4));
}

TEST(WaccTables, EuroCountryLocalFallsBackToTheUsRate) {
  // A local risk-free rate of 0 counts as not given, so the local column takes the US 5.24 %,
  // while the note still names the local bond.
  const engine::ModelResult m = engine::compute(
      kyrgyzstan({{"wacc_country", "Germany"}, {"wacc_ccy", "LOCAL"}, {"risk_free_rate_local", 0.0}}));
  const Json live = wacc::fallback_record();
  const Json steps = build_wacc(m, live);
  EXPECT_EQ(cell(steps, "无风险利率 Rf", 1), "5.2400");
  EXPECT_EQ(cell(steps, "无风险利率 Rf", 3), "本国货币 10 年期国债（EUR）");
  EXPECT_EQ(cell(steps, "WACC 采用币种", 1), "本国货币 Local");
  EXPECT_EQ(cell(steps, "项目所在国", 3), "国别类别 投资级（信用利差加成 +0.00%）");
  const Json cmp = build_wacc_compare(m, live);
  EXPECT_EQ(cmp["cols"][3], "EUR（本国货币）");
  EXPECT_EQ(cell(cmp, "无风险利率 Rf", 3), "5.24%");
}

// LOCAL shows the country's currency when it has a display name, and otherwise general words, as
// for EUR or a blank. Other codes without a name are shown as they are, and an empty code becomes
// a dash.
TEST(WaccTables, CurrencyDisplayNames) {
  struct Case {
    std::string_view code, local, zh, en;
  };
  const Case cases[] = {
      {"LOCAL", "KGS", "本国货币 吉尔吉斯斯坦索姆 KGS", "Local Kyrgyzstani Som KGS"},
      {"LOCAL", "EUR", "本国货币 Local", "Local currency"},
      {"LOCAL", "", "本国货币 Local", "Local currency"},
      {"CNY", "KGS", "人民币 RMB", "Chinese Yuan RMB"},
      {"USD", "", "美元 USD", "US Dollar USD"},
      {"THB", "", "泰铢 THB", "Thai Baht THB"},
      {"EUR", "EUR", "EUR", "EUR"},
      {"", "", "—", "—"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ccy_disp(c.code, c.local), c.zh) << c.code;
    EXPECT_EQ(ccy_disp_en(c.code, c.local), c.en) << c.code;
  }
}

// No record and an unknown source both read as the built-in data. An empty date is left out, and
// the fetch time loses its T and its seconds: 2026-10-01T08:30:12 becomes 2026-10-01 08:30.
TEST(WaccTables, SourceLine) {
  const std::string head = "取数：Velmaris ctryprem / BetasGlobal · ";
  EXPECT_EQ(live_note(Json()), head + "内置兜底");
  EXPECT_EQ(live_note({{"source", "odd"}}), head + "内置兜底");
  EXPECT_EQ(live_note({{"source", "live"}, {"asof", ""}}), head + "联网实时");
  EXPECT_EQ(live_note({{"source", "cache"}, {"asof", "2026-09-28"}, {"fetched_at", "2026-10-01T08:30:12"}}),
            head + "本地快照 · 数据日期 2026-09-28 · 抓取 2026-10-01 08:30");
}

TEST(WaccTables, NullRecordMeansFrontierClassAndPackOrdersSections) {
  const engine::ModelResult m = engine::compute(kyrgyzstan());
  const WaccCore core = wacc_core(m, Json());
  EXPECT_EQ(core.rating, "");
  EXPECT_EQ(core.cls, "前沿");
  // The adder is in percentage points, 2.0 for 2 %, while the rates from rf_of are fractions, 0.16
  // for 16 %. Mixing the two would be wrong by a factor of 100.
  EXPECT_EQ(core.adder, 2.0);
  EXPECT_EQ(core.other, "USD");
  EXPECT_EQ(core.rf_of("KGS"), 0.16);
  EXPECT_EQ(core.rf_of("EUR"), 0.0524);

  // The sections are read by position below, so their order is fixed: steps, comparison,
  // sensitivity.
  const Json pack = build_wacc_pack(m, Json());
  EXPECT_EQ(pack["type"], "combo");
  EXPECT_EQ(pack["title"], "WACC计算表");
  EXPECT_EQ(pack["title_en"], "WACC Calculation");
  ASSERT_EQ(pack["sections"].size(), 3u);
  EXPECT_EQ(pack["sections"][0]["title"], "WACC 计算过程");
  EXPECT_EQ(pack["sections"][0]["title_en"], "WACC Calculation Steps");
  EXPECT_EQ(pack["sections"][1]["title"], "WACC 三币种对比");
  EXPECT_EQ(pack["sections"][2]["title"], "WACC 敏感度");
  // An empty rating is shown as NR.
  EXPECT_EQ(cell(pack["sections"][0], "国别风险溢价 CRP", 3), "Kyrgyzstan（NR）");
}

}  // namespace
}  // namespace trevna::schema
