/*
 * Holds the form's fields as compile-time tables, one per group, and answers lookups by key. The
 * per-group arrays feed kGroups, and everything else is derived from it: the flat key list, the
 * compile-time count check and the index behind find_field. A new field is therefore written once,
 * in its group's array, with kKnownKeyCount in the header raised to match. The tables are
 * constants; the one object built at run time is the index, created on the first lookup and only
 * read afterwards.
 */
#include "schema/fields.h"

#include <algorithm>
#include <unordered_map>

#include "base/static_index.h"

namespace trevna::schema {
namespace {

// clang-format off
// 基本情形 (18)
constexpr Field kGroup1[] = {
    {"scenario", "情景预设", FieldKind::Choice, &unit::kNone},
    {"project_name", "项目名称（中文）", FieldKind::Text, &unit::kNone},
    {"project_name_en", "项目名称（英文）", FieldKind::Text, &unit::kNone},
    {"ui_lang", "界面语言（主）", FieldKind::Choice, &unit::kNone},
    {"ui_lang2", "界面语言（副/对照）", FieldKind::Choice, &unit::kNone},
    {"model_ccy", "模型货币", FieldKind::Choice, &unit::kNone},
    {"amount_scale", "金额单位", FieldKind::Choice, &unit::kNone},
    {"display_ccy", "计价货币", FieldKind::Choice, &unit::kNone},
    {"fx_user_rate", "我的汇率", FieldKind::Float, &unit::kNone},
    {"storage_ratio", "储能配置比例", FieldKind::Pct, &unit::kPercent},
    {"storage_duration", "储能配置时长", FieldKind::Float, &unit::kHours},
    {"gen_type", "发电类型", FieldKind::Choice, &unit::kNone},
    {"plant_type", "电站类型", FieldKind::Choice, &unit::kNone},
    {"battery_type", "电池类型", FieldKind::Choice, &unit::kNone},
    {"start_year", "投产年", FieldKind::Int, &unit::kCalendarYear},
    {"construct_period", "建设期", FieldKind::Int, &unit::kYears},
    {"oper_period", "运营期", FieldKind::Int, &unit::kYears},
    {"sea_area_fee", "海域使用金", FieldKind::Float, &unit::kMoneyPerYear},
};
// 装机与发电 (9)
constexpr Field kGroup2[] = {
    {"cap_ac_mw", "交流装机（AC）", FieldKind::Float, &unit::kMegawatt},
    {"cap_dc_mw", "直流装机（DC）", FieldKind::Float, &unit::kMegawatt},
    {"actual_gen_hours", "首年发电小时数", FieldKind::Float, &unit::kHoursPerYear},
    {"line_loss", "线损率", FieldKind::Pct, &unit::kPercent},
    {"market_trade_hours", "市场化交易小时数", FieldKind::Float, &unit::kHoursPerYear},
    {"overgen_hours", "超发小时数", FieldKind::Float, &unit::kHoursPerYear},
    {"first_year_haircut", "首年折减", FieldKind::Pct, &unit::kPercent},
    {"annual_degradation", "组件年衰减", FieldKind::Pct, &unit::kPercentPerYear},
    {"wc_per_kw", "流动资金", FieldKind::Float, &unit::kPricePerKwpDc},
};
// 电价 (10)
constexpr Field kGroup3[] = {
    {"benchmark_tariff", "基准电价（PPA）", FieldKind::Float, &unit::kPricePerKwh},
    {"market_price", "市场化交易电价", FieldKind::Float, &unit::kPricePerKwh},
    {"overgen_price", "超发电价", FieldKind::Float, &unit::kPricePerKwh},
    {"storage_elec_price", "储能上网电价", FieldKind::Float, &unit::kPricePerKwh},
    {"grid_fee", "过网费", FieldKind::Float, &unit::kPricePerKwh},
    {"ancillary_fee", "辅助服务费", FieldKind::Float, &unit::kPricePerKwh},
    {"guarantee_discount", "保障电价折让", FieldKind::Pct, &unit::kPercent},
    {"subsidy_price", "差价补贴单价", FieldKind::Float, &unit::kPricePerKwh},
    {"subsidy_years", "差价补贴年限", FieldKind::Int, &unit::kYears},
    {"tariff_incl_tax", "电价是否含税", FieldKind::Choice, &unit::kNone},
};
// 储能 (7)
constexpr Field kGroup4[] = {
    {"storage_days", "年充放天数", FieldKind::Float, &unit::kDaysPerYear},
    {"storage_usable_hours", "电芯可用小时", FieldKind::Float, &unit::kHours},
    {"storage_lease_price", "租赁价格", FieldKind::Float, &unit::kPricePerKwh},
    {"storage_unit_price", "储能 EPC 单价", FieldKind::Float, &unit::kPricePerWh},
    {"owner_mgmt_rate_stor", "储能建设管理费率", FieldKind::Pct, &unit::kPercent},
    {"replace_cost", "电芯更换单价", FieldKind::Float, &unit::kPricePerWh},
    {"storage_rev_on", "储能上网收入", FieldKind::Choice, &unit::kNone},
};
// 储能运维 (15)
constexpr Field kGroup5[] = {
    {"storage_staff_per_100mwh", "储能运维人员", FieldKind::Float, &unit::kStaffPer100Mwh},
    {"storage_outsource_per_100mw", "储能外委人员", FieldKind::Float, &unit::kStaffPer100Mw},
    {"storage_self_mat_in", "储能自维材料费(质保内)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_self_mat_out", "储能自维材料费(质保外)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_self_rep_in", "储能自维维修费(质保内)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_self_rep_out", "储能自维维修费(质保外)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_out_mat_in", "储能外委材料费(质保内)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_out_mat_out", "储能外委材料费(质保外)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_out_rep_in", "储能外委维修费(质保内)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_out_rep_out", "储能外委维修费(质保外)", FieldKind::Float, &unit::kPricePerMwhYear},
    {"storage_self_other_in", "储能自维其他费(质保内)", FieldKind::Float, &unit::kPricePerKwpYear},
    {"storage_self_other_out", "储能自维其他费(质保外)", FieldKind::Float, &unit::kPricePerKwpYear},
    {"storage_out_other_in", "储能外委其他费(质保内)", FieldKind::Float, &unit::kPricePerKwpYear},
    {"storage_out_other_out", "储能外委其他费(质保外)", FieldKind::Float, &unit::kPricePerKwpYear},
    {"storage_opex", "储能其他运维费", FieldKind::Float, &unit::kMoneyPerYear},
};
// 电站投资 (3)
constexpr Field kGroup6[] = {
    {"epc_price_station", "电站 EPC 单价", FieldKind::Float, &unit::kPricePerWpDc},
    {"owner_mgmt_rate_stn", "电站建设管理费率", FieldKind::Pct, &unit::kPercent},
    {"predev_price_per_w", "项目前期开发费", FieldKind::Float, &unit::kPricePerWp},
};
// 折旧 (3)
constexpr Field kGroup7[] = {
    {"dep_life", "折旧年限", FieldKind::Int, &unit::kYears},
    {"salvage_rate", "残值率", FieldKind::Pct, &unit::kPercent},
    {"decomm_ratio", "退役拆除费率", FieldKind::Pct, &unit::kPercentFinal},
};
// 电站运维 (44)
constexpr Field kGroup8[] = {
    {"om_mode", "运维方式", FieldKind::Choice, &unit::kNone},
    {"cost_method", "成本方法", FieldKind::Choice, &unit::kNone},
    {"om_cost_mode", "运维成本口径", FieldKind::Choice, &unit::kNone},
    {"om_cost_pct", "投资额比例法费率", FieldKind::Pct, &unit::kPercentPerYear},
    {"warranty_years", "质保年限", FieldKind::Int, &unit::kYears},
    {"staff_per_50mw", "自有人员配置", FieldKind::Float, &unit::kStaffPer50Mw},
    {"outsource_per_50mw", "外委人员配置", FieldKind::Float, &unit::kStaffPer50Mw},
    {"avg_salary", "人均年薪", FieldKind::Float, &unit::kMoneyPerPersonYear},
    {"benefits_ratio", "福利比例", FieldKind::Pct, &unit::kPercent},
    {"land_area", "项目占地", FieldKind::Float, &unit::kHectare},
    {"land_rent_usd", "土地租金标准", FieldKind::Float, &unit::kPricePerHaYear, "USD"},
    {"exchange_rate", "汇率", FieldKind::Float, &unit::kPricePerUsd},
    {"other_cost_rate", "其他费用", FieldKind::Float, &unit::kPricePerKwp},
    {"land_comp_annual", "土地补偿", FieldKind::Float, &unit::kMoneyPerYear},
    {"land_compensation", "征地补偿标准", FieldKind::Float, &unit::kPricePerHaYear, "USD"},
    {"land_tax", "土地使用税", FieldKind::Float, &unit::kMoneyPerYear},
    {"land_tax_base", "土地税计税基础", FieldKind::Float, &unit::kPricePerM2},
    {"land_tax_rate", "土地税率", FieldKind::Pct, &unit::kPercent},
    {"property_tax_rate", "房产税率", FieldKind::Pct, &unit::kPercent},
    {"cpi", "成本年涨幅", FieldKind::Pct, &unit::kPercentPerYear},
    {"om_self_mat_in", "自维材料费(质保内)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_self_mat_out", "自维材料费(质保外)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_self_rep_in", "自维维修费(质保内)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_self_rep_out", "自维维修费(质保外)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_out_mat_in", "外委材料费(质保内)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_out_mat_out", "外委材料费(质保外)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_out_rep_in", "外委维修费(质保内)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_out_rep_out", "外委维修费(质保外)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_self_other_in", "自维其他费(质保内)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_self_other_out", "自维其他费(质保外)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_out_other_in", "外委其他费(质保内)", FieldKind::Float, &unit::kPricePerKwp},
    {"om_out_other_out", "外委其他费(质保外)", FieldKind::Float, &unit::kPricePerKwp},
    {"self_rep_rate_in", "自维维修费率(质保内)", FieldKind::Pct, &unit::kPercent},
    {"self_rep_rate_out", "自维维修费率(质保外)", FieldKind::Pct, &unit::kPercent},
    {"out_rep_rate_in", "外委维修费率(质保内)", FieldKind::Pct, &unit::kPercent},
    {"out_rep_rate_out", "外委维修费率(质保外)", FieldKind::Pct, &unit::kPercent},
    {"om_out_annual", "外委固定年费", FieldKind::Float, &unit::kMoneyPerYear},
    {"insurance_method", "保险费方式", FieldKind::Choice, &unit::kNone},
    {"insurance_rate", "保险费率(首档)", FieldKind::Pct, &unit::kPercent},
    {"ins_rate2", "保险费率(第2档)", FieldKind::Pct, &unit::kPercent},
    {"ins_rate3", "保险费率(第3档)", FieldKind::Pct, &unit::kPercent},
    {"ins_rate4", "保险费率(第4档)", FieldKind::Pct, &unit::kPercent},
    {"ins_rate5", "保险费率(第5档)", FieldKind::Pct, &unit::kPercent},
    {"insurance_fixed_rate", "保险固定费率", FieldKind::Pct, &unit::kPercent},
};
// 融资 (9)
constexpr Field kGroup9[] = {
    {"debt_ratio", "债务占比", FieldKind::Pct, &unit::kPercent},
    {"debt_rate", "债务利率", FieldKind::Pct, &unit::kPercent},
    {"debt_tenor", "借款期限", FieldKind::Int, &unit::kYears},
    {"repay_method", "还本方式", FieldKind::Choice, &unit::kNone},
    {"sculpt_dscr", "雕塑目标 DSCR", FieldKind::Float, &unit::kTimes},
    {"dsra_months", "DSRA 月数", FieldKind::Float, &unit::kMonths},
    {"wc_loan_rate", "流贷利率", FieldKind::Pct, &unit::kPercent},
    {"wc_loan_ratio", "流贷占比", FieldKind::Pct, &unit::kPercent},
    {"debt_base_mode", "债务基数口径", FieldKind::Choice, &unit::kNone},
};
// 税务 (15)
constexpr Field kGroup10[] = {
    {"tax_rate", "所得税率", FieldKind::Pct, &unit::kPercent},
    {"tax_holiday_mode", "免税方式", FieldKind::Choice, &unit::kNone},
    {"tax_preference_years", "优惠税率年限", FieldKind::Int, &unit::kYears},
    {"withholding_rate", "预扣税率", FieldKind::Pct, &unit::kPercent},
    {"reserve_rate", "盈余公积比例", FieldKind::Pct, &unit::kPercent},
    {"vat_rate", "增值税率", FieldKind::Pct, &unit::kPercent},
    {"vat_exempt_years", "增值税免税年限", FieldKind::Int, &unit::kYears},
    {"sales_tax_rate", "销售税率", FieldKind::Pct, &unit::kPercent},
    {"local_levy_mode", "其他特别费用方式", FieldKind::Choice, &unit::kNone},
    {"local_levy_rate", "其他特别费用比例", FieldKind::Pct, &unit::kPercentOfRevenue},
    {"local_levy_amount", "其他特别费用金额", FieldKind::Float, &unit::kMoneyPerYear},
    {"sales_tax_exempt_years", "销售税免税年限", FieldKind::Int, &unit::kYears},
    {"city_constr_tax", "城建税率", FieldKind::Pct, &unit::kPercent},
    {"edu_surcharge", "教育附加率", FieldKind::Pct, &unit::kPercent},
    {"vat_refund", "增值税返还", FieldKind::Choice, &unit::kNone},
};
// 折现与风险 (WACC) (6)
constexpr Field kGroup11[] = {
    {"wacc_country", "项目所在国", FieldKind::Choice, &unit::kNone},
    {"wacc_sector", "所属行业（取 βu）", FieldKind::Choice, &unit::kNone},
    {"wacc_ccy", "WACC 采用币种", FieldKind::Choice, &unit::kNone},
    {"rd_method", "Rd 确定方式", FieldKind::Choice, &unit::kNone},
    {"wacc_rd", "投资人指定 Rd", FieldKind::Pct, &unit::kPercent},
    {"wacc_dscr", "信用利差用 DSCR（测算）", FieldKind::Float, &unit::kTimes},
};

// The order here is the form order, and it also fixes the positions in KNOWN_KEYS and which field
// find_field meets first. Each span takes its length from its array, so a field added to a group
// needs no edit here, but a new group array stays unseen by the key list, the count and the index
// until it gets a line. A field with a fifth value, such as land_rent_usd with "USD", keeps that
// currency in Field::unit_in whatever the model currency is; the fields without one follow the
// model.
constexpr Group kGroups[] = {
    {"基本情形", kGroup1},
    {"装机与发电", kGroup2},
    {"电价", kGroup3},
    {"储能", kGroup4},
    {"储能运维", kGroup5},
    {"电站投资", kGroup6},
    {"折旧", kGroup7},
    {"电站运维", kGroup8},
    {"融资", kGroup9},
    {"税务", kGroup10},
    {"折现与风险 (WACC)", kGroup11},
};
// clang-format on

constexpr auto kKnownKeys = [] {
  // The size comes from the header and not from the tables, so the two can disagree. Too many
  // fields would make the loop write past the end, which is not allowed in a constant expression
  // and stops the build; too few would leave empty keys at the tail, which the static_assert below
  // catches.
  std::array<std::string_view, kKnownKeyCount> keys{};
  std::size_t i = 0;
  // Flattens group by group, with i running on across groups. The first group fills positions 0 to
  // 17, so cap_ac_mw, the first field of the second group, lands at 18, and the last key,
  // wacc_dscr, at 138.
  for (const auto& g : kGroups)
    for (const auto& f : g.fields) keys[i++] = f.key;
  return keys;
}();

// Counts from the tables themselves, independently of kKnownKeyCount, so that the check below
// compares two separate sources.
constexpr std::size_t field_count() {
  std::size_t n = 0;
  // Adds up the span lengths: 18 + 9 + 10 + 7 + 15 + 3 + 3 + 44 + 9 + 15 + 6 = 139.
  for (const auto& g : kGroups) n += g.fields.size();
  return n;
}
// Ties the tables to the constant in the header, which other code can use as an array size. Adding
// or removing a field without changing kKnownKeyCount fails here at compile time. Only the totals
// are compared: a key renamed, or one field swapped for another, passes, and so does a key entered
// twice if the constant is raised with it, so keep the keys unique by hand.
static_assert(field_count() == kKnownKeyCount);

}  // namespace

// The earlier extern declaration in the header gives this const object external linkage; without
// it, a const at namespace scope would be private to this source file. The span only views
// kGroups, which lives as long as the program, so callers may keep the span or pointers into it.
const std::span<const Group> GROUPS{kGroups};
// A view of the array computed above, in the same order as walking GROUPS and the fields of each
// group.
const std::span<const std::string_view> KNOWN_KEYS{kKnownKeys};

// The returned views point at string literals and stay valid for the whole run. These words are
// the text form of the enum, so changing one changes what callers see or compare against.
std::string_view kind_name(FieldKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when a FieldKind is added.
  switch (kind) {
    case FieldKind::Choice:
      return "choice";
    case FieldKind::Text:
      return "text";
    case FieldKind::Int:
      return "int";
    case FieldKind::Float:
      return "float";
    case FieldKind::Pct:
      return "pct";
  }
  // Reached only by a value outside the listed enumerators, for example one made by a cast; it is
  // then named like a plain decimal number.
  return "float";
}

// Looks the key up in an index instead of walking the groups each time. The match is on the key,
// not on the Chinese label. An unknown key is an ordinary result and gives nullptr, so callers
// must test the pointer before using it.
const Field* find_field(std::string_view key) {
  // A function-local static is initialised once, on the first call, and the language makes other
  // threads arriving meanwhile wait until it is complete. As kGroups is a compile-time constant,
  // the index can be built even when the first call comes during the start-up of another source
  // file.
  static const base::StaticIndex<Field> index = [] {
    base::StaticIndex<Field> fields;
    // Walks in form order because the first entry for a key wins; turning the loops round would
    // change which field a repeated key finds.
    for (const auto& g : kGroups)
      for (const auto& f : g.fields) fields.add(f.key, f);  // keeps the first
    return fields;
  }();
  return index.find(key);
}

// Shares the index with find_field, so the two cannot disagree: true here means that find_field
// returns a field for the same key. The first call to either one pays for building the index.
bool is_known_key(std::string_view key) {
  return find_field(key) != nullptr;
}

// Compares against the short list in the header and does not consult the tables, so a key added
// there is not checked against kGroups. Being in the WACC group is not enough: wacc_country gives
// true, while wacc_rd, a percentage in the same group, gives false.
bool is_wacc_select_key(std::string_view key) {
  // A linear scan is enough for four keys; reaching end() means that none of them matched exactly.
  return std::find(WACC_SELECT_KEYS.begin(), WACC_SELECT_KEYS.end(), key) != WACC_SELECT_KEYS.end();
}

}  // namespace trevna::schema
