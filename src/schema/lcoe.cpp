/*
 * Lays the engine's LCOE parts out as a JSON table for display. build_lcoe asks engine::lcoe_parts
 * for the parts at the run's own discount rate, turns each figure into text and hands it to row,
 * which packs the cells in a fixed order. Amounts and prices pass through the caller's Money,
 * while the energy row keeps its fixed unit. lcoe_divisor ties the two together: the notes quote
 * it so that a reader can recompute the shown price from the shown amounts and energy.
 */
#include "schema/lcoe.h"

#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/messages.h"

namespace trevna::schema {
namespace {

// The energy figures are in 亿kWh.
constexpr int kEnergyExponent = 8;

// The Chinese text is both what is shown and the key given to en(), so rewording a label in
// build_lcoe also changes the entry that is looked up for its English.
Json label(std::string_view zh) {
  return label_arg(zh, en(zh));
}

// Every row has four cells in the order of the table's "cols": label, figure with unit, unit
// alone, note. The unit is given twice because the figure cell carries it as well as the unit
// column. The note is passed as finished Json, since it may be a label pair or a {"msg": ...}
// reference.
Json row(std::string_view item, std::string value, const Unit& unit, Json note, std::string_view cls = {}) {
  // Json::array is spelled out because a braced list of pairs that start with a string becomes an
  // object; the inner braces rely on just that to make {t, u} and {u}.
  Json out = {{"cells", Json::array({label(item),
                                     {{"t", std::move(value)}, {"u", unit_json(unit)}},
                                     {{"u", unit_json(unit)}},
                                     std::move(note)})}};
  // A plain row has no "cls" member at all, rather than an empty one.
  if (!cls.empty()) out["cls"] = std::string(cls);
  return out;
}

}  // namespace

// Starts from the exponent of 亿 and takes one off for each trailing zero of the scale, so the
// scale is taken to be a power of ten. A scale of 1 gives "1e8"; a scale of 100000000 uses up all
// eight and gives "1".
std::string lcoe_divisor(long long scale) {
  int exponent = kEnergyExponent;
  // For 10000 the loop runs at 10000, 1000, 100 and 10, which lowers the exponent from 8 to 4. The
  // test s >= 10 also ends it for a scale of 0, where s % 10 == 0 would hold forever.
  for (long long s = scale; s >= 10 && s % 10 == 0; s /= 10) --exponent;
  // An exponent of 0 is written as "1" because "1e0" would read oddly in the note's formula.
  return exponent == 0 ? std::string("1") : "1e" + std::to_string(exponent);
}

// Adds up nothing itself: the totals, like the single parts, are the engine's, so a change to what
// the numerator holds has to be made there and then in the note texts here. The default Money of
// the header applies when the caller names none.
Json build_lcoe(const engine::ModelResult& m, const Money& money) {
  // The same rate goes to the engine and into the footer, so the footer states the rate the parts
  // were really discounted at.
  const double rate = m.p.discount_rate;
  const engine::LcoeParts parts = engine::lcoe_parts(m, rate);
  const Unit amount = money.unit(unit::kMoney);
  const Unit price = money.unit(unit::kPricePerKwh);
  // Both lambdas convert first and round afterwards, amounts to one decimal and prices to four.
  // The price needs the extra places because it is a small figure per kWh.
  const auto shown = [&](double wan) { return fmt_num(money.of(unit::kMoney, wan), 1); };
  const auto lcoe = [&](double per_kwh) { return fmt_num(money.of(unit::kPricePerKwh, per_kwh), 4); };
  // Depends on the scale the amounts are shown in. With amounts in 万 the text is "1e4": a
  // numerator of 30000 over 10 亿kWh is 3000, and dividing by 1e4 gives 0.3 per kWh, the same as
  // 3e8 over 1e9 kWh. Both LCOE notes take it as their {divisor} slot.
  const Json divisor = {{"divisor", lcoe_divisor(money.scale)}};
  // The order of the rows carries the argument. The parts come before their total, then the energy
  // and the LCOE without the levy; the levy follows because the numerator's note does not count
  // it, and the last note adds it on top.
  Json rows = Json::array({
      row("总投资", shown(m.p.total_investment), amount, label("建设投资 + 建设期利息 + 流动资金")),
      row("运营成本现值", shown(parts.pv_fixed), amount, label("经营成本 + 销售税及附加，折现")),
      row("电池更换现值", shown(parts.pv_repl), amount, label("储能电芯更换投资逐年折现")),
      // The shield is taken at the full income-tax rate in every operating
      // year, loss years and the tax holiday included: a plant-level cost
      // that does not depend on the financing.
      row("折旧抵税现值", shown(parts.pv_shield), amount,
          label("折旧与摊销 × 所得税率，折现（减项）；各年均按全额所得税率计，不论当年有无应纳税所得或减免")),
      row("残值现值", shown(parts.pv_salv), amount, label("期末固定资产余值折现（减项）")),
      row("分子合计", shown(parts.numerator), amount,
          label("总投资 + 运营成本现值 + 电池更换现值 − 抵税 − 残值"), "total"),
      row("发电量现值", fmt_num(parts.pv_gen, 4), unit_of(unit::kHundredMillionKwh),
          label("运营期发电量逐年折现")),
      row("LCOE（不含地方提留）", lcoe(parts.lcoe), price, {{"msg", message_ref(msg::kLcoeNote, divisor)}},
          "total"),
      // The headline card counts the local levy among the outlays: its figure is the last row.
      row("地方提留现值", shown(parts.pv_levy), amount, label("地方提留逐年折现")),
      row("LCOE（含地方提留）", lcoe(parts.lcoe_levy), price,
          {{"msg", message_ref(msg::kLcoeNoteLevy, divisor)}}, "total"),
  });
  // "cols" and "cols_en" are built from two copies of the same Chinese list, which must be changed
  // together or the headings of the two languages drift apart. The rate is a fraction and is
  // multiplied by 100 for the footer, so 0.065 is shown as 6.5 percent.
  return {
      {"type", "def"},
      {"title", "LCOE 计算表"},
      {"title_en", "LCOE Calculation"},
      {"cols", Json::array({"项目", "数值", "单位", "说明"})},
      {"cols_en", en_list({"项目", "数值", "单位", "说明"})},
      {"rows", std::move(rows)},
      {"footer", message_ref(msg::kLcoeFooter, {{"rate", fmt_num(rate * 100.0, 4) + "%"}, {"years", m.a}})}};
}

}  // namespace trevna::schema
