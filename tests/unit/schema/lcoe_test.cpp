/*
 * Checks the levelised cost calculation and the table built from it, by comparing three sources:
 * the headline metric of engine::compute, the present values of engine::lcoe_parts and the cells
 * of build_lcoe. Each test computes a model first and passes that result to the other two. Table
 * cells are compared as formatted text, and two helpers turn them back into numbers or note text
 * where arithmetic or wording is checked. An independent sum over the yearly series guards against
 * the engine and the table sharing one mistake.
 */
#include "schema/lcoe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "schema/format.h"
#include "schema/messages.h"

namespace trevna::schema {
namespace {

// The commas must go before parsing, because std::stod stops at the first one: "1,234.5" would
// read as 1. A dash cell makes it throw.
double number(const Json& text) {
  std::string s = text.get<std::string>();
  std::erase(s, ',');
  return std::stod(s);
}

// A note cell has one of two shapes: a message reference with code and arguments, rendered here
// through the catalog, or a plain label. The code must be a catalog row, since the lookup result
// is dereferenced directly.
std::string note_text(const Json& note) {
  if (note.contains("msg"))
    return message_text(*find_message(note["msg"]["code"].get<std::string>()), note["msg"]["args"]);
  return note["label"];
}

TEST(Lcoe, PartsLeaveTheLocalLevyOutOfTheFirstFigureOnly) {
  const engine::ModelResult levy = engine::compute(Json::object());
  // The strict comparisons below hold only if the default inputs charge a levy, so a changed
  // default stops the test here.
  ASSERT_GT(levy.p.local_levy_rate, 0.0);
  const engine::LcoeParts with_levy = engine::lcoe_parts(levy, levy.p.discount_rate);
  EXPECT_LT(with_levy.lcoe, levy.metrics.lcoe);
  EXPECT_GT(with_levy.pv_levy, 0.0);

  // With no levy the two figures have nothing left to differ by, so the partial LCOE must meet the
  // headline one.
  const engine::ModelResult none = engine::compute({{"local_levy_rate", 0.0}});
  const engine::LcoeParts parts = engine::lcoe_parts(none, none.p.discount_rate);
  EXPECT_NEAR(parts.lcoe, none.metrics.lcoe, 1e-12);
  EXPECT_EQ(parts.pv_levy, 0.0);
  // The tax shield and the residual value reduce the cost, hence their minus signs. The investment
  // enters undiscounted.
  EXPECT_NEAR(parts.numerator,
              none.p.total_investment + parts.pv_fixed + parts.pv_repl - parts.pv_shield - parts.pv_salv,
              1e-9);
  // The residual value arises in the last operating year.
  EXPECT_NEAR(parts.pv_salv, none.salvage_value / std::pow(1.0 + none.p.discount_rate, none.a - 1), 1e-9);
}

// Both figures, each named for what it holds: the last row is the headline card's.
TEST(Lcoe, TableRowsAndFooterInYuan) {
  const engine::ModelResult m = engine::compute(Json::object());
  const engine::LcoeParts parts = engine::lcoe_parts(m, m.p.discount_rate);
  const Json t = build_lcoe(m);
  EXPECT_EQ(t["type"], "def");
  EXPECT_EQ(t["title"], "LCOE 计算表");
  EXPECT_EQ(t["title_en"], "LCOE Calculation");
  EXPECT_EQ(t["cols_en"], (Json{"Item", "Value", "Unit", "Note"}));
  const Json& rows = t["rows"];
  ASSERT_EQ(rows.size(), 10u);
  const Json wan = {{"unit", "money"}, {"ccy", "CNY"}, {"scale", 10000}};
  EXPECT_EQ(rows[0]["cells"][0], (Json{{"label", "总投资"}, {"label_en", "Total Investment"}}));
  EXPECT_EQ(rows[0]["cells"][1], (Json{{"t", fmt_num(m.p.total_investment, 1)}, {"u", wan}}));
  EXPECT_EQ(rows[0]["cells"][2], (Json{{"u", wan}}));
  EXPECT_EQ(rows[0]["cells"][3]["label"], "建设投资 + 建设期利息 + 流动资金");
  EXPECT_EQ(rows[5]["cls"], "total");
  EXPECT_FALSE(rows[6].contains("cls"));
  // Energy is shown with four decimals and money with one; the per-kWh prices also take four.
  EXPECT_EQ(rows[6]["cells"][1]["t"], fmt_num(parts.pv_gen, 4));
  EXPECT_EQ(rows[6]["cells"][2]["u"], (Json{{"unit", "100GWh"}}));
  EXPECT_EQ(rows[7]["cells"][0]["label_en"], "LCOE (excl. local levy)");
  EXPECT_EQ(rows[7]["cells"][1]["t"], fmt_num(parts.lcoe, 4));
  EXPECT_EQ(rows[7]["cells"][2]["u"], (Json{{"unit", "price/kWh"}, {"ccy", "CNY"}}));
  EXPECT_EQ(note_text(rows[7]["cells"][3]), "分子合计 ÷ 发电量现值 ÷ 1e4");
  EXPECT_EQ(rows[8]["cells"][0]["label"], "地方提留现值");
  EXPECT_EQ(rows[8]["cells"][1]["t"], fmt_num(parts.pv_levy, 1));
  EXPECT_EQ(rows[9]["cells"][0]["label"], "LCOE（含地方提留）");
  EXPECT_EQ(rows[9]["cells"][1]["t"], fmt_num(m.metrics.lcoe, 4));
  EXPECT_EQ(note_text(rows[9]["cells"][3]), "（分子合计 + 地方提留现值）÷ 发电量现值 ÷ 1e4，即指标卡的 LCOE");
  EXPECT_EQ(rows[9]["cls"], "total");
  // The default levy is above zero, so equal cells would mean that one row repeats the other's
  // figure.
  EXPECT_NE(rows[7]["cells"][1], rows[9]["cells"][1]);
  EXPECT_EQ(message_text(*find_message(t["footer"]["code"].get<std::string>()), t["footer"]["args"]),
            "折现率 WACC = " + fmt_fixed(m.p.discount_rate * 100.0, 4) +
                "%\u3000\uFF5C\u3000折现基准 = 运营第一年\u3000\uFF5C\u3000运营期 25 年");
}

// Another currency converts the money and both per-kWh prices, at any scale;
// the energy stays in 亿kWh, and the notes' divisor is the one that turns the
// shown figures into the shown LCOE.
TEST(Lcoe, MoneyFollowsTheDisplayCurrencyAndTheDivisorTheScale) {
  const engine::ModelResult m = engine::compute(Json::object());
  const engine::LcoeParts parts = engine::lcoe_parts(m, m.p.discount_rate);
  const Json yuan = build_lcoe(m);
  struct Case {
    std::string ccy;
    // Units of the display currency per yuan; scale is how many of those units one shown unit
    // stands for.
    double rate;
    long long scale;
    std::string divisor;
  };
  for (const Case& c : {Case{"CNY", 1.0, 10000, "1e4"}, Case{"USD", 1.0 / 7.1, 10000, "1e4"},
                        Case{"EUR", 0.125, 1000, "1e5"}, Case{"USD", 0.14, 1000000, "1e2"}}) {
    SCOPED_TRACE(c.ccy + " " + std::to_string(c.scale));
    const Money money{c.ccy, c.scale, c.rate};
    // Model amounts are in units of 10,000 yuan, so they go to yuan, then to the currency, then to
    // the scale. For EUR at 0.125 and scale 1000 that is 0.125 * 10000 / 1000 = 1.25.
    const double factor = c.rate * 10000.0 / static_cast<double>(c.scale);
    const Json t = build_lcoe(m, money);
    const Json& rows = t["rows"];
    // The order must match table rows 0 to 5, since the loop pairs them by index.
    const double amounts[] = {m.p.total_investment, parts.pv_fixed, parts.pv_repl,
                              parts.pv_shield,      parts.pv_salv,  parts.numerator};
    for (std::size_t r = 0; r < 6; ++r) {
      EXPECT_EQ(rows[r]["cells"][1]["t"], fmt_num(amounts[r] * factor, 1)) << r;
      EXPECT_EQ(rows[r]["cells"][2]["u"], (Json{{"unit", "money"}, {"ccy", c.ccy}, {"scale", c.scale}})) << r;
    }
    EXPECT_EQ(rows[8]["cells"][1]["t"], fmt_num(parts.pv_levy * factor, 1));
    EXPECT_EQ(rows[6], yuan["rows"][6]);
    // A price per kWh takes the exchange rate alone; applying the scale as well would distort it.
    EXPECT_EQ(rows[7]["cells"][1]["t"], fmt_num(parts.lcoe * c.rate, 4));
    EXPECT_EQ(rows[9]["cells"][1]["t"], fmt_num(m.metrics.lcoe * c.rate, 4));
    EXPECT_EQ(rows[9]["cells"][2]["u"], (Json{{"unit", "price/kWh"}, {"ccy", c.ccy}}));

    // The divisor is 1e8 / scale, because the energy is counted in units of 1e8 kWh. Scale 1000
    // gives 1e5.
    EXPECT_EQ(lcoe_divisor(c.scale), c.divisor);
    EXPECT_EQ(rows[7]["cells"][3]["msg"]["args"]["divisor"], c.divisor);
    EXPECT_EQ(rows[9]["cells"][3]["msg"]["args"]["divisor"], c.divisor);
    // The note's arithmetic on the shown figures gives the shown LCOE.
    const double divisor = std::stod(c.divisor);
    const double numerator = number(rows[5]["cells"][1]["t"]) + number(rows[8]["cells"][1]["t"]);
    // The inputs are already rounded for display, so the tolerance is far wider than for the
    // engine's own figures.
    EXPECT_NEAR(numerator / number(rows[6]["cells"][1]["t"]) / divisor, number(rows[9]["cells"][1]["t"]),
                1e-3);
    EXPECT_NEAR(number(rows[5]["cells"][1]["t"]) / number(rows[6]["cells"][1]["t"]) / divisor,
                number(rows[7]["cells"][1]["t"]), 1e-3);
  }
  EXPECT_EQ(lcoe_divisor(1), "1e8");
  EXPECT_EQ(lcoe_divisor(100000000), "1");
}

// The LCOE by hand from the annual record: every outlay of an operating year
// (costs, taxes, levy and cell replacements) and the shield at the full tax
// rate, discounted to the first operating year; the investment at that base.
double lcoe_by_hand(const engine::ModelResult& m) {
  const double r = m.p.discount_rate;
  // Costs start with the whole investment at factor 1, in units of 10,000 yuan.
  double costs = m.p.total_investment, energy = 0.0;
  for (int j = 0; j < m.a; ++j) {
    // The yearly series begin with the construction years, so operating year j sits at index m.t +
    // j.
    const auto u = static_cast<std::size_t>(m.t + j);
    // The first operating year has j = 0 and a factor of 1, so it is not discounted.
    const double f = std::pow(1.0 + r, j);
    // repl_cf is a cash flow and negative for an outlay, so subtracting it adds the replacement to
    // the costs.
    costs += (m.opex[u] + m.sales_tax[u] + m.surtax[u] + m.local_levy[u] - m.repl_cf[u] -
              (m.dep[u] + m.amort[u]) * m.p.tax_rate) /
             f;
    // Generation is in units of 10,000 kWh; dividing by 1e4 gives units of 1e8 kWh.
    energy += m.gen[u] / 1e4 / f;
  }
  costs -= m.salvage_value / std::pow(1.0 + r, m.a - 1);
  // Units of 10,000 yuan over units of 1e8 kWh leave a factor of 1e4 to remove: 50000 / 10 / 1e4 =
  // 0.5 yuan per kWh.
  return costs / energy / 1e4;
}

// A 200 MW plant with 15 % / 4 h storage: the cell replacements are costs of
// the energy, so a dearer replacement raises the LCOE, the card is the
// table's last line, and the table's replacement row is their present value.
TEST(Lcoe, BatteryReplacementsAreAmongTheCosts) {
  double previous = 0.0;
  // The costs must stay in ascending order, because each run is compared with the one before it.
  for (const double cost : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(cost);
    const engine::ModelResult m = engine::compute({{"cap_dc_mw", 200.0},
                                                   {"cap_ac_mw", 200.0},
                                                   {"storage_ratio", 0.15},
                                                   {"storage_duration", 4.0},
                                                   {"replace_cost", cost}});
    const double by_hand = lcoe_by_hand(m);
    EXPECT_NEAR(m.metrics.lcoe, by_hand, 1e-12);
    if (cost > 0.0) {
      EXPECT_GT(m.metrics.lcoe, previous + 1e-4);
    }
    previous = m.metrics.lcoe;

    double pv_repl = 0.0;
    for (int j = 0; j < m.a; ++j)
      pv_repl -= m.repl_cf[static_cast<std::size_t>(m.t + j)] / std::pow(1.0 + m.p.discount_rate, j);
    const Json rows = build_lcoe(m)["rows"];
    EXPECT_EQ(rows[2]["cells"][0]["label"], "电池更换现值");
    EXPECT_EQ(rows[2]["cells"][1]["t"], fmt_num(pv_repl, 1));
    // Both sides are zero together or not at all, which also proves that a replacement falls
    // within the operating years whenever it has a price.
    EXPECT_EQ(cost == 0.0, pv_repl == 0.0);
    EXPECT_EQ(rows[9]["cells"][1]["t"], fmt_num(m.metrics.lcoe, 4));
    EXPECT_NE(note_text(rows[3]["cells"][3]).find("全额所得税率"), std::string::npos);
  }
}

TEST(Lcoe, NoEnergySoldGivesADash) {
  engine::ModelResult m = engine::compute(Json::object());
  // Only the generation series is cleared, after the model has run, so m.metrics.lcoe keeps its
  // earlier finite value. The dash expected in the last row therefore has to follow from the
  // parts, not from that stored metric.
  std::fill(m.gen.begin(), m.gen.end(), 0.0);
  const engine::LcoeParts parts = engine::lcoe_parts(m, m.p.discount_rate);
  // Dividing a positive cost by zero energy would give infinity; the contract here is
  // not-a-number, which the table shows as a dash.
  EXPECT_TRUE(std::isnan(parts.lcoe));
  EXPECT_TRUE(std::isnan(parts.lcoe_levy));
  EXPECT_EQ(build_lcoe(m)["rows"][7]["cells"][1]["t"], "—");
  EXPECT_EQ(build_lcoe(m)["rows"][9]["cells"][1]["t"], "—");
}

}  // namespace
}  // namespace trevna::schema
