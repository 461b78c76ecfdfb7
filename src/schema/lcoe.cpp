/*
 * Lays out the cost per kWh as a table whose rows retrace the calculation: the cost parts, their
 * sum, the energy, the quotient, then the levy and the quotient with it. The engine supplies the
 * finished parts; here they are scaled, formatted and labelled.
 */
#include "schema/lcoe.h"

#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/structured.h"

namespace trevna::schema {

Json build_lcoe(const engine::ModelResult& m, double money_scale, const std::string& money_unit,
                double price_scale) {
  const double rate = m.p.discount_rate;
  const engine::LcoeParts parts = engine::lcoe_parts(m, rate);
  // Scaling comes before rounding: 12345.67 at a scale of 0.1 gives "1,234.6". A non-finite part
  // shows as the dash.
  const auto money = [&](double v) { return fmt_num(v * money_scale, 1); };
  // The ÷ 1e4 in the notes is a change of units: one 万元 per 亿kWh is 1e4 yuan over 1e8 kWh, so
  // 3,000 of them are 0.3 元/kWh.
  Json rows = Json::array({
      def_row("总投资", money(m.p.total_investment), money_unit, "建设投资 + 建设期利息 + 流动资金"),
      def_row("运营成本现值", money(parts.pv_fixed), money_unit, "经营成本 + 销售税及附加，折现"),
      def_row("折旧抵税现值", money(parts.pv_shield), money_unit, "折旧与摊销 × 所得税率，折现（减项）"),
      def_row("残值现值", money(parts.pv_salv), money_unit, "期末固定资产余值折现（减项）"),
      def_row("分子合计", money(parts.numerator), money_unit, "总投资 + 运营成本现值 − 抵税 − 残值", "total"),
      def_row("发电量现值", fmt_num(parts.pv_gen, 4), "亿kWh", "运营期发电量逐年折现"),
      def_row("LCOE（不含地方提留）", fmt_num(parts.lcoe * price_scale, 4), "元/kWh",
              "分子合计 ÷ 发电量现值 ÷ 1e4", "total"),
      // The headline card counts the local levy among the outlays: its figure is the last row.
      def_row("地方提留现值", money(parts.pv_levy), money_unit, "地方提留逐年折现"),
      def_row("LCOE（含地方提留）", fmt_num(parts.lcoe_levy * price_scale, 4), "元/kWh",
              "（分子合计 + 地方提留现值）÷ 发电量现值 ÷ 1e4，即指标卡的 LCOE", "total"),
  });
  // Full-width bar between ideographic spaces.
  std::string footer = "折现率 WACC = " + fmt_num(rate * 100.0, 4) +
                       "%\u3000\uFF5C\u3000折现基准 = 运营第一年\u3000\uFF5C\u3000运营期 " +
                       std::to_string(m.a) + " 年";
  return {{"type", "def"},
          {"title", "LCOE 计算表"},
          {"title_en", "LCOE Calculation"},
          {"cols", Json::array({"项目", "数值", "单位", "说明"})},
          {"cols_en", en_list({"项目", "数值", "单位", "说明"})},
          {"rows", std::move(rows)},
          {"footer", std::move(footer)}};
}

}  // namespace trevna::schema
