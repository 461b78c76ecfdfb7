#include "schema/fields.h"

#include <algorithm>
#include <unordered_map>

#include "base/static_index.h"

namespace trevna::schema {
namespace {

// clang-format off
// 基本情形 (16)
constexpr Field kGroup1[] = {
    {"scenario", "情景预设", FieldKind::Choice, ""},
    {"project_name", "项目名称（中文）", FieldKind::Text, ""},
    {"project_name_en", "项目名称（英文）", FieldKind::Text, ""},
    {"ui_lang", "界面语言（主）", FieldKind::Choice, ""},
    {"ui_lang2", "界面语言（副/对照）", FieldKind::Choice, ""},
    {"display_ccy", "计价货币", FieldKind::Choice, ""},
    {"fx_user_rate", "我的汇率", FieldKind::Float, ""},
    {"storage_ratio", "储能配置比例", FieldKind::Pct, "%"},
    {"storage_duration", "储能配置时长", FieldKind::Float, "h"},
    {"gen_type", "发电类型", FieldKind::Choice, ""},
    {"plant_type", "电站类型", FieldKind::Choice, ""},
    {"battery_type", "电池类型", FieldKind::Choice, ""},
    {"start_year", "投产年", FieldKind::Int, "年"},
    {"construct_period", "建设期", FieldKind::Int, "年"},
    {"oper_period", "运营期", FieldKind::Int, "年"},
    {"sea_area_fee", "海域使用金", FieldKind::Float, "万元/年"},
};
// 装机与发电 (9)
constexpr Field kGroup2[] = {
    {"cap_ac_mw", "交流装机（AC）", FieldKind::Float, "MW"},
    {"cap_dc_mw", "直流装机（DC）", FieldKind::Float, "MW"},
    {"actual_gen_hours", "首年发电小时数", FieldKind::Float, "h/年"},
    {"line_loss", "线损率", FieldKind::Pct, "%"},
    {"market_trade_hours", "市场化交易小时数", FieldKind::Float, "h/年"},
    {"overgen_hours", "超发小时数", FieldKind::Float, "h/年"},
    {"first_year_haircut", "首年折减", FieldKind::Pct, "%"},
    {"annual_degradation", "组件年衰减", FieldKind::Pct, "%/年"},
    {"wc_per_kw", "流动资金", FieldKind::Float, "元/kWp(DC)"},
};
// 电价 (10)
constexpr Field kGroup3[] = {
    {"benchmark_tariff", "基准电价（PPA）", FieldKind::Float, "元/kWh"},
    {"market_price", "市场化交易电价", FieldKind::Float, "元/kWh"},
    {"overgen_price", "超发电价", FieldKind::Float, "元/kWh"},
    {"storage_elec_price", "储能上网电价", FieldKind::Float, "元/kWh"},
    {"grid_fee", "过网费", FieldKind::Float, "元/kWh"},
    {"ancillary_fee", "辅助服务费", FieldKind::Float, "元/kWh"},
    {"guarantee_discount", "保障电价折让", FieldKind::Pct, "%"},
    {"subsidy_price", "差价补贴单价", FieldKind::Float, "元/kWh"},
    {"subsidy_years", "差价补贴年限", FieldKind::Int, "年"},
    {"tariff_incl_tax", "电价是否含税", FieldKind::Choice, ""},
};
// 储能 (7)
constexpr Field kGroup4[] = {
    {"storage_days", "年充放天数", FieldKind::Float, "天/年"},
    {"storage_usable_hours", "电芯可用小时", FieldKind::Float, "h"},
    {"storage_lease_price", "租赁价格", FieldKind::Float, "元/kWh"},
    {"storage_unit_price", "储能 EPC 单价", FieldKind::Float, "元/Wh"},
    {"owner_mgmt_rate_stor", "储能建设管理费率", FieldKind::Pct, "%"},
    {"replace_cost", "电芯更换单价", FieldKind::Float, "元/Wh"},
    {"storage_rev_on", "储能上网收入", FieldKind::Choice, ""},
};
// 储能运维 (15)
constexpr Field kGroup5[] = {
    {"storage_staff_per_100mwh", "储能运维人员", FieldKind::Float, "人/100MWh"},
    {"storage_outsource_per_100mw", "储能外委人员", FieldKind::Float, "人/100MW"},
    {"storage_self_mat_in", "储能自维材料费(质保内)", FieldKind::Float, "元/MWh·年"},
    {"storage_self_mat_out", "储能自维材料费(质保外)", FieldKind::Float, "元/MWh·年"},
    {"storage_self_rep_in", "储能自维维修费(质保内)", FieldKind::Float, "元/MWh·年"},
    {"storage_self_rep_out", "储能自维维修费(质保外)", FieldKind::Float, "元/MWh·年"},
    {"storage_out_mat_in", "储能外委材料费(质保内)", FieldKind::Float, "元/MWh·年"},
    {"storage_out_mat_out", "储能外委材料费(质保外)", FieldKind::Float, "元/MWh·年"},
    {"storage_out_rep_in", "储能外委维修费(质保内)", FieldKind::Float, "元/MWh·年"},
    {"storage_out_rep_out", "储能外委维修费(质保外)", FieldKind::Float, "元/MWh·年"},
    {"storage_self_other_in", "储能自维其他费(质保内)", FieldKind::Float, "元/kWp·年"},
    {"storage_self_other_out", "储能自维其他费(质保外)", FieldKind::Float, "元/kWp·年"},
    {"storage_out_other_in", "储能外委其他费(质保内)", FieldKind::Float, "元/kWp·年"},
    {"storage_out_other_out", "储能外委其他费(质保外)", FieldKind::Float, "元/kWp·年"},
    {"storage_opex", "储能其他运维费", FieldKind::Float, "万元/年"},
};
// 电站投资 (3)
constexpr Field kGroup6[] = {
    {"epc_price_station", "电站 EPC 单价", FieldKind::Float, "元/Wp(DC)"},
    {"owner_mgmt_rate_stn", "电站建设管理费率", FieldKind::Pct, "%"},
    {"predev_price_per_w", "项目前期开发费", FieldKind::Float, "元/Wp"},
};
// 折旧 (3)
constexpr Field kGroup7[] = {
    {"dep_life", "折旧年限", FieldKind::Int, "年"},
    {"salvage_rate", "残值率", FieldKind::Pct, "%"},
    {"decomm_ratio", "退役拆除费率", FieldKind::Pct, "%（末年末）"},
};
// 电站运维 (44)
constexpr Field kGroup8[] = {
    {"om_mode", "运维方式", FieldKind::Choice, ""},
    {"cost_method", "成本方法", FieldKind::Choice, ""},
    {"om_cost_mode", "运维成本口径", FieldKind::Choice, ""},
    {"om_cost_pct", "投资额比例法费率", FieldKind::Pct, "%/年"},
    {"warranty_years", "质保年限", FieldKind::Int, "年"},
    {"staff_per_50mw", "自有人员配置", FieldKind::Float, "人/50MW"},
    {"outsource_per_50mw", "外委人员配置", FieldKind::Float, "人/50MW"},
    {"avg_salary", "人均年薪", FieldKind::Float, "万元/人·年"},
    {"benefits_ratio", "福利比例", FieldKind::Pct, "%"},
    {"land_area", "项目占地", FieldKind::Float, "公顷"},
    {"land_rent_usd", "土地租金标准", FieldKind::Float, "美元/公顷·年"},
    {"exchange_rate", "汇率", FieldKind::Float, "元/美元"},
    {"other_cost_rate", "其他费用", FieldKind::Float, "元/kWp"},
    {"land_comp_annual", "土地补偿", FieldKind::Float, "万元/年"},
    {"land_compensation", "征地补偿标准", FieldKind::Float, "美元/公顷·年"},
    {"land_tax", "土地使用税", FieldKind::Float, "万元/年"},
    {"land_tax_base", "土地税计税基础", FieldKind::Float, "元/平方米"},
    {"land_tax_rate", "土地税率", FieldKind::Pct, "%"},
    {"property_tax_rate", "房产税率", FieldKind::Pct, "%"},
    {"cpi", "成本年涨幅", FieldKind::Pct, "%/年"},
    {"om_self_mat_in", "自维材料费(质保内)", FieldKind::Float, "元/kWp"},
    {"om_self_mat_out", "自维材料费(质保外)", FieldKind::Float, "元/kWp"},
    {"om_self_rep_in", "自维维修费(质保内)", FieldKind::Float, "元/kWp"},
    {"om_self_rep_out", "自维维修费(质保外)", FieldKind::Float, "元/kWp"},
    {"om_out_mat_in", "外委材料费(质保内)", FieldKind::Float, "元/kWp"},
    {"om_out_mat_out", "外委材料费(质保外)", FieldKind::Float, "元/kWp"},
    {"om_out_rep_in", "外委维修费(质保内)", FieldKind::Float, "元/kWp"},
    {"om_out_rep_out", "外委维修费(质保外)", FieldKind::Float, "元/kWp"},
    {"om_self_other_in", "自维其他费(质保内)", FieldKind::Float, "元/kWp"},
    {"om_self_other_out", "自维其他费(质保外)", FieldKind::Float, "元/kWp"},
    {"om_out_other_in", "外委其他费(质保内)", FieldKind::Float, "元/kWp"},
    {"om_out_other_out", "外委其他费(质保外)", FieldKind::Float, "元/kWp"},
    {"self_rep_rate_in", "自维维修费率(质保内)", FieldKind::Pct, "%"},
    {"self_rep_rate_out", "自维维修费率(质保外)", FieldKind::Pct, "%"},
    {"out_rep_rate_in", "外委维修费率(质保内)", FieldKind::Pct, "%"},
    {"out_rep_rate_out", "外委维修费率(质保外)", FieldKind::Pct, "%"},
    {"om_out_annual", "外委固定年费", FieldKind::Float, "万元/年"},
    {"insurance_method", "保险费方式", FieldKind::Choice, ""},
    {"insurance_rate", "保险费率(首档)", FieldKind::Pct, "%"},
    {"ins_rate2", "保险费率(第2档)", FieldKind::Pct, "%"},
    {"ins_rate3", "保险费率(第3档)", FieldKind::Pct, "%"},
    {"ins_rate4", "保险费率(第4档)", FieldKind::Pct, "%"},
    {"ins_rate5", "保险费率(第5档)", FieldKind::Pct, "%"},
    {"insurance_fixed_rate", "保险固定费率", FieldKind::Pct, "%"},
};
// 融资 (9)
constexpr Field kGroup9[] = {
    {"debt_ratio", "债务占比", FieldKind::Pct, "%"},
    {"debt_rate", "债务利率", FieldKind::Pct, "%"},
    {"debt_tenor", "借款期限", FieldKind::Int, "年"},
    {"repay_method", "还本方式", FieldKind::Choice, ""},
    {"sculpt_dscr", "雕塑目标 DSCR", FieldKind::Float, "倍"},
    {"dsra_months", "DSRA 月数", FieldKind::Float, "月"},
    {"wc_loan_rate", "流贷利率", FieldKind::Pct, "%"},
    {"wc_loan_ratio", "流贷占比", FieldKind::Pct, "%"},
    {"debt_base_mode", "债务基数口径", FieldKind::Choice, ""},
};
// 税务 (15)
constexpr Field kGroup10[] = {
    {"tax_rate", "所得税率", FieldKind::Pct, "%"},
    {"tax_holiday_mode", "免税方式", FieldKind::Choice, ""},
    {"tax_preference_years", "优惠税率年限", FieldKind::Int, "年"},
    {"withholding_rate", "预扣税率", FieldKind::Pct, "%"},
    {"reserve_rate", "盈余公积比例", FieldKind::Pct, "%"},
    {"vat_rate", "增值税率", FieldKind::Pct, "%"},
    {"vat_exempt_years", "增值税免税年限", FieldKind::Int, "年"},
    {"sales_tax_rate", "销售税率", FieldKind::Pct, "%"},
    {"local_levy_mode", "其他特别费用方式", FieldKind::Choice, ""},
    {"local_levy_rate", "其他特别费用比例", FieldKind::Pct, "%（按发电收入）"},
    {"local_levy_amount", "其他特别费用金额", FieldKind::Float, "万元/年"},
    {"sales_tax_exempt_years", "销售税免税年限", FieldKind::Int, "年"},
    {"city_constr_tax", "城建税率", FieldKind::Pct, "%"},
    {"edu_surcharge", "教育附加率", FieldKind::Pct, "%"},
    {"vat_refund", "增值税返还", FieldKind::Choice, ""},
};
// 折现与风险 (WACC) (6)
constexpr Field kGroup11[] = {
    {"wacc_country", "项目所在国", FieldKind::Choice, ""},
    {"wacc_sector", "所属行业（取 βu）", FieldKind::Choice, ""},
    {"wacc_ccy", "WACC 采用币种", FieldKind::Choice, ""},
    {"rd_method", "Rd 确定方式", FieldKind::Choice, ""},
    {"wacc_rd", "投资人指定 Rd", FieldKind::Pct, "%"},
    {"wacc_dscr", "信用利差用 DSCR（测算）", FieldKind::Float, "倍"},
};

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
  std::array<std::string_view, kKnownKeyCount> keys{};
  std::size_t i = 0;
  for (const auto& g : kGroups)
    for (const auto& f : g.fields) keys[i++] = f.key;
  return keys;
}();

constexpr std::size_t field_count() {
  std::size_t n = 0;
  for (const auto& g : kGroups) n += g.fields.size();
  return n;
}
static_assert(field_count() == kKnownKeyCount);

}  // namespace

const std::span<const Group> GROUPS{kGroups};
const std::span<const std::string_view> KNOWN_KEYS{kKnownKeys};

std::string_view kind_name(FieldKind kind) {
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
  return "float";
}

const Field* find_field(std::string_view key) {
  static const base::StaticIndex<Field> index = [] {
    base::StaticIndex<Field> fields;
    for (const auto& g : kGroups)
      for (const auto& f : g.fields) fields.add(f.key, f);  // keeps the first
    return fields;
  }();
  return index.find(key);
}

bool is_known_key(std::string_view key) {
  return find_field(key) != nullptr;
}

bool is_wacc_select_key(std::string_view key) {
  return std::find(WACC_SELECT_KEYS.begin(), WACC_SELECT_KEYS.end(), key) != WACC_SELECT_KEYS.end();
}

}  // namespace trevna::schema
