/*
 * Holds the form's guidance as constant tables and turns it into JSON or a lookup. One table ties
 * a field to the driver choice it depends on, one gives a field's hint, and one explains single
 * options of a choice field. The public spans are views of the private tables, so an edited row
 * reaches their readers and the functions below with no other change. The tables are joined only
 * by field keys and choice texts, compared as plain strings; nothing here checks that a key or
 * text exists on the form.
 */
#include "schema/field_rules.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/static_index.h"

namespace trevna::schema {
namespace {

// clang-format off
constexpr std::string_view kWind[] = {"风电"};
// These texts must equal the driver's form text character by character, since they are what the
// page compares. Several also stand as options in kNotes, 光伏 for gen_type among them, so a renamed
// choice has to change in both places. The arrays are named objects of static lifetime because
// each rule keeps only a span to its array, which must outlive the rule.
constexpr std::string_view kSolar[] = {"光伏"};
constexpr std::string_view kOffshore[] = {"海上"};
constexpr std::string_view kOutsourced[] = {"外委"};
// Counterpart of kOutsourced on the same driver, om_mode. Each om_self_ field needs 自维 where its
// om_out_ counterpart needs 外委, so one choice never brings up both sets.
constexpr std::string_view kInHouse[] = {"自维"};
constexpr std::string_view kInvestmentShare[] = {"投资额×比例"};
constexpr std::string_view kFixedAmount[] = {"固定金额"};
// With kFixedAmount this splits local_levy_mode: a fixed amount brings up local_levy_amount and a
// share of revenue brings up local_levy_rate. A mode text equal to neither leaves both fields out.
constexpr std::string_view kShareOfRevenue[] = {"按发电收入百分比"};
constexpr std::string_view kCustomRatio[] = {"自定比率"};
constexpr std::string_view kFixedQuota[] = {"固定定额"};
// Used for the four repair rates only. As the notes on cost_method say, materials stay on the
// per-kW quota under this method too, so the material fields depend on om_mode and not on
// cost_method.
constexpr std::string_view kRatio[] = {"比例"};
constexpr std::string_view kDirectExemption[] = {"直接免税"};
// The one condition with two accepted texts: wacc_rd applies when rd_method reads either "0" or
// the full label. A match on one of them is enough.
constexpr std::string_view kInvestorRd[] = {"0", "否（投资人指定）"};
constexpr std::string_view kSculpted[] = {"按目标DSCR雕塑"};

// A row names one driver, and its values are alternatives, so a condition on two drivers does not
// fit in a row. Links are not followed here either: sea_area_fee depends on plant_type, which
// itself depends on gen_type, and each row states only its own step. A field without a row has no
// condition from this table. Row order is the order in which write_rules emits them.
constexpr FieldRule kRules[] = {
    {"plant_type", "gen_type", kWind},
    // A wind project has one rated capacity, on the form as the yield capacity.
    {"cap_ac_mw", "gen_type", kSolar},
    {"sea_area_fee", "plant_type", kOffshore},
    {"om_out_annual", "om_mode", kOutsourced},
    {"om_out_mat_in", "om_mode", kOutsourced},
    {"om_out_mat_out", "om_mode", kOutsourced},
    {"om_out_rep_in", "om_mode", kOutsourced},
    {"om_out_rep_out", "om_mode", kOutsourced},
    {"om_out_other_in", "om_mode", kOutsourced},
    {"om_out_other_out", "om_mode", kOutsourced},
    {"storage_outsource_per_100mw", "om_mode", kOutsourced},
    {"storage_out_mat_in", "om_mode", kOutsourced},
    {"storage_out_mat_out", "om_mode", kOutsourced},
    {"storage_out_rep_in", "om_mode", kOutsourced},
    {"storage_out_rep_out", "om_mode", kOutsourced},
    {"storage_out_other_in", "om_mode", kOutsourced},
    {"storage_out_other_out", "om_mode", kOutsourced},
    {"om_self_mat_in", "om_mode", kInHouse},
    {"om_self_mat_out", "om_mode", kInHouse},
    {"om_self_rep_in", "om_mode", kInHouse},
    {"om_self_rep_out", "om_mode", kInHouse},
    {"om_self_other_in", "om_mode", kInHouse},
    {"om_self_other_out", "om_mode", kInHouse},
    {"storage_staff_per_100mwh", "om_mode", kInHouse},
    {"storage_self_mat_in", "om_mode", kInHouse},
    {"storage_self_mat_out", "om_mode", kInHouse},
    {"storage_self_rep_in", "om_mode", kInHouse},
    {"storage_self_rep_out", "om_mode", kInHouse},
    {"storage_self_other_in", "om_mode", kInHouse},
    {"storage_self_other_out", "om_mode", kInHouse},
    {"om_cost_pct", "om_cost_mode", kInvestmentShare},
    {"local_levy_amount", "local_levy_mode", kFixedAmount},
    {"local_levy_rate", "local_levy_mode", kShareOfRevenue},
    {"insurance_rate", "insurance_method", kCustomRatio},
    {"ins_rate2", "insurance_method", kCustomRatio},
    {"ins_rate3", "insurance_method", kCustomRatio},
    {"ins_rate4", "insurance_method", kCustomRatio},
    {"ins_rate5", "insurance_method", kCustomRatio},
    {"insurance_fixed_rate", "insurance_method", kFixedQuota},
    {"self_rep_rate_in", "cost_method", kRatio},
    {"self_rep_rate_out", "cost_method", kRatio},
    {"out_rep_rate_in", "cost_method", kRatio},
    {"out_rep_rate_out", "cost_method", kRatio},
    {"tax_preference_years", "tax_holiday_mode", kDirectExemption},
    {"sculpt_dscr", "repay_method", kSculpted},
    {"wacc_rd", "rd_method", kInvestorRd},
};

// Each key has one row, as find_hint returns a single hint per key. Where a text quotes a formula,
// a default or a year range, it is a plain literal with no tie to the calculation, so a change to
// the model means editing the Chinese and the English by hand.
constexpr FieldHint kHints[] = {
    {"sculpt_dscr", "雕塑还款的目标 DSCR：每个还款年的还本付息 = 当年可偿债现金流 ÷ 本值；债务占比在此方式下为借款上限。", "Target DSCR of sculpted repayment: each repayment year's debt service = CFADS ÷ this value; the debt ratio becomes the borrowing cap."},
    {"model_ccy", "模型所用的货币：每项金额输入与结果都以它计。模型的计算不随它改变。", "The currency of the model: every money input and result is in it. The model's arithmetic does not change with it."},
    {"amount_scale", "结果中的金额以万、千或百万为单位显示（页面、报告与工作簿）。输入仍按表单所示单位填写。", "Amounts in the results are shown in ten thousands, thousands or millions (page, report and workbook). Inputs keep the units the form shows."},
    {"exchange_rate", "每美元折合多少模型货币，用于以美元计的输入（如土地租金）。计价货币的换算不用它：那里用联网汇率、已保存的联网汇率或“我的汇率”。", "Model-currency units per US dollar, used for inputs priced in dollars (such as the land rent). Converting results to the display currency does not use it: that takes the live rate, the last saved live rate or “My Rate”."},
    {"fx_user_rate", "每单位计价货币折合多少模型货币。填写后按此汇率换算所有结果；留空则用联网汇率或最近一次保存的联网汇率，两者都没有时结果保持模型货币。", "Model-currency units per unit of the display currency. When given, every result is converted at this rate; when empty, the live rate or the last saved live rate is used, and without either the results stay in the model currency."},
    {"storage_ratio", "储能配置比例（相对直流容量）。储能等效小时 = 比例 × 年充放天数 × 储能时长。", "Storage ratio vs DC capacity; storage equivalent hours = ratio × cycling days × duration."},
    {"storage_duration", "储能配置时长（小时）。同时用于储能 EPC 与租赁收入。", "Storage duration in hours; used by storage EPC and lease revenue."},
    {"storage_days", "年充放天数（每年等效满充放次数）。", "Annual equivalent full cycles (days)."},
    {"storage_unit_price", "储能 EPC 单价（元/Wh）。储能 EPC 总价 = 容量 × 比例 × 时长 × 单价（+ 更换折现）。", "Storage EPC unit price (CNY/Wh). EPC = capacity × ratio × duration × price (+ PV of replacements)."},
    {"line_loss", "线损率：四档小时（保障/市场化/超发/储能）统一按 (1−线损率) 折算。", "Line loss: all four hour buckets are scaled by (1 − line loss)."},
    {"first_year_haircut", "首年不折减；自第 2 年起每年按此比例折减发电小时数。", "No haircut in year 1; from year 2 the generation hours drop by this rate each year."},
    {"epc_price_station", "电站 EPC 单价（元/W，直流侧）。电站 EPC 总价 = 直流容量 × 本单价 × 100。", "Station EPC unit price (CNY/W, DC). Station EPC = DC capacity × this price × 100."},
    {"owner_mgmt_rate_stn", "电站建设管理费率：在电站 EPC 之外另计，计入电站总投资。", "Station management fee rate, charged on top of station EPC and included in station total investment."},
    {"owner_mgmt_rate_stor", "储能建设管理费率：在储能 EPC 之外另计，计入储能总投资。", "Storage management fee rate, charged on top of storage EPC and included in storage total investment."},
    {"vat_refund", "【保留位·未使用】当前版本不参与任何计算（引擎从未引用）。实现口径（留抵退还 50% 还是应交减半）待裁定后再接线。", "Reserved, not wired: this switch is not used by any calculation in this build."},
    {"vat_rate", "增值税率。EPC 价为含税价，建设期进项税作期初留抵；运营期销项 = 不含税收入 × 税率 × 减免系数。含税情形下进项税不构成费用，损益按不含税经营成本计。", "VAT rate. EPC prices are VAT-inclusive; capex input VAT becomes the opening credit; output VAT = net revenue × rate × relief factor."},
    {"vat_exempt_years", "增值税免税年限（「直接免税」模式下生效）；选「三免三减半」时改按前 3 年免、4–6 年减半、第 7 年起全额。", "VAT exemption years (direct-exemption mode). With three-free/three-half it becomes: 0 for years 1–3, 50% for 4–6, full from year 7."},
    {"tax_holiday_mode", "免税方式：直接免税 N 年，或三免三减半（所得税与增值税同口径）。", "Tax holiday mode: direct exemption for N years, or three-free/three-half (applies to income tax and VAT alike)."},
    {"city_constr_tax", "城市维护建设税率：附加税 = 应交增值税 ×（城建税率 + 教育费附加率）；默认 0。", "City construction tax rate; surcharge = VAT payable × (city + education). Default 0."},
    {"edu_surcharge", "教育费附加率：附加税 = 应交增值税 ×（城建税率 + 教育费附加率）；默认 0。", "Education surcharge rate; surcharge = VAT payable × (city + education). Default 0."},
    {"actual_gen_hours", "首年发电小时数（P50／实测）。储能等效小时、市场化交易小时、超发小时在收入分档时自动扣除，此处无需扣。", "First-year generation hours (P50 or measured). Storage, market-trading and excess hours are deducted automatically when splitting revenue."},
    {"market_trade_hours", "参与市场化交易的电量小时数，按「市场化交易电价」结算；默认 0。", "Hours settled at the market tariff; default 0."},
    {"overgen_hours", "超出保障范围、按「超发电价」结算的小时数；默认 0。", "Hours settled at the excess-generation tariff; default 0."},
    {"benchmark_tariff", "PPA 电价。保障收购电价（实际上网电价）由它派生 =（PPA − 过网费 − 辅助服务费）×（1 − 保障电价折让）+ 差价补贴（仅补贴年限内）。", "PPA price. Guaranteed tariff = (PPA − grid fee − ancillary fee) × (1 − guarantee discount) + subsidy price (within the subsidy years only)."},
    {"market_price", "市场化电量结算电价，默认取实际上网电价。", "Tariff for market-traded volume; defaults to the actual grid price."},
    {"overgen_price", "超发部分约定电价，默认取实际上网电价。", "Agreed tariff for excess generation; defaults to the actual grid price."},
    {"storage_elec_price", "储能上网电价。留空或填 0（默认）＝自动跟随「保障收购电价（实际上网电价）」；填正数则单独指定。储能上网收入 = 直流容量 × 储能等效小时 × 本电价。", "Storage feed-in tariff. Leave 0 (default) to follow the plant's actual grid price; enter a positive value to override."},
    {"storage_lease_price", "储能租赁电价。租赁收入 = 直流容量 × 配置比例 × 储能时长 × 本租赁价（不含年充放天数）；发电侧为 0。", "Storage lease tariff. Revenue = DC capacity × ratio × duration × this price (days excluded); 0 on the generation side."},
};

// Order matters: write_field_notes emits keys by their first row and options by row. A key and
// option pair should occur once, because a second row would write the same member name twice into
// one object. An empty English text is a valid entry and means the note is left out of the English
// output.
constexpr FieldNote kNotes[] = {
    {"om_cost_mode", "自下而上分项", "人工/保险/维修/材料/土地等逐项累加，随下方各分项参数变动。", ""},
    {"om_cost_mode", "投资额×比例", "年运维 = 项目总投资 × 费率，定额不设通胀（委托方 I-202610-007 口径）；下方自下而上分项暂不参与计算。", ""},
    {"storage_rev_on", "计储能上网收入", "储能等效小时单独计上网电量（按交流容量），并从电站发电小时中扣减。", ""},
    {"storage_rev_on", "不计（并入电站）", "储能不单列电量收入，电站按全部小时计收（委托方 I-202610-007 口径）。", ""},
    {"debt_base_mode", "折旧基数（可抵押资产）", "借款额 = 折旧基数 × 债务占比（仅可抵押固定资产）。", ""},
    {"debt_base_mode", "项目总投资", "借款额 = 项目总投资 × 债务占比（含建设期利息与流动资金）。", ""},
    {"cost_method", "定额", "维修费/材料费 = 元/kW 定额 × 直流装机 × 通胀系数；由「运维方式」决定用自维或外委费率。", "Repair/materials = CNY/kW quota × DC capacity × inflation; in-house or outsourced rates follow O&M Mode."},
    {"cost_method", "比例", "材料费仍按元/kW 定额；维修费 = 固定资产净值 × 质保期内外费率（自维/外委分别取值）。", "Materials use the quota; repair = net fixed assets × in/out-of-warranty rate (in-house or outsourced)."},
    {"cost_method", "仅储能", "电站侧人工、维修、材料、保险、土地等全部不计，仅保留储能运维费用。", "All station-side labor, repair, material, insurance and land costs are excluded; storage O&M only."},
    {"insurance_method", "固定定额", "保险费 = 保险基数 × 固定费率。", "Insurance = insurance base × fixed rate."},
    {"insurance_method", "自定比率", "五档费率：1–5 年／6–10 年／11–15 年／16–20 年／21 年起各取一档。", "Five tiers: years 1–5 / 6–10 / 11–15 / 16–20 / 21+ each use one rate."},
    {"repay_method", "等额本息", "每期还本付息额相同（年金摊还），利息前高后低。", "Constant debt service (annuity); interest is front-loaded."},
    {"repay_method", "等额本金", "每期还本额相同，利息随余额递减。", "Constant principal; interest declines with the outstanding balance."},
    {"repay_method", "按目标DSCR雕塑", "每年还本付息 = 当年可偿债现金流 ÷ 目标 DSCR；借款额为其按债务利率折现的现值，以债务占比为上限。", "Each year's debt service = CFADS ÷ target DSCR; the loan is its present value at the debt rate, capped by the debt ratio."},
    {"om_mode", "自维", "自有人员 + 自维材料费/维修费率。", "In-house staff + in-house material/repair rates."},
    {"om_mode", "外委", "外委人员 + 外委材料费/维修费率，可另计固定年费。", "Outsourced staff + outsourced material/repair rates; optional fixed annual fee."},
    {"tax_holiday_mode", "直接免税", "运营前 N 年所得税全免，N = 优惠税率年限。", "Income tax fully exempt for the first N years (N = preference years)."},
    {"tax_holiday_mode", "三免三减半", "前 3 年全免、第 4–6 年减半、第 7 年起全额。", "Years 1–3 exempt, years 4–6 at half rate, full rate from year 7."},
    {"gen_type", "光伏", "决策信息模版按光伏分项（组件/逆变器/支架/桩基…）生成。", "Decision Template itemizes PV components (modules, inverters, structures, piles…)."},
    {"gen_type", "风电", "决策信息模版按风电分项（风机/塔筒/吊装/集电线路…）生成。", "Decision Template itemizes wind components (turbines, towers, hoisting, collection lines…)."},
    {"tariff_incl_tax", "是", "收入按含税价计，再剥离销项税与销售税。", "Revenue is booked at tax-inclusive prices; output VAT and sales tax are then stripped."},
    {"tariff_incl_tax", "否", "收入按不含税价计。", "Revenue is booked at tax-exclusive prices."},
    {"plant_type", "陆上/光伏储能", "陆上电站；不计海域使用金。", "Onshore station; no sea area use fee."},
    {"plant_type", "海上", "海上风电；按年计取海域使用金。", "Offshore wind; annual sea area use fee applies."},
    {"wacc_ccy", "CNY", "折现率币种须与现金流币种一致；本项目现金流为人民币，人民币套即模型口径。", "Discount-rate currency must match the cash-flow currency; cash flows are in CNY, so the CNY set is the model basis."},
    {"wacc_ccy", "USD", "美元套为对照：以美元 WACC 折现人民币现金流；WACC 高于项目 IRR 时 NPV 必然为负，属正常。", "USD set is a comparison: it discounts CNY cash flows at the USD WACC; NPV is negative whenever WACC exceeds project IRR — expected."},
    {"wacc_ccy", "LOCAL", "本国货币套为对照：本币 10Y 随国别自动取数；同以本币 WACC 折现人民币现金流。", "Local set is a comparison: local 10Y is auto-filled by country; it discounts CNY cash flows at the local-currency WACC."},
};
// clang-format on

}  // namespace

// The header's extern declarations give these const objects external linkage; without them a
// namespace-level const would be private to this source. Each span is built from a constexpr
// array, so it is set before any run-time initializer and may be used from one.
const std::span<const FieldRule> FIELD_RULES{kRules};
// An empty span, which write_rules turns into an empty array, so a reader of the output still
// receives a list.
const std::span<const FieldRule> FIELD_DISABLE{};
const std::span<const FieldHint> FIELD_HINTS{kHints};
const std::span<const FieldNote> FIELD_NOTES{kNotes};

// Writes whatever rules it is given, in their order, and so serves both FIELD_RULES and
// FIELD_DISABLE. The sculpt_dscr row becomes
// {"key":"sculpt_dscr","driver":"repay_method","values":["按目标DSCR雕塑"]}.
void write_rules(JsonWriter& w, std::span<const FieldRule> rules) {
  w.begin_array();
  for (const auto& r : rules) {
    w.begin_object();
    w.member("key", r.key);
    w.member("driver", r.driver);
    // The values go out as an array even when there is just one, so the reader can test membership
    // the same way for each rule; wacc_rd is the row that yields two.
    w.key("values");
    w.begin_array();
    for (auto v : r.values) w.text(v);
    w.end_array();
    w.end_object();
  }
  w.end_array();
}

const FieldHint* find_hint(std::string_view key) {
  // Built on the first call and kept for the rest of the run; the language makes that first
  // initialization safe when several threads arrive together. The member pointer selects the field
  // to index by. Later calls reuse the index, so the table must stay constant.
  static const base::StaticIndex<FieldHint> index(kHints, &FieldHint::key);
  return index.find(key);
}

// Works in two passes because a JSON object should name each key once: the first collects the
// distinct keys, the second gathers each key's options, even if its rows were not adjacent in the
// table. The repeated scans are cheap at this table size.
void write_field_notes(JsonWriter& w, bool english) {
  // Keys in order of their first note, each with its options in table order.
  std::vector<std::string_view> keys;
  // A key enters the list only if at least one of its notes has text in the chosen language, which
  // keeps empty objects out of the result. In English om_cost_mode, storage_rev_on and
  // debt_base_mode drop out, so the output starts with cost_method; in Chinese it starts with
  // om_cost_mode.
  for (const auto& n : kNotes)
    if (!(english ? n.en : n.zh).empty() && std::find(keys.begin(), keys.end(), n.key) == keys.end())
      keys.push_back(n.key);
  w.begin_object();
  for (auto key : keys) {
    w.key(key);
    w.begin_object();
    // The text is tested again here because a listed key may have notes in the chosen language for
    // only some options; those without are skipped instead of written as empty strings. For
    // wacc_ccy the members come out as CNY, USD, LOCAL.
    for (const auto& n : kNotes) {
      std::string_view text = english ? n.en : n.zh;
      if (n.key == key && !text.empty()) w.member(n.option, text);
    }
    w.end_object();
  }
  w.end_object();
}

}  // namespace trevna::schema
