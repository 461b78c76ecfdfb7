/*
 * Describes the derived-parameter rows and computes their display texts. The constant tables hold
 * labels, units and hints by form group, and write_derived_fields streams them as the schema.
 * build_derived reads the model result's effective parameters and returns one formatted text per
 * row. The two outputs meet only through the row key, so a row added to a table needs an entry of
 * the same key in build_derived, and the reverse. Nothing is kept between calls.
 */
#include "app/derived.h"

#include <cmath>
#include <string>

#include "engine/units.h"
#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/units.h"

namespace trevna::app {
namespace {

// clang-format off
constexpr DerivedField kCapacity[] = {
    {"d_stor_eq_hours", "储能等效小时数", "Storage Equivalent Hours", &schema::unit::kHoursPerYear, "", "= 储能配置比例 × 年充放天数 × 储能时长", "= storage ratio × cycling days × duration"},
    {"d_guar_hours_y1", "首年保障收购小时数", "Guaranteed Hours (Year 1)", &schema::unit::kHoursPerYear, "", "=（首年发电小时 − 市场化交易小时 − 储能等效小时 − 超发小时）×（1 − 线损率）", "= (first-year hours − market hours − storage equivalent hours − excess hours) × (1 − line loss)"},
    {"d_station_invest_ref1", "电站总投资（引用）", "Station Total Investment (ref.)", &schema::unit::kMoney, "", "随「电站 EPC 单价 / 管理费率」实时变化", "Updates live with station EPC price and fee rate"},
    {"d_storage_invest_ref1", "储能投资（含电池更换现值，引用）", "Storage Investment incl. Replacements at Present Value (ref.)", &schema::unit::kMoney, "", "随储能比例 / 时长 / EPC 单价变化", "Updates with storage ratio, duration and EPC price"},
    {"d_predev_ref1", "项目前期开发费（引用）", "Pre-development Cost (ref.)", &schema::unit::kMoney, "", "= 项目前期开发费单价 × {capacity} × 100（含技术开发费）", "= pre-development unit price × {capacity} × 100 (incl. technical development fee)"},
    {"d_total_invest_ref1", "项目总投资（引用）", "Total Investment (ref.)", &schema::unit::kMoney, "", "= 电站总投资 + 储能总投资 + 前期开发费 + 建设期利息 + 流动资金", "= station + storage + pre-development + IDC + working capital"},
};
// Ratio and duration use kNone because build_derived appends "%" and " h" to their values; a unit
// here would show twice. The three rows under storage_unit_price build on each other: EPC price,
// plus management fee, gives the initial investment, which excludes later cell replacements.
constexpr DerivedField kStorage[] = {
    {"d_storage_tariff_ref", "储能上网电价（引用「电价」组）", "Storage Feed-in Tariff (ref.)", &schema::unit::kPricePerKwh, "", "引用「电价」组同名参数；未填时等于保障收购电价", "Mirrors the parameter in Tariffs; equals the guaranteed tariff when left blank"},
    {"d_storage_epc", "储能 EPC 总价（初始投资）", "Storage EPC Price (initial investment)", &schema::unit::kMoney, "storage_unit_price", "= 交流容量 × 配置比例 × 储能时长 × 储能 EPC 单价（不含后续更换）", "= AC capacity × ratio × duration × storage EPC unit price (excl. replacements)"},
    {"d_storage_mgmt_fee", "储能业主管理费（EPC 之外另计）", "Storage Owner Mgmt Fee (on top of EPC)", &schema::unit::kMoney, "storage_unit_price", "= 储能 EPC 总价 × 储能建设管理费率", "= storage EPC × storage management fee rate"},
    {"d_storage_initial_invest", "储能初始总投资", "Storage Initial Total Investment", &schema::unit::kMoney, "storage_unit_price", "= 储能 EPC 总价 + 储能业主管理费", "= storage EPC + storage owner mgmt fee"},
    {"d_storage_invest", "储能投资（含电池更换现值）", "Storage Investment incl. Replacements at Present Value", &schema::unit::kMoney, "", "= 储能初始总投资 + 各次电芯更换投资按折现率（WACC）折现至建设期首年的现值；折现率随资本结构变化，此值随之变化", "= storage initial investment + the cell replacements discounted at the discount rate (WACC) to the first construction year; it moves with the gearing through the WACC"},
    {"d_storage_repl_total", "电芯更换投资合计（未折现）", "Cell Replacements, Undiscounted Total", &schema::unit::kMoney, "", "= 运营期内各次电芯更换投资之和，不折现", "= sum of the cell replacement outlays over the operating period, not discounted"},
    {"d_storage_ratio_ref", "配置比例（在「基本情形」设置）", "Storage Ratio (set in General)", &schema::unit::kNone, "", "在本组不可改；用于储能等效小时与租赁收入", "Set in General; drives storage equivalent hours and lease revenue"},
    {"d_storage_duration_ref", "配置时长（在「基本情形」设置）", "Storage Duration (set in General)", &schema::unit::kNone, "", "在本组不可改；用于储能 EPC 与租赁收入", "Set in General; drives storage EPC and lease revenue"},
    {"d_station_invest_ref2", "电站总投资（引用）", "Station Total Investment (ref.)", &schema::unit::kMoney, "", "随「储能」参数调整时一并观察总投资变化", "Watch station investment while tuning storage parameters"},
    {"d_total_invest_ref2", "项目总投资（引用）", "Total Investment (ref.)", &schema::unit::kMoney, "", "= 电站总投资 + 储能总投资 + 建设期利息 + 流动资金", "= station + storage + IDC + working capital"},
    {"d_storage_per_wh", "储能每瓦时投资", "Storage Cost per Wh", &schema::unit::kPricePerWh, "", "= 储能总投资 ÷（交流容量 × 配置比例 × 储能时长 × 10⁶）", "= storage total investment ÷ (AC capacity × ratio × duration × 10⁶ Wh)"},
};
// {capacity} in the hints is a placeholder that write_derived_fields sends on unchanged. The last
// row is declared per Wp although it comes from a per-kW parameter, so build_derived divides it
// before formatting.
constexpr DerivedField kStation[] = {
    {"d_epc_station", "电站 EPC 总价", "Station EPC Price", &schema::unit::kMoney, "epc_price_station", "= {capacity}(MW) × 电站 EPC 单价 × 100", "= {capacity} (MW) × station EPC unit price × 100"},
    {"d_station_mgmt_fee", "电站业主管理费（EPC 之外另计）", "Station Owner Mgmt Fee (on top of EPC)", &schema::unit::kMoney, "epc_price_station", "= 电站 EPC 总价 × 电站建设管理费率", "= station EPC × station management fee rate"},
    {"d_station_invest", "电站总投资", "Station Total Investment", &schema::unit::kMoney, "epc_price_station", "= 电站 EPC 总价 + 电站业主管理费", "= station EPC + station owner mgmt fee"},
    {"d_total_invest", "项目总投资", "Total Investment", &schema::unit::kMoney, "", "= 电站总投资 + 储能总投资 + 建设期利息 + 流动资金", "= station + storage + IDC + working capital"},
    {"d_capex_per_kw", "单位建设投资", "Unit Construction Cost", &schema::unit::kPricePerWp, "", "= 建设投资合计 ÷ {capacity}（派生，不可填）", "= construction investment ÷ {capacity} (derived)"},
};
constexpr DerivedField kTariff[] = {
    {"d_guar_tariff", "保障收购电价（实际上网电价）", "Guaranteed Tariff (actual grid price)", &schema::unit::kPricePerKwh, "benchmark_tariff", "=（基准电价 PPA − 过网费 − 辅助服务费）×（1 − 保障电价折让）+ 差价补贴单价（仅在差价补贴年限内叠加，之后回落为不含补贴的实际上网电价）", "= (PPA − grid fee − ancillary fee) × (1 − guarantee discount) + subsidy price (added only within the subsidy years; afterwards reverts to the unsubsidised grid price)"},
};

// The title becomes the object key in the schema, so it must be unique here and match the form
// group's title exactly. Order here is the order of output.
constexpr DerivedGroup kGroups[] = {
    {"装机与发电", kCapacity},
    {"储能", kStorage},
    {"电站投资", kStation},
    {"电价", kTariff},
};
// clang-format on

double finite_or_zero(double x) {
  // NaN and infinities become 0, so that one unusable input does not spread through the products
  // built from it.
  return std::isfinite(x) ? x : 0.0;
}

}  // namespace

const std::span<const DerivedGroup> DERIVED_FIELDS{kGroups};

// The writer is a stream: each key must directly precede its value, and every begin needs its
// matching end in the same nesting. The caller must have placed the writer where a value is
// expected, as the function writes one complete object.
void write_derived_fields(schema::JsonWriter& w) {
  w.begin_object();
  for (const auto& group : kGroups) {
    w.key(group.title);
    w.begin_array();
    for (const auto& r : group.rows) {
      w.begin_object();
      w.member("key", r.key);
      w.member("label", r.label);
      w.member("label_en", r.label_en);
      // The pointer is dereferenced without a test, so a row with no unit must point to kNone and
      // never be null.
      const schema::Unit unit = schema::unit_of(*r.unit);
      w.member("unit", schema::unit_text(unit));
      w.member("unit_en", schema::unit_text(unit, true));
      w.member("u", schema::unit_json(unit));
      // A row without a parent field sends null rather than an empty string, so "under" is present
      // in every row.
      w.key("under");
      if (r.under.empty())
        w.null();
      else
        w.text(r.under);
      w.member("hint", r.hint);
      w.member("hint_en", r.hint_en);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

// Replacements are stored as negative cash flows, so subtracting turns them into a positive
// outlay: −300 and −250 give 550. Years with zero add nothing, and an empty series gives 0.
double replacements_total(const engine::ModelResult& m) {
  double total = 0.0;
  for (const double x : m.repl_cf) total -= x;
  return total;
}

Json build_derived(const engine::ModelResult& m, const schema::Money& shown) {
  const engine::Params& p = m.p;
  // `shown` converts to the display currency before rounding: amounts to one decimal, unit prices
  // to four, because a tariff of a few tenths would lose its meaning at one. Hours go through
  // `plain` and are not converted.
  auto money = [&shown](double x) { return schema::fmt_num(shown.amount(x), 1); };
  auto price = [&shown](double x) { return schema::fmt_num(shown.price(x), 4); };
  auto plain = [](double x) { return schema::fmt_num(x, 1); };

  const double ratio = finite_or_zero(p.storage_ratio);
  const double duration = finite_or_zero(p.storage_duration);
  // A ratio of 0.2, 330 cycling days and 2 h of duration give 0.2 × 330 × 2 = 132 equivalent hours
  // a year.
  const double eq_hours = ratio * finite_or_zero(p.storage_days) * duration;
  // Storage size in MWh: 100 MW × 0.2 × 2 h = 40 MWh. It is 0 as soon as capacity, ratio or
  // duration is 0 or not finite.
  const double energy_mwh = finite_or_zero(p.cap_ac_mw) * ratio * duration;
  // Without storage the cost per Wh is shown as 0 instead of dividing by zero. Otherwise 万元 is
  // brought to 元 and MWh to Wh: 4,000 万元 over 40 MWh is 4 × 10⁷ 元 ÷ 4 × 10⁷ Wh = 1 元/Wh.
  const double per_wh =
      energy_mwh == 0.0 ? 0.0 : p.storage_invest * engine::kWan / (energy_mwh * engine::kWPerMw);
  // Hours that go elsewhere are deducted before the line loss, so the loss applies to the
  // remainder only: (1500 − 132 − 300 − 20) × (1 − 0.02) = 1027.04.
  const double guar_hours =
      (p.op_hours_y1 - eq_hours - p.market_trade_hours - p.overgen_hours) * (1.0 - p.line_loss);
  // Computed once because two rows need it: its own, and the storage tariff when that has no value
  // of its own.
  const double guar_tariff = engine::guaranteed_tariff(p, true);

  // Keys ending in _ref1 and _ref2 repeat a figure in another form group; each must read the same
  // parameter as the main row, or the panel would contradict itself. The storage tariff counts as
  // given only above zero, so 0 shows the guaranteed tariff, as its hint says. The ratio is a
  // fraction and is shown as a whole percentage, 0.15 as 15%. Ratio and duration carry their unit
  // in the text and bypass the currency conversion. The undiscounted replacement total is separate
  // from d_storage_invest, which holds them at present value.
  return {{"d_guar_tariff", price(guar_tariff)},
          {"d_station_invest_ref1", money(p.station_invest)},
          {"d_storage_invest_ref1", money(p.storage_invest)},
          {"d_predev_ref1", money(p.predev)},
          {"d_station_invest_ref2", money(p.station_invest)},
          {"d_total_invest_ref1", money(p.total_investment)},
          {"d_total_invest_ref2", money(p.total_investment)},
          {"d_storage_tariff_ref", price(p.storage_elec_price > 0.0 ? p.storage_elec_price : guar_tariff)},
          {"d_storage_per_wh", price(per_wh)},
          {"d_stor_eq_hours", plain(eq_hours)},
          {"d_guar_hours_y1", plain(guar_hours)},
          {"d_storage_ratio_ref", schema::fmt_num(ratio * engine::kPercent, 0) + "%"},
          {"d_storage_duration_ref", schema::fmt_num(duration, 1) + " h"},
          {"d_epc_station", money(p.epce_station)},
          {"d_station_mgmt_fee", money(p.station_mgmt_fee)},
          {"d_station_invest", money(p.station_invest)},
          {"d_storage_epc", money(p.storage_epc)},
          {"d_storage_mgmt_fee", money(p.storage_mgmt_fee)},
          {"d_storage_initial_invest", money(p.storage_initial_invest)},
          {"d_storage_invest", money(p.storage_invest)},
          {"d_storage_repl_total", money(replacements_total(m))},
          {"d_total_invest", money(p.total_investment)},
          {"d_capex_per_kw", price(p.capex_per_kw / engine::kWPerKw)}};
}

}  // namespace trevna::app
