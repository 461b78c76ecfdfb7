/*
 * Checks the levelised cost calculation and the table built from it. A model run goes through
 * lcoe_parts, which splits the cost into present values, and build_lcoe formats those parts as
 * nine rows with a footer. The tests recompute expected cells from the same run, so they follow
 * the model's defaults instead of fixed amounts. They also separate money, which follows the
 * display scale, from prices per kWh, which have a scale of their own, and from energy, which has
 * none.
 */
#include "schema/lcoe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "schema/format.h"

namespace trevna::schema {
namespace {

TEST(Lcoe, PartsLeaveTheLocalLevyOutOfTheFirstFigureOnly) {
  const engine::ModelResult levy = engine::compute(Json::object());
  // The strict comparison below needs a levy in the default inputs; with a zero rate the two
  // figures would coincide.
  ASSERT_GT(levy.p.local_levy_rate, 0.0);
  const engine::LcoeParts with_levy = engine::lcoe_parts(levy, levy.p.discount_rate);
  EXPECT_LT(with_levy.lcoe, levy.metrics.lcoe);
  EXPECT_GT(with_levy.pv_levy, 0.0);

  const engine::ModelResult none = engine::compute({{"local_levy_rate", 0.0}});
  const engine::LcoeParts parts = engine::lcoe_parts(none, none.p.discount_rate);
  // Without a levy both figures describe the same cost, so the partial figure has to meet the
  // headline metric.
  EXPECT_NEAR(parts.lcoe, none.metrics.lcoe, 1e-12);
  EXPECT_EQ(parts.pv_levy, 0.0);
  EXPECT_NEAR(parts.numerator, none.p.total_investment + parts.pv_fixed - parts.pv_shield - parts.pv_salv,
              1e-9);
  // The residual value arises in the last operating year.
  EXPECT_NEAR(parts.pv_salv, none.salvage_value / std::pow(1.0 + none.p.discount_rate, none.a - 1), 1e-9);
}

// Both figures, each named for what it holds: the last row is the headline card's.
TEST(Lcoe, TableRowsFooterAndMoneyScale) {
  const engine::ModelResult m = engine::compute(Json::object());
  const engine::LcoeParts parts = engine::lcoe_parts(m, m.p.discount_rate);
  const Json t = build_lcoe(m);
  EXPECT_EQ(t["type"], "def");
  EXPECT_EQ(t["title"], "LCOE 计算表");
  EXPECT_EQ(t["title_en"], "LCOE Calculation");
  EXPECT_EQ(t["cols_en"], (Json{"Item", "Value", "Unit", "Note"}));
  const Json& rows = t["rows"];
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0]["cells"][0], "总投资\nTotal Investment");
  EXPECT_EQ(rows[0]["cells"][1], fmt_num(m.p.total_investment, 1));
  EXPECT_EQ(rows[0]["cells"][2], "万元");
  EXPECT_EQ(rows[4]["cls"], "total");
  EXPECT_FALSE(rows[5].contains("cls"));
  EXPECT_EQ(rows[5]["cells"][1], fmt_num(parts.pv_gen, 4));
  EXPECT_EQ(rows[5]["cells"][2], "亿kWh");
  EXPECT_EQ(rows[6]["cells"],
            (Json{"LCOE（不含地方提留）\nLCOE (excl. local levy)", fmt_num(parts.lcoe, 4), "元/kWh",
                  "分子合计 ÷ 发电量现值 ÷ 1e4\nNumerator ÷ PV generation ÷ 1e4"}));
  EXPECT_EQ(rows[7]["cells"][0], "地方提留现值\nPV of Local Levy");
  EXPECT_EQ(rows[7]["cells"][1], fmt_num(parts.pv_levy, 1));
  EXPECT_EQ(rows[8]["cells"][0], "LCOE（含地方提留）\nLCOE (incl. local levy)");
  EXPECT_EQ(rows[8]["cells"][1], fmt_num(m.metrics.lcoe, 4));
  EXPECT_EQ(rows[8]["cls"], "total");
  // Guards against both rows showing the same figure; it relies on the default levy being large
  // enough to show at four decimals.
  EXPECT_NE(rows[6]["cells"][1], rows[8]["cells"][1]);
  EXPECT_EQ(t["footer"], "折现率 WACC = " + fmt_fixed(m.p.discount_rate * 100.0, 4) +
                             "%\u3000\uFF5C\u3000折现基准 = 运营第一年\u3000\uFF5C\u3000运营期 25 年");

  // The second argument scales the money and the third replaces its unit. Rows 0 to 4 and 7 are
  // money; rows 5, 6 and 8 hold the generation and the two prices and must come out unchanged.
  const Json k = build_lcoe(m, 10.0, "k");
  for (int r : {0, 1, 2, 3, 4, 7}) EXPECT_EQ(k["rows"][r]["cells"][2], "k") << r;
  EXPECT_EQ(k["rows"][0]["cells"][1], fmt_num(m.p.total_investment * 10.0, 1));
  EXPECT_EQ(k["rows"][3]["cells"][1], fmt_num(parts.pv_salv * 10.0, 1));
  EXPECT_EQ(k["rows"][7]["cells"][1], fmt_num(parts.pv_levy * 10.0, 1));
  for (int r : {5, 6, 8}) EXPECT_EQ(k["rows"][r], t["rows"][r]) << r;

  // Another display currency converts the money and both per-kWh prices;
  // the generation stays in kWh.
  const double usd = 1.0 / 7.1;
  // The fourth argument scales the per-kWh prices separately, since a change of money unit such as
  // 10K to K must leave them alone while a change of currency must not.
  const Json d = build_lcoe(m, usd, "万美元", usd);
  EXPECT_EQ(d["rows"][0]["cells"][1], fmt_num(m.p.total_investment * usd, 1));
  EXPECT_EQ(d["rows"][5], t["rows"][5]);
  EXPECT_EQ(d["rows"][6]["cells"][1], fmt_num(parts.lcoe * usd, 4));
  EXPECT_EQ(d["rows"][8]["cells"][1], fmt_num(m.metrics.lcoe * usd, 4));
}

TEST(Lcoe, NoEnergySoldGivesADash) {
  engine::ModelResult m = engine::compute(Json::object());
  // The generation is cleared after the run, so m.metrics.lcoe still holds the figure computed
  // with energy. The dash in the last row therefore cannot come from that stored metric.
  std::fill(m.gen.begin(), m.gen.end(), 0.0);
  const engine::LcoeParts parts = engine::lcoe_parts(m, m.p.discount_rate);
  EXPECT_TRUE(std::isnan(parts.lcoe));
  EXPECT_TRUE(std::isnan(parts.lcoe_levy));
  EXPECT_EQ(build_lcoe(m)["rows"][6]["cells"][1], "—");
  EXPECT_EQ(build_lcoe(m)["rows"][8]["cells"][1], "—");
}

}  // namespace
}  // namespace trevna::schema
