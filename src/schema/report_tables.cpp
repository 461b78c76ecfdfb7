/*
 * Holds the annual tables as compile-time column lists and turns a model result into their JSON. A
 * column names its source by string, and find_source looks for that name among the derived series
 * first and then in the result record. write_series_table resolves each column once, then walks
 * the years and passes every scaled value to fmt_cell; series_table parses that same output, so
 * the written and the in-memory form agree. Names are taken by position from TABLE_NAMES, so the
 * order inside each of its groups matters here.
 */
#include "schema/report_tables.h"

#include <array>
#include <stdexcept>
#include <string>

#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/table_names.h"

namespace trevna::schema {
namespace {

// clang-format off
// 损益表
constexpr ColumnSpec kTable1[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"revenue", "营业收入", 95, "f1"},
    {"tax_surcharge", "销售税及附加", 100, "f1"},
    {"local_levy", "地方提留", 90, "f1"},
    {"opex_ex_vat", "经营成本（不含税）", 115, "f1"},
    {"dep", "折旧", 85, "f1"},
    {"amort", "摊销", 80, "f1"},
    {"interest_total", "利息", 90, "f1"},
    {"total_cost", "成本费用合计", 105, "f1"},
    {"ebit", "EBIT", 90, "f1"},
    {"ebt", "税前利润", 95, "f1"},
    {"tax", "所得税", 90, "f1"},
    {"ni", "净利润", 95, "f1"},
    {"withholding", "预扣税", 85, "f1"},
    {"distributable", "可分配利润", 105, "f1"},
};
// 全部投资现金流
constexpr ColumnSpec kTable2[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"_capex", "建设投资（含建设期利息）", 130, "f1"},
    {"_other_asset", "无形及递延资产", 110, "f1"},
    {"_wc", "流动资金", 90, "f1"},
    {"revenue", "营业收入", 95, "f1"},
    {"opex_cf", "经营成本（不含税）", 115, "f1"},
    {"tax_surcharge_cf", "销售税及附加", 100, "f1"},
    {"local_levy_cf", "地方提留", 90, "f1"},
    {"vat_cash_net", "增值税净额", 95, "f1"},
    {"repl_cf", "电芯更换投资", 110, "f1"},
    {"tax_project", "调整所得税", 100, "f1"},
    {"_salvage", "回收固定资产余值", 125, "f1"},
    {"_wcrec", "回收流动资金", 110, "f1"},
    {"cf_project", "净现金流量", 105, "f1"},
    {"cum_p", "累计净现金流量", 120, "f1"},
};
// 资本金现金流
constexpr ColumnSpec kTable3[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"equity_cf", "资本金投入", 105, "f1"},
    {"ni", "净利润", 90, "f1"},
    {"dep", "折旧", 85, "f1"},
    {"amort", "摊销", 80, "f1"},
    {"principal_cf", "还本", 90, "f1"},
    {"wc_repay_cf", "流动资金还款", 110, "f1"},
    {"dsra_delta", "DSRA 净变动", 105, "f1"},
    {"vat_cash_net", "增值税净额", 95, "f1"},
    {"repl_cf", "电芯更换投资", 110, "f1"},
    {"withholding_cf", "预扣税", 85, "f1"},
    {"_salvage", "回收固定资产余值", 125, "f1"},
    {"_wcrec", "回收流动资金", 110, "f1"},
    {"cf_equity", "净现金流量", 105, "f1"},
    {"cum_e", "累计净现金流量", 120, "f1"},
};
// 还本付息表
constexpr ColumnSpec kTable4[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"opening", "期初借款", 105, "f1"},
    {"draw", "提款", 90, "f1"},
    {"interest", "长期借款利息", 105, "f1"},
    {"principal", "还本", 95, "f1"},
    {"closing", "期末借款", 105, "f1"},
    {"cfads", "CFADS", 95, "f1"},
    // Debt service and DSCR are the senior loan's; the working-capital
    // loan's interest is a column of its own and counts in the ICR here.
    {"debt_service", "还本付息（长期借款）", 120, "f1"},
    {"dscr", "DSCR", 75, "f2"},
    {"wc_int", "流动资金借款利息", 120, "f1"},
    {"icr", "ICR（含流动资金借款利息）", 150, "f2"},
    {"dsra_bal", "DSRA 余额", 95, "f1"},
};
// 销售收入
constexpr ColumnSpec kTable5[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"h_plant", "电站等效小时", 95, "f1"},
    {"h_storage", "储能等效小时", 95, "f1"},
    {"gen_plant", "电站上网电量(万kWh)", 120, "f1"},
    {"gen_guar", "保障电量", 90, "f1"},
    {"gen_over", "超发电量", 90, "f1"},
    {"gen_mkt", "市场化电量", 95, "f1"},
    {"gen_storage", "储能电量", 90, "f1"},
    {"rev_guaranteed", "保障收入", 95, "f1"},
    {"rev_subsidy", "　其中：补贴收入", 115, "f1"},
    {"rev_overgen", "超发收入", 95, "f1"},
    {"rev_market", "市场化收入", 100, "f1"},
    {"rev_storage_gen", "储能上网收入", 105, "f1"},
    {"rev_storage_lease", "储能租赁收入", 105, "f1"},
    {"rev_storage", "储能收入合计", 100, "f1"},
    {"revenue", "收入合计（不含税）", 115, "f1"},
    {"output_vat", "销项税额", 95, "f1"},
    {"revenue_incl", "收入合计（含税）", 115, "f1"},
};
// 增值税计算表
constexpr ColumnSpec kTable6[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"vat_credit_open", "期初留抵", 100, "f1"},
    {"output_vat", "销项税额", 100, "f1"},
    {"input_vat_op", "进项税额(运营)", 110, "f1"},
    {"vat_credit_used", "抵扣留抵", 100, "f1"},
    {"vat_payable", "应交增值税", 105, "f1"},
    {"surtax", "附加税", 90, "f1"},
    {"vat_credit_close", "期末留抵", 100, "f1"},
};
// 资产负债表
constexpr ColumnSpec kTable7[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"cash", "货币资金", 100, "f1"},
    {"cip", "在建工程", 100, "f1"},
    {"nbv_bs", "固定资产净值", 110, "f1"},
    {"amort_bs", "无形递延净值", 110, "f1"},
    {"wc", "流动资金", 90, "f1"},
    {"dsra_bal", "DSRA", 90, "f1"},
    {"vat_asset", "可抵扣增值税形成资产", 90, "f1"},
    {"total_assets", "资产总计", 110, "f1"},
    {"debt_bal", "借款余额", 100, "f1"},
    {"wc_open", "流贷余额", 90, "f1"},
    {"equity_bal", "实收资本", 100, "f1"},
    {"reserve_cum", "盈余公积", 95, "f1"},
    {"re", "未分配利润", 105, "f1"},
    {"total_le", "负债及权益", 110, "f1"},
    {"bs_check", "平衡差异", 100, "f4"},
};
// 总成本表
constexpr ColumnSpec kTable8[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"payroll", "工资福利", 90, "f1"},
    {"maint", "维修费", 90, "f1"},
    {"material", "材料费", 90, "f1"},
    {"other", "其他费用", 90, "f1"},
    {"insurance", "保险费", 85, "f1"},
    {"land", "土地相关", 90, "f1"},
    {"property_tax", "房产税", 85, "f1"},
    {"storage_opex", "储能运维", 90, "f1"},
    {"sea_fee", "海域使用金", 95, "f1"},
    {"opex", "经营成本合计（含税）", 115, "f1"},
    {"input_vat_ded", "减：可抵扣进项税", 120, "f1"},
    {"dep", "折旧", 85, "f1"},
    {"amort", "摊销", 80, "f1"},
    {"interest_total", "利息", 90, "f1"},
    {"total_cost", "成本费用合计", 105, "f1"},
};
// 资金筹措
constexpr ColumnSpec kTable9[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"_equityin", "资本金投入", 105, "f1"},
    {"draw", "长期借款", 95, "f1"},
    {"wc_draw", "流动资金借款", 110, "f1"},
    {"fund_total", "资金来源合计", 110, "f1"},
    {"_use_capex", "建设投资", 100, "f1"},
    {"_idc", "建设期利息(资本化)", 130, "f1"},
    {"_use_wc", "流动资金", 90, "f1"},
    {"_funds_held", "资金结存增减", 110, "f1"},
    {"use_total", "资金运用合计", 110, "f1"},
    {"closing", "长期借款余额", 110, "f1"},
    {"wc_open", "流贷余额", 90, "f1"},
    {"equity_bal", "权益余额", 100, "f1"},
};
// 折旧表
constexpr ColumnSpec kTable10[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"dep_base", "折旧基数", 100, "f1"},
    {"dep_rate", "年折旧率", 90, "pct2"},
    {"dep", "年折旧额", 95, "f1"},
    {"cum_dep", "累计折旧", 95, "f1"},
    {"nbv", "期末净值", 95, "f1"},
};
// 摊销表
constexpr ColumnSpec kTable11[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"other_asset_base", "摊销基数", 100, "f1"},
    {"amort_rate", "年摊销率", 90, "pct2"},
    {"amort", "年摊销额", 95, "f1"},
    {"cum_amort", "累计摊销", 95, "f1"},
    {"amort_bs", "期末净值", 95, "f1"},
};
// 财务计划
constexpr ColumnSpec kTable12[] = {
    {"yr", "项目年", 55, "int"},
    {"k", "运营年", 55, "op"},
    {"cfo", "经营活动", 105, "f1"},
    {"cfi", "投资活动", 105, "f1"},
    {"cff", "筹资活动", 105, "f1"},
    {"cash_change", "现金净变动", 105, "f1"},
    {"cash", "期末现金", 105, "f1"},
    {"dsra_bal", "DSRA 余额", 95, "f1"},
    {"cash_recon", "勾稽差异", 100, "f4"},
};

// The pairing is by position: index i counts only the Annual entries of TABLE_NAMES, so index 3
// yields 还本付息表 and must stand beside kTable4. Reordering the Annual entries there still compiles
// but puts names over the wrong columns, so both lists have to change together. An index past the
// group's last entry fails to compile, because table_name then reaches its throw.
constexpr TableSpec kTables[] = {
    {table_name(TableGroup::Annual, 0), kTable1},
    {table_name(TableGroup::Annual, 1), kTable2},
    {table_name(TableGroup::Annual, 2), kTable3},
    {table_name(TableGroup::Annual, 3), kTable4},
    {table_name(TableGroup::Annual, 4), kTable5},
    {table_name(TableGroup::Annual, 5), kTable6},
    {table_name(TableGroup::Annual, 6), kTable7},
    {table_name(TableGroup::Annual, 7), kTable8},
    {table_name(TableGroup::Annual, 8), kTable9},
    {table_name(TableGroup::Annual, 9), kTable10},
    {table_name(TableGroup::Annual, 10), kTable11},
    {table_name(TableGroup::Annual, 11), kTable12},
};

// Also paired by position, here within the Structured group: index 2 is the LCOE table with type
// "def" and index 3 the WACC table with type "combo".
constexpr SpecialTable kSpecialTables[] = {
    {table_name(TableGroup::Structured, 0), "glossary"},
    {table_name(TableGroup::Structured, 1), "decision"},
    {table_name(TableGroup::Structured, 2), "def"},
    {table_name(TableGroup::Structured, 3), "combo"},
};

// Columns in units other than 10,000 CNY.
constexpr std::string_view kNonMoneyColumns[] = {
    "yr", "k",
    "h_plant", "h_storage",
    "gen_plant", "gen_guar", "gen_over", "gen_mkt", "gen_storage",
    "dscr", "icr",
    "dep_rate", "amort_rate",
};
// clang-format on

constexpr auto kSeriesNames = [] {
  // The length follows kTables, so a table added there appears here without another edit. The
  // copied views point at string literals and stay valid for the whole run.
  std::array<std::string_view, std::size(kTables)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = kTables[i].name;
  return out;
}();

// Annual names fill slots 0 to 11 and structured names slots 12 to 15. The single running index
// keeps the second loop directly behind the first, which gives the order promised for
// ALL_TABLE_NAMES.
constexpr auto kAllTableNames = [] {
  std::array<std::string_view, std::size(kTables) + std::size(kSpecialTables)> out{};
  std::size_t i = 0;
  for (const auto& t : kTables) out[i++] = t.name;
  for (const auto& t : kSpecialTables) out[i++] = t.name;
  return out;
}();

// Where a column's values live, found once per column.
struct ColumnSource {
  // find_source sets exactly one of the two pointers, and at() relies on that: with real null it
  // dereferences ints unchecked. Neither pointer owns its data, so the model result and the extras
  // must outlive the ColumnSource.
  const engine::Series* real = nullptr;
  const std::vector<int>* ints = nullptr;

  // Integer columns such as year counters are widened to double so that scaling and formatting
  // need only one path. The index is checked by at() on the container, so a series shorter than
  // the requested year throws instead of reading past its end.
  double at(std::size_t i) const {
    if (real) return real->at(i);
    return static_cast<double>(ints->at(i));
  }
};

// A derived series hides a record field of the same name, because the extras are searched first.
// The result points into m or extra and copies no values.
ColumnSource find_source(const engine::ModelResult& m, const ExtraSeries& extra, std::string_view src) {
  if (const engine::Series* s = find_extra(extra, src)) return {s, nullptr};
  if (const engine::RecordField* f = engine::find_record_field(src)) {
    switch (f->kind) {
      case engine::RecordKind::RealSeries:
        // The field descriptor stores a pointer to member, so one descriptor serves any
        // ModelResult; applying it to m selects this record's own series.
        return {&(m.*(f->series)), nullptr};
      case engine::RecordKind::IntSeries:
      // Flags are stored as vector<int> like the integer series, so both kinds share the ints
      // pointer.
      case engine::RecordKind::FlagSeries:
        return {nullptr, &(m.*(f->ints))};
      // A field of another kind has no value per year. It leaves the switch and ends in the same
      // exception as an unknown name.
      default:
        break;
    }
  }
  throw std::out_of_range("no annual series named " + std::string(src));
}

}  // namespace

// The extern declarations in the header give these const objects external linkage; without them a
// const at namespace scope would be local to this translation unit. Each span views a static
// array, so it can be copied and kept freely.
const std::span<const TableSpec> TABLE_SPECS{kTables};
const std::span<const std::string_view> SERIES_NAMES{kSeriesNames};
const std::span<const SpecialTable> SPECIAL_TABLES{kSpecialTables};
const std::span<const std::string_view> ALL_TABLE_NAMES{kAllTableNames};

std::string_view table_name_en(std::string_view name) {
  // The page's wording wins over the sheet's: 损益表 gives "P&L Statement", not "Income Statement".
  // Entries with an empty page_en, such as 情景对比, and names absent from the list fall through to
  // the dictionary.
  if (const TableName* t = find_table_name(name); t && !t->page_en.empty()) return t->page_en;
  return en(name);
}

double resolve_value(const engine::ModelResult& m, const ExtraSeries& extra, std::string_view src, int i) {
  // Tested before the cast below, which would turn -1 into the largest size_t and hide the real
  // cause of the failure.
  if (i < 0) throw std::out_of_range("negative year index");
  // The name is looked up again on every call, which suits single values; write_series_table keeps
  // its sources instead.
  return find_source(m, extra, src).at(static_cast<std::size_t>(i));
}

// Works by exclusion: a name not listed in kNonMoneyColumns, even an unknown one, counts as money.
// A new ratio or quantity column must be added to that list, or a scale of 0.14 would turn a ratio
// of 1.30 into 0.182.
bool is_money_column(std::string_view src) {
  for (auto s : kNonMoneyColumns)
    if (s == src) return false;
  return true;
}

Json series_table(const engine::ModelResult& m, const ExtraSeries& extra, const TableSpec& table_spec,
                  double money_scale) {
  // Going through text costs a write and a parse, but leaves one definition of the table's layout.
  return Json::parse(
      write_json([&](JsonWriter& w) { write_series_table(w, m, extra, table_spec, money_scale); }));
}

void write_series_table(JsonWriter& w, const engine::ModelResult& m, const ExtraSeries& extra,
                        const TableSpec& table_spec, double money_scale) {
  // Both vectors run parallel to table_spec.cols. They are filled before the first write, so an
  // unknown source name throws while w is still untouched.
  std::vector<ColumnSource> sources;
  std::vector<double> scales;
  for (const auto& c : table_spec.cols) {
    sources.push_back(find_source(m, extra, c.src));
    scales.push_back(is_money_column(c.src) ? money_scale : 1.0);
  }
  w.begin_object();
  w.member("type", "series");
  w.member("name_en", table_name_en(table_spec.name));
  // The arrays cols, cols_en and kinds and each row's cells are matched by index alone, so all of
  // them must walk table_spec.cols in the same order.
  w.key("cols");
  w.begin_array();
  for (const auto& c : table_spec.cols) w.text(c.title);
  w.end_array();
  w.key("cols_en");
  w.begin_array();
  for (const auto& c : table_spec.cols) w.text(en(c.title));
  w.end_array();
  w.key("kinds");
  w.begin_array();
  for (const auto& c : table_spec.cols) w.text(c.kind);
  w.end_array();
  w.key("rows");
  w.begin_array();
  // Every source needs at least m.n values, since at() throws on a shorter one. With m.n at 0 the
  // headings are still written and rows is an empty array.
  for (std::size_t i = 0; i < static_cast<std::size_t>(m.n); ++i) {
    w.begin_object();
    // k is repeated as a number beside the formatted cells, and is 0 for a year beyond the end of
    // m.k.
    w.member_integer("k", i < m.k.size() ? m.k[i] : 0);
    w.key("cells");
    w.begin_array();
    // Scaling comes before formatting, so rounding applies to the converted amount: at a scale of
    // 0.14 a revenue of 1000 reaches fmt_cell as 140. A NaN, as in dscr without debt service,
    // stays NaN and is left to fmt_cell.
    for (std::size_t c = 0; c < table_spec.cols.size(); ++c)
      w.text(fmt_cell(sources[c].at(i) * scales[c], table_spec.cols[c].kind));
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// Needs no model result: it describes the tables, not their values, in the order of
// ALL_TABLE_NAMES.
void write_table_list(JsonWriter& w) {
  // Writes one array with an entry per column; pick chooses which text of the column goes in, so
  // the three arrays stay aligned.
  auto texts = [&w](std::string_view k, const TableSpec& table_spec, auto pick) {
    w.key(k);
    w.begin_array();
    for (const auto& c : table_spec.cols) w.text(pick(c));
    w.end_array();
  };
  w.begin_array();
  for (const auto& table_spec : kTables) {
    w.begin_object();
    w.member("name", table_spec.name);
    // The lookup can be dereferenced without a null test because every name in kTables came from
    // TABLE_NAMES through table_name.
    w.member("key", find_table_name(table_spec.name)->key);
    w.member("name_en", table_name_en(table_spec.name));
    w.member("type", "series");
    texts("cols", table_spec, [](const auto& c) { return c.title; });
    texts("cols_en", table_spec, [](const auto& c) { return en(c.title); });
    texts("kinds", table_spec, [](const auto& c) { return c.kind; });
    w.end_object();
  }
  // Structured tables have no fixed column list, so only their names, key and type are given.
  for (const auto& t : kSpecialTables) {
    w.begin_object();
    w.member("name", t.name);
    w.member("key", find_table_name(t.name)->key);
    w.member("name_en", table_name_en(t.name));
    w.member("type", t.type);
    w.end_object();
  }
  w.end_array();
}

void write_sheet_list(JsonWriter& w) {
  w.begin_array();
  for (const TableName& t : TABLE_NAMES) {
    // The group decides, not an empty page_en, since comparison tables leave that empty too.
    if (t.group != TableGroup::SheetOnly) continue;
    w.begin_object();
    w.member("name", t.zh);
    w.member("key", t.key);
    w.member("name_en", t.sheet_en);
    w.end_object();
  }
  w.end_array();
}

}  // namespace trevna::schema
