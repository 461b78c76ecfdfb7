// The scenario comparison and the driver and loan-tenor sensitivities the page
// ran on the exported case, as sheets of figures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "export/languages.h"
#include "export/sheets.h"
#include "export/table_words.h"
#include "export/translate.h"
#include "export/unit_labels.h"
#include "export/utf8.h"
#include "schema/coerce.h"
#include "schema/fields.h"
#include "schema/format.h"
#include "schema/table_names.h"

namespace trevna::xport {
namespace {

// One language's line of a text given in Chinese and English: the pack's
// translation, English where the pack has none.
std::string line_in(std::string_view code, std::string_view zh, std::string_view en,
                    const SheetContext& ctx) {
  // Chinese and English are answered from the given texts, so a pack is read only for the other
  // codes. Both Chinese codes besides Traditional take the text as it stands.
  if (code == "zh" || code == "zh-CN") return std::string(zh);
  if (code == "zh-TW") return to_tw(zh);
  if (code == "en") return std::string(en);
  std::string line = text_in(code, zh, ctx.packs);
  // An ideograph left in the pack's answer is taken as a sign that the text was not translated,
  // and the whole line falls back to English rather than showing mixed scripts.
  return has_ideograph(line) ? std::string(en) : line;
}

// Returns a reference, either into the context or to the static pair, so the context must outlive
// its use. An empty list of codes means Chinese and English.
const std::vector<std::string>& pair_codes_of(const SheetContext& ctx) {
  static const std::vector<std::string> fallback{"zh", "en"};
  return ctx.codes.empty() ? fallback : ctx.codes;
}

// Lines joined, each once.
void add_line(std::string& out, const std::string& line) {
  // Both sides are wrapped in line breaks so that only a whole line counts as a repeat: "IRR" is
  // still added after "Project IRR", but a second "LCOE" is dropped. Empty lines are dropped too,
  // so the result has no blank lines from here.
  if (line.empty() || ("\n" + out + "\n").find("\n" + line + "\n") != std::string::npos) return;
  out += (out.empty() ? "" : "\n") + line;
}

// A text given in Chinese and English, in the workbook's language(s).
std::string both(std::string_view zh, std::string_view en, const SheetContext& ctx) {
  // The single-language settings return at once, and "bi" puts Chinese above English, or one line
  // when the two are equal or the English is empty. Any other setting falls through to the loop
  // over the context's codes.
  if (ctx.lang == "en") return std::string(en);
  if (ctx.lang == "zh-CN") return std::string(zh);
  if (ctx.lang == "zh-TW") return to_tw(zh);
  if (ctx.lang == "bi")
    return zh == en || en.empty() ? std::string(zh) : std::string(zh) + "\n" + std::string(en);
  std::string out;
  // The codes' order is the order of the lines. Two languages that fall back to the same English
  // give one line, as add_line drops the repeat.
  for (const auto& code : pair_codes_of(ctx)) add_line(out, line_in(code, zh, en, ctx));
  return out;
}

// A heading of amounts in the export's currency and scale.
std::string money_head(std::string_view zh, std::string_view en, const SheetContext& ctx) {
  // The unit comes from the export's money settings, so a heading made here fits only figures
  // already converted to that currency and scale.
  return unit_label(zh, en, ctx.money.unit(schema::unit::kMoney), ctx);
}

// Units per model unit of a comparison answer's currency record: from the
// model units per unit where that is the figure given with more digits, else
// the rate.
double rate_of(const Json& ccy) {
  const Json& fx = base::member(ccy, "fx");
  const Json& yuan_per = base::member(fx, "yuan_per");
  // With 8 model units to one unit of the currency this gives 1 / 8 = 0.125. Below 1 the figure is
  // passed over and the record's own rate is used.
  if (yuan_per.is_number() && yuan_per.get<double>() >= 1.0) return 1.0 / yuan_per.get<double>();
  const Json& rate = base::member(ccy, "rate");
  // A missing, zero or negative rate gives NaN. It carries through the multiplications in
  // figure_factor, and put_figure then leaves the cells empty instead of showing amounts in the
  // wrong currency.
  return rate.is_number() && rate.get<double>() > 0.0 ? rate.get<double>() : std::nan("");
}

// The factor that takes a figure of a comparison answer, in the unit the
// answer names (the display currency it was run in; the model currency in 万
// without a unit), to the export's currency and scale.
double figure_factor(const Json& unit, const Json& ccy, const schema::UnitDef& def, const SheetContext& ctx) {
  // Units without a currency need no conversion, so neither the answer's unit nor its currency
  // record is read for them.
  if (!schema::takes_currency(def)) return 1.0;
  const std::optional<schema::Unit> given = schema::unit_from_json(unit);
  const std::string from = given ? given->ccy : ctx.inputs.ccy;
  // The scale is worked out apart from the currency: an answer in units of 10,000 exported in
  // units of 1,000,000 gives 0.01. A price takes a currency but may take no scale, and then the
  // factor is 1.
  const double scale = schema::takes_scale(def)
                           ? static_cast<double>(given ? given->scale : schema::kScaleWan) /
                                 static_cast<double>(ctx.money.scale)
                           : 1.0;
  // The same currency on both sides needs no rate, so this return comes before rate_of and works
  // even when the answer carries no usable currency record.
  if (from == ctx.money.ccy) return scale;
  // Another currency: back to the model's at the answer's rate, on at the export's.
  const double rate = from == ctx.inputs.ccy ? 1.0 : rate_of(ccy);
  // Dividing by the answer's rate leads back to the model currency, and multiplying by the
  // export's rate leads on from there. With an answer rate of 0.125 and an export rate of 0.5, a
  // figure of 100 becomes 800 and then 400, a factor of 4.
  return scale * ctx.money.rate / rate;
}

// An input's figure at the variant's scale of the model currency.
double input_figure(const schema::Unit& unit, double value, const SheetContext& ctx) {
  // Only units that take a scale are converted; percentages, years, counts and the like pass
  // through unchanged.
  return schema::takes_scale(*unit.def) ? ctx.inputs.amount(value) : value;
}

// NaN stands for "no figure" throughout these sheets: a missing key, a null, a text or a parent
// that is no object all give it. Callers can multiply or subtract the result without a check,
// since NaN stays NaN until put_figure turns it into an empty cell.
double number_at(const Json& obj, const char* key) {
  if (!obj.is_object()) return std::nan("");
  auto it = obj.find(key);
  return it != obj.end() && it->is_number() ? it->get<double>() : std::nan("");
}

// The counterpart of number_at for texts: whatever is not a string under the key reads as empty,
// so a lookup by that text simply finds nothing.
std::string text_at(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A figure, or an empty cell where there is none.
void put_figure(SheetModel& s, int row, int col, double value, NumberFormat format, int decimals) {
  // Infinity is left out like NaN. A true zero is finite and is shown, so an empty cell and a 0
  // mean different things to the reader.
  if (std::isfinite(value))
    s.put(row, col, value, number_style(format, decimals));
  else
    s.put(row, col, std::monostate{});
}

// Heads fill the row from column 0 without gaps, so a column that should have no heading needs an
// empty string in its place, as in the input table of cases_sheet.
void put_heads(SheetModel& s, int row, const std::vector<std::string>& heads) {
  for (std::size_t c = 0; c < heads.size(); ++c) s.put(row, static_cast<int>(c), heads[c], styles::header());
  s.heights[row] = 30.0;
}

void put_title(SheetModel& s, int row, std::string text, int last_col) {
  Style title = styles::title();
  title.fill = styles::kSectionTitleFill;
  s.put(row, 0, std::move(text), title);
  s.merge(row, 0, row, last_col);
}

// Wrapping matters because both() joins the languages with line breaks, which a spreadsheet cell
// shows as separate lines only when it wraps.
Style label_style() {
  Style s;
  s.wrap = true;
  s.v = VAlign::Center;
  return s;
}

// Accepts a bare array as well as an object holding one under "rows". The result is a reference
// into the answer or to a static empty array, so callers may keep it as long as the answer lives,
// and can loop over it without testing the answer's shape.
const Json& rows_of(const Json& answer) {
  static const Json empty = Json::array();
  if (answer.is_array()) return answer;
  if (!answer.is_object()) return empty;
  auto it = answer.find("rows");
  return it != answer.end() && it->is_array() ? *it : empty;
}

// The driver sensitivity: one row per driver and change.
int driver_table(SheetModel& s, int r, const Json& answer, const SheetContext& ctx) {
  const std::vector<std::string> heads = {
      both("驱动因素", "Driver", ctx),        both("单位", "Unit", ctx),
      both("基准值", "Base value", ctx),      both("变动", "Change", ctx),
      both("全投资 IRR", "Project IRR", ctx), both("全投资 MIRR", "Project MIRR", ctx),
      both("资本金 IRR", "Equity IRR", ctx),  money_head("全投资 NPV", "Project NPV", ctx),
      both("最小 DSCR", "Min DSCR", ctx),
  };
  put_title(s, r, both("驱动因素敏感性", "Driver sensitivity", ctx), static_cast<int>(heads.size()) - 1);
  put_heads(s, r + 1, heads);
  r += 2;
  // The labels are matched to the answer's cells by position alone, so those must come in the
  // order minus, base, plus.
  const std::string levels[] = {"−10%", both("基准", "Base", ctx), "+10%"};
  for (const Json& row : rows_of(answer)) {
    const std::string key = text_at(row, "key");
    const schema::Field* field = schema::find_field(key);
    const schema::Unit unit = field ? input_unit(*field, ctx) : schema::Unit{};
    const bool percent = schema::param_kind(key) == "pct";
    const Json& cells = row.is_object() && row.contains("cells") ? row["cells"] : Json();
    // Captures r by reference, so each call writes the driver's name, unit and base value on the
    // row then current. They are repeated on all three rows of a driver, which keeps every row
    // complete by itself.
    const auto put_driver = [&] {
      s.put(r, 0, both(text_at(row, "label"), text_at(row, "label_en"), ctx), label_style());
      s.put(r, 1, unit_cell(unit, ctx, percent));  // a percentage shows its "%"
      // Decimals follow the size of the base value: 1542 shows none, 0.35 shows four and 12.5
      // shows two. A missing value fails both tests and ends as an empty cell.
      const double base = input_figure(unit, number_at(row, "base"), ctx);
      if (percent)
        put_figure(s, r, 2, base, NumberFormat::Percent, 2);
      else
        put_figure(s, r, 2, base, NumberFormat::Fixed,
                   base == std::trunc(base) ? 0
                   : std::abs(base) < 10.0  ? 4
                                            : 2);
    };
    // A driver that changes no result under these settings: one row with the
    // mark and its reason, as the page shows it.
    if (row.is_object() && row.value("effect", true) == false) {
      put_driver();
      s.put(r, 3,
            both("无影响", "No effect", ctx) + "\n" +
                both(text_at(row, "reason"), text_at(row, "reason_en"), ctx),
            label_style());
      // The reason runs across the result columns, 3 to 8, which would otherwise stand empty.
      s.merge(r, 3, r, static_cast<int>(heads.size()) - 1);
      ++r;
      continue;
    }
    for (std::size_t level = 0; level < 3; ++level) {
      put_driver();
      s.put(r, 3, levels[level]);
      // A short or missing list of cells still yields all three rows: the null value used here
      // makes each number_at return NaN, and the figures stay empty.
      const Json& cell = cells.is_array() && level < cells.size() ? cells[level] : Json();
      put_figure(s, r, 4, number_at(cell, "irr"), NumberFormat::Percent, 2);
      put_figure(s, r, 5, number_at(cell, "mirr"), NumberFormat::Percent, 2);
      put_figure(s, r, 6, number_at(cell, "eq_irr"), NumberFormat::Percent, 2);
      // NPV is the one result here that carries money. It is converted by the export's settings
      // alone, with no unit read from the answer as figure_factor does, so it has to arrive in the
      // model's own currency and scale.
      put_figure(s, r, 7, ctx.money.amount(number_at(cell, "npv")), NumberFormat::Decimal, 2);
      put_figure(s, r, 8, number_at(cell, "dscr"), NumberFormat::Fixed, 2);
      ++r;
    }
  }
  return r;
}

// The loan-tenor sensitivity: one row per tenor.
int tenor_table(SheetModel& s, int r, const Json& answer, const SheetContext& ctx) {
  const std::vector<std::string> heads = {
      both("借款期限（年）", "Loan tenor (yr)", ctx), both("全投资 IRR", "Project IRR", ctx),
      both("全投资 MIRR", "Project MIRR", ctx),       both("资本金 IRR", "Equity IRR", ctx),
      both("资本金 MIRR", "Equity MIRR", ctx),        both("最小 DSCR", "Min DSCR", ctx),
  };
  put_title(s, r, both("借款期限敏感性", "Loan tenor sensitivity", ctx), static_cast<int>(heads.size()) - 1);
  put_heads(s, r + 1, heads);
  r += 2;
  for (const Json& row : rows_of(answer)) {
    put_figure(s, r, 0, number_at(row, "term"), NumberFormat::Plain, 0);
    put_figure(s, r, 1, number_at(row, "pirr"), NumberFormat::Percent, 2);
    put_figure(s, r, 2, number_at(row, "pmirr"), NumberFormat::Percent, 2);
    put_figure(s, r, 3, number_at(row, "eirr"), NumberFormat::Percent, 2);
    put_figure(s, r, 4, number_at(row, "emirr"), NumberFormat::Percent, 2);
    put_figure(s, r, 5, number_at(row, "dscr"), NumberFormat::Fixed, 2);
    ++r;
  }
  return r;
}

// A metric's figure format: IRRs as percentages, money, ratios, LCOE.
struct MetricShape {
  std::string_view key, zh, en;
  NumberFormat format;
  int decimals;
  const schema::UnitDef* unit;  // money: an amount or a price; else null
};
// A metric must have an entry here to appear: both sheets skip keys that metric_shape does not
// find. A new money metric also needs its unit, or its figures stay unconverted and its heading
// names no currency.
constexpr MetricShape kMetricShapes[] = {
    {"project_irr", "全投资 IRR", "Project IRR", NumberFormat::Percent, 2, nullptr},
    {"equity_irr", "资本金 IRR", "Equity IRR", NumberFormat::Percent, 2, nullptr},
    {"project_npv", "全投资 NPV", "Project NPV", NumberFormat::Decimal, 2, &schema::unit::kMoney},
    {"equity_npv", "资本金 NPV", "Equity NPV", NumberFormat::Decimal, 2, &schema::unit::kMoney},
    {"min_dscr", "最小 DSCR", "Min DSCR", NumberFormat::Fixed, 2, nullptr},
    {"lcoe", "LCOE", "LCOE", NumberFormat::Fixed, 4, &schema::unit::kPricePerKwh},
    {"project_payback", "回收期（年）", "Payback (yr)", NumberFormat::Fixed, 1, nullptr},
};
// Returns a pointer into the static table, which stays valid for good, or null for an unknown key;
// callers must test for null before using it.
const MetricShape* metric_shape(std::string_view key) {
  for (const auto& m : kMetricShapes)
    if (m.key == key) return &m;
  return nullptr;
}
// Heading and factor must agree: both this and metric_factor branch on the same unit pointer, so a
// metric whose heading names the export's currency is also converted to it.
std::string metric_head(const MetricShape& m, const SheetContext& ctx) {
  return m.unit ? unit_label(m.zh, m.en, ctx.money.unit(*m.unit), ctx) : both(m.zh, m.en, ctx);
}
// The factor from an answer's figures of a metric to the export's.
double metric_factor(const MetricShape& m, const Json& unit, const Json& answer, const SheetContext& ctx) {
  return m.unit ? figure_factor(unit, base::member(answer, "ccy"), *m.unit, ctx) : 1.0;
}

// A section heading over the columns 0…last_col.
void put_section(SheetModel& s, int row, std::string text, int last_col) {
  s.put(row, 0, std::move(text), styles::section());
  s.merge(row, 0, row, last_col);
}

// A distribution not named here is shown by its raw key rather than dropped, so the row still
// tells what was used.
std::string distribution_name(std::string_view dist, const SheetContext& ctx) {
  if (dist == "normal") return both("正态", "Normal", ctx);
  if (dist == "triangular") return both("三角", "Triangular", ctx);
  if (dist == "uniform") return both("均匀", "Uniform", ctx);
  return std::string(dist);
}

// A form text as a figure when it is one ("1542", "4.9"), else the text in the
// workbook's language(s) (a choice such as "光伏").
CellValue form_text_cell(const std::string& text, const SheetContext& ctx) {
  // Thousands separators are removed first, since strtod would stop at them: "1,542" would read as
  // 1 but now gives 1542.
  std::string plain;
  for (char c : text)
    if (c != ',') plain += c;
  if (!plain.empty()) {
    char* end = nullptr;
    const double v = std::strtod(plain.c_str(), &end);
    // The whole text must be used up for it to count as a number, so "4.9 m" stays text. Words
    // that strtod accepts, such as "inf" and "nan", are turned away by the finite test.
    if (end == plain.c_str() + plain.size() && std::isfinite(v)) return v;
  }
  return ctx.tr(text, true);
}

// An input's form text in its cell: an amount at the export's scale, another
// figure as typed, a choice in the workbook's language(s).
void put_input_value(SheetModel& s, int r, int col, const schema::Unit& unit, const std::string& text,
                     const SheetContext& ctx) {
  CellValue cell = form_text_cell(text, ctx);
  // The pointer looks into the cell itself, so it may be used only while the cell is unchanged.
  // The cell is moved away only in the last branch, where there is no number.
  const double* number = std::get_if<double>(&cell);
  // Without a known unit a number is never scaled but shown as typed, with no decimals when whole
  // and four otherwise: 1542 stays 1542, 4.9 shows as 4.9000.
  if (number && unit.def && schema::takes_scale(*unit.def))
    put_figure(s, r, col, input_figure(unit, *number, ctx), NumberFormat::Decimal, 2);
  else if (number)
    s.put(r, col, *number, number_style(NumberFormat::Fixed, *number == std::trunc(*number) ? 0 : 4));
  else
    s.put(r, col, std::move(cell), label_style());
}

// A text without a line break is returned whole, because find then gives npos and substr takes
// everything.
std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

// Writes four blocks down one sheet with a running row r: settings and probabilities, uncertain
// inputs, statistics, and a note. Each block is read from its own member of the answer; where that
// is missing the section heading stays and its rows are left out, so a partial answer still gives
// a sheet.
SheetModel risk_sheet(const Json& answer, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kRiskTable, ctx.lang));
  constexpr int kLast = 10;  // the widest table: the statistics
  int r = 0;
  put_title(s, r++, both("蒙特卡洛风险分析", "Monte Carlo risk analysis", ctx), kLast);

  // The run: its size, seed, what was not run and the two thresholds.
  put_section(s, r++, both("模拟设置", "Run settings", ctx), kLast);
  // Writes one label and figure on row r and then moves r on, so the fact just written is at r -
  // 1. A missing figure still takes its row, with the value cell empty.
  const auto put_fact = [&](std::string label, double value, NumberFormat format, int decimals) {
    s.put(r, 0, std::move(label), label_style());
    put_figure(s, r, 1, value, format, decimals);
    ++r;
  };
  put_fact(both("模拟次数", "Runs", ctx), number_at(answer, "runs"), NumberFormat::Integer, 0);
  put_fact(both("随机种子", "Seed", ctx), number_at(answer, "seed"), NumberFormat::Plain, 0);
  put_fact(both("有效次数", "Valid runs", ctx), number_at(answer, "valid"), NumberFormat::Integer, 0);
  put_fact(both("超出范围", "Out of range", ctx), number_at(answer, "out_of_range"), NumberFormat::Integer,
           0);
  put_fact(both("模型拒绝", "Rejected", ctx), number_at(answer, "rejected"), NumberFormat::Integer, 0);
  // The hurdle comes in per cent while the percentage format takes fractions, so 8 is written as
  // 0.08. The probabilities below are already fractions and are not divided.
  put_fact(both("资本金 IRR 门槛", "Equity IRR hurdle", ctx), number_at(answer, "hurdle") / 100.0,
           NumberFormat::Percent, 2);
  put_fact(both("DSCR 约束", "DSCR covenant", ctx), number_at(answer, "covenant"), NumberFormat::Fixed, 2);
  const Json& below = answer.is_object() && answer.contains("below") ? answer["below"] : Json();
  const Json& below_runs =
      answer.is_object() && answer.contains("below_runs") ? answer["below_runs"] : Json();
  // Beside each share, the runs it is taken over (answers of older runs do not say).
  const auto put_over = [&](const char* metric) {
    const double over = number_at(below_runs, metric);
    if (!std::isfinite(over)) return;
    s.put(
        r - 1, 2,
        message_in_variant({{"code", "risk.over_runs"}, {"args", {{"runs", schema::fmt_num(over, 0)}}}}, ctx),
        label_style());
  };
  put_fact(both("资本金 IRR 低于门槛的概率", "Probability equity IRR below hurdle", ctx),
           number_at(below, "equity_irr"), NumberFormat::Percent, 2);
  put_over("equity_irr");
  put_fact(both("最小 DSCR 低于约束的概率", "Probability min DSCR below covenant", ctx),
           number_at(below, "min_dscr"), NumberFormat::Percent, 2);
  put_over("min_dscr");
  const Json& correlation =
      answer.is_object() && answer.contains("correlation") ? answer["correlation"] : Json();
  // The correlation row appears only when the answer holds an object for it; a run without one
  // leaves no empty row behind.
  if (correlation.is_object()) {
    s.put(r, 0, both("相关性", "Correlation", ctx), label_style());
    put_figure(s, r, 1, number_at(correlation, "rho"), NumberFormat::Fixed, 2);
    s.put(r, 2,
          field_label(text_at(correlation, "first"), ctx) + " ↔ " +
              field_label(text_at(correlation, "second"), ctx),
          label_style());
    s.merge(r, 2, r, kLast);
    ++r;
  }
  ++r;

  // The uncertain inputs with their distributions, in the field's own units.
  put_section(s, r++, both("不确定输入", "Uncertain inputs", ctx), kLast);
  put_heads(s, r++,
            {both("参数", "Parameter", ctx), both("单位", "Unit", ctx), both("分布", "Distribution", ctx),
             both("均值", "Mean", ctx), both("标准差", "Std. dev.", ctx), both("最小值", "Low", ctx),
             both("最可能值", "Mode", ctx), both("最大值", "High", ctx)});
  const Json& inputs = answer.is_object() && answer.contains("inputs") ? answer["inputs"] : Json();
  for (const Json& in : inputs.is_array() ? inputs : Json::array()) {
    const std::string key = text_at(in, "key");
    const schema::Field* field = schema::find_field(key);
    const schema::Unit unit = field ? input_unit(*field, ctx) : schema::Unit{};
    s.put(r, 0, field_label(key, ctx), label_style());
    s.put(r, 1, unit_cell(unit, ctx));
    s.put(r, 2, distribution_name(text_at(in, "dist"), ctx));
    // The order must match the headings in columns 3 to 7. A distribution that lacks one of these
    // parameters gets an empty cell there.
    const char* members[] = {"mean", "sd", "low", "mode", "high"};
    for (int i = 0; i < 5; ++i) {
      const double v = input_figure(unit, number_at(in, members[i]), ctx);
      put_figure(s, r, 3 + i, v, NumberFormat::Fixed, v == std::trunc(v) ? 0 : std::abs(v) < 10.0 ? 4 : 2);
    }
    ++r;
  }
  ++r;

  // The statistics of each metric.
  put_section(s, r++, both("统计结果", "Statistics", ctx), kLast);
  put_heads(
      s, r++,
      {both("指标", "Metric", ctx), both("基准", "Base", ctx), both("均值", "Mean", ctx),
       both("标准差", "Std. dev.", ctx), "P10", "P50", "P90", "P99", both("有效次数", "Valid runs", ctx),
       both("缺失", "No value", ctx), message_in_variant({{"code", "risk.lender_case"}}, ctx)});
  const Json& metrics = answer.is_object() && answer.contains("metrics") ? answer["metrics"] : Json();
  for (const Json& m : metrics.is_array() ? metrics : Json::array()) {
    const MetricShape* shape = metric_shape(text_at(m, "metric"));
    if (!shape) continue;
    // The unit is read from each metric, the currency record from the answer as a whole, so
    // amounts and prices in the same run each get their own factor.
    const double factor = metric_factor(*shape, base::member(m, "unit"), answer, ctx);
    s.put(r, 0, metric_head(*shape, ctx), label_style());
    // The standard deviation can share the factor of the other statistics because the conversion
    // is a pure multiplication with no offset. The order must match the headings in columns 1 to
    // 7; the counts after them are not scaled.
    const char* members[] = {"base", "mean", "std", "p10", "p50", "p90", "p99"};
    for (int i = 0; i < 7; ++i)
      put_figure(s, r, 1 + i, number_at(m, members[i]) * factor, shape->format, shape->decimals);
    put_figure(s, r, 8, number_at(m, "count"), NumberFormat::Integer, 0);
    put_figure(s, r, 9, number_at(m, "missing"), NumberFormat::Integer, 0);
    // The percentile a lender takes: the low value, but the high one for a cost.
    const std::string lender = text_at(m, "lender_case");
    // Any other value, or none, leaves the cell empty.
    if (lender == "p10" || lender == "p90") s.put(r, 10, lender == "p10" ? "P10" : "P90");
    ++r;
  }
  s.put(r, 0, message_in_variant({{"code", "risk.percentile_note"}}, ctx), styles::footer());
  s.merge(r, 0, r, kLast);
  s.widths = {{0, 30}, {1, 12}, {2, 12}, {3, 12}, {4, 12}, {5, 12},
              {6, 12}, {7, 12}, {8, 10}, {9, 10}, {10, 12}};
  return s;
}

// All tables share one column layout, fixed by case_col, so a case stands in the same column in
// its metrics, inputs and cash flows. The order of "names" sets the order of cases, and the lists
// of values are matched to it by position.
SheetModel cases_sheet(const Json& answer, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kCasesTable, ctx.lang));
  std::vector<std::string> names;
  if (answer.is_object() && answer.contains("names") && answer["names"].is_array())
    for (const Json& n : answer["names"])
      names.push_back(n.is_string() ? ctx.tr(n.get<std::string>(), false) : "");
  const int n = static_cast<int>(names.size());
  // Figures side by side: the first case, then each other case with its
  // difference to the first.
  const int last = n > 0 ? 2 * n - 1 : 1;
  std::vector<std::string> heads_after;
  for (int i = 0; i < n; ++i) {
    heads_after.push_back(names[static_cast<std::size_t>(i)]);
    if (i > 0)
      heads_after.push_back(both("差异", "Difference", ctx) + "\n" +
                            first_line(names[static_cast<std::size_t>(i)]) + " − " + first_line(names[0]));
  }
  // The column of case i: the first after the labels, the others each before its difference.
  const auto case_col = [](int i) { return i == 0 ? 1 : 2 * i; };
  const auto figure_heads = [&](std::string first) {
    std::vector<std::string> heads{std::move(first)};
    heads.insert(heads.end(), heads_after.begin(), heads_after.end());
    return heads;
  };
  const auto put_side_by_side = [&](int row, const std::vector<double>& values, NumberFormat format,
                                    int decimals) {
    // Runs over the cases, not the values, so extra values are ignored and missing ones become
    // empty cells. An empty list writes nothing, which also keeps values.front() from being called
    // on it.
    for (int i = 0; i < n && !values.empty(); ++i) {
      const double v =
          static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : std::nan("");
      const int col = case_col(i);
      put_figure(s, row, col, v, format, decimals);
      // The difference is absolute, not relative: IRRs of 0.08 and 0.095 give 0.015, shown as
      // 1.50%. If either side is missing the result is NaN and the cell stays empty.
      if (i > 0) put_figure(s, row, col + 1, v - values.front(), format, decimals);
    }
  };
  int r = 0;

  put_section(s, r++, both("核心指标", "Headline metrics", ctx), last);
  put_heads(s, r++, figure_heads(both("指标", "Metric", ctx)));
  const Json& metrics = answer.is_object() && answer.contains("metrics") ? answer["metrics"] : Json();
  for (const Json& m : metrics.is_array() ? metrics : Json::array()) {
    const MetricShape* shape = metric_shape(text_at(m, "key"));
    if (!shape) continue;
    std::vector<double> values;
    const double factor = metric_factor(*shape, base::member(m, "unit"), answer, ctx);
    const Json& given = m.contains("values") ? m["values"] : Json();
    // A value that is no number is kept as NaN, so the later ones stay under their own cases.
    for (const Json& v : given.is_array() ? given : Json::array())
      values.push_back((v.is_number() ? v.get<double>() : std::nan("")) * factor);
    s.put(r, 0, metric_head(*shape, ctx), label_style());
    put_side_by_side(r, values, shape->format, shape->decimals);
    ++r;
  }
  ++r;

  put_section(s, r++, both("不同的输入", "Inputs that differ", ctx), last);
  // In the columns of the cases above, the difference columns left empty.
  std::vector<std::string> input_heads(static_cast<std::size_t>(last) + 1);
  input_heads[0] = both("参数", "Parameter", ctx);
  for (int i = 0; i < n; ++i)
    input_heads[static_cast<std::size_t>(case_col(i))] = names[static_cast<std::size_t>(i)];
  put_heads(s, r++, input_heads);
  const Json& inputs = answer.is_object() && answer.contains("inputs") ? answer["inputs"] : Json();
  for (const Json& in : inputs.is_array() ? inputs : Json::array()) {
    const std::string key = text_at(in, "key");
    const schema::Field* field = schema::find_field(key);
    const schema::Unit unit = field ? input_unit(*field, ctx) : schema::Unit{};
    // A key that no field answers to is shown as it is, so the difference is still listed.
    s.put(r, 0, field ? input_label(*field, unit, ctx) : key, label_style());
    const Json& values = in.contains("values") ? in["values"] : Json();
    int i = 0;
    for (const Json& v : values.is_array() ? values : Json::array())
      put_input_value(s, r, case_col(i++), unit, v.is_string() ? v.get<std::string>() : std::string(), ctx);
    ++r;
  }
  ++r;

  // Cash flows by project year, over the years any case has.
  const Json& flows = answer.is_object() && answer.contains("cashflows") ? answer["cashflows"] : Json();
  std::vector<int> years;
  for (const Json& c : flows.is_array() ? flows : Json::array())
    if (c.is_object() && c.contains("yr") && c["yr"].is_array())
      for (const Json& y : c["yr"])
        if (y.is_number_integer()) years.push_back(y.get<int>());
  // The sort must come first, because unique removes only neighbouring repeats. Cases with years
  // 0–20 and 0–25 give one list of 0–25, and the shorter case has empty cells from 21 on.
  std::ranges::sort(years);
  years.erase(std::unique(years.begin(), years.end()), years.end());
  // One factor serves all cases and both tables, since the unit is read once from the answer and
  // not from each case.
  const double flow_factor =
      figure_factor(base::member(answer, "unit"), base::member(answer, "ccy"), schema::unit::kMoney, ctx);
  // Adds a whole table at the running row and leaves a blank row after it, so the calls below set
  // the order of the tables on the sheet.
  const auto flow_table = [&](const char* member, std::string title) {
    put_section(s, r++, std::move(title), last);
    put_heads(s, r++, figure_heads(both("年份", "Year", ctx)));
    for (int year : years) {
      std::vector<double> values;
      for (const Json& c : flows) {
        double v = std::nan("");
        const Json& yr = c.contains("yr") ? c["yr"] : Json();
        const Json& series = c.contains(member) ? c[member] : Json();
        // Finds the year by its value, not its position, so cases that start in different years
        // still line up. If a case lists a year twice, the last figure wins; a series shorter than
        // the years leaves the cell empty.
        for (std::size_t k = 0; yr.is_array() && k < yr.size(); ++k)
          if (yr[k] == year && series.is_array() && k < series.size() && series[k].is_number())
            v = series[k].get<double>() * flow_factor;
        // Added for every case, found or not, as put_side_by_side takes the position in the list
        // as the case number.
        values.push_back(v);
      }
      s.put(r, 0, static_cast<std::int64_t>(year), number_style(NumberFormat::Plain, 0));
      put_side_by_side(r, values, NumberFormat::Decimal, 2);
      ++r;
    }
    ++r;
  };
  flow_table("cf_project", money_head("全投资净现金流", "Project net cash flow", ctx));
  flow_table("cf_equity", money_head("资本金净现金流", "Equity net cash flow", ctx));
  s.freeze = {0, 1};
  s.widths[0] = 30;
  for (int c = 1; c <= last; ++c) s.widths[c] = 14;
  return s;
}

// Goes through the rows twice: first for the results, one line per scenario, then for the inputs
// each one sets. The heads stand in row 0 without a title above them, so the results begin at row
// 1.
SheetModel scenario_sheet(const Json& rows, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kScenariosTable, ctx.lang));
  put_heads(s, 0,
            {both("情景", "Scenario", ctx), both("全投资 IRR", "Project IRR", ctx),
             both("资本金 IRR", "Equity IRR", ctx), money_head("全投资 NPV", "Project NPV", ctx),
             money_head("资本金 NPV", "Equity NPV", ctx),
             unit_label("LCOE", "LCOE", ctx.money.unit(schema::unit::kPricePerKwh), ctx),
             both("最小 DSCR", "Min DSCR", ctx), both("全投资回收期（年）", "Project payback (yrs)", ctx)});
  s.freeze = {1, 1};
  int r = 1;
  bool own_seen = false;
  for (const Json& row : rows_of(rows)) {
    // The user's own scenarios follow the presets under a heading of their own.
    if (row.is_object() && row.value("own", false) && !own_seen) {
      own_seen = true;
      s.put(r, 0, both("自定义情景", "Own scenarios", ctx), styles::section());
      s.merge(r, 0, r, 7);
      ++r;
    }
    s.put(r, 0, both(text_at(row, "name"), text_at(row, "name_en"), ctx), label_style());
    put_figure(s, r, 1, number_at(row, "project_irr"), NumberFormat::Percent, 2);
    put_figure(s, r, 2, number_at(row, "equity_irr"), NumberFormat::Percent, 2);
    // Amounts and the price are converted by the export's settings alone, so this answer has to
    // carry them in the model's own units, unlike the figures of cases_sheet, which name theirs.
    put_figure(s, r, 3, ctx.money.amount(number_at(row, "project_npv")), NumberFormat::Decimal, 2);
    put_figure(s, r, 4, ctx.money.amount(number_at(row, "equity_npv")), NumberFormat::Decimal, 2);
    put_figure(s, r, 5, ctx.money.price(number_at(row, "lcoe")), NumberFormat::Fixed, 4);
    put_figure(s, r, 6, number_at(row, "min_dscr"), NumberFormat::Fixed, 2);
    put_figure(s, r, 7, number_at(row, "project_payback"), NumberFormat::Fixed, 2);
    ++r;
  }
  // What each preset sets: the comparison applies it on top of the case.
  bool any_set = false;
  for (const Json& row : rows_of(rows)) {
    const Json& sets = row.is_object() && row.contains("sets") ? row["sets"] : Json();
    if (!sets.is_array() || sets.empty()) continue;
    // The blank row, section and heads wait for the first scenario that sets something, so a
    // comparison where none does ends after the results.
    if (!any_set) {
      ++r;
      put_section(s, r++, both("各情景在当前参数上改动的输入", "What each scenario changes in the case", ctx),
                  7);
      put_heads(s, r++,
                {both("情景", "Scenario", ctx), both("输入", "Input", ctx), both("取值", "Value", ctx)});
      any_set = true;
    }
    for (const Json& set : sets) {
      const std::string key = text_at(set, "key");
      const schema::Field* field = schema::find_field(key);
      const schema::Unit unit = field ? input_unit(*field, ctx) : schema::Unit{};
      // The scenario's name is repeated on each of its inputs, so every row can be read by itself.
      s.put(r, 0, both(text_at(row, "name"), text_at(row, "name_en"), ctx), label_style());
      s.put(r, 1, field ? input_label(*field, unit, ctx) : key, label_style());
      put_input_value(s, r, 2, unit, text_at(set, "value"), ctx);
      ++r;
    }
  }
  s.widths = {{0, 16}, {1, 22}, {2, 12}, {3, 14}, {4, 14}, {5, 12}, {6, 10}, {7, 12}};
  return s;
}

// Either table is left out whole when its answer has no rows, heading included. The column widths
// are shared, so they have to suit both tables.
SheetModel sensitivity_sheet(const Json& drivers, const Json& tenors, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kSensitivityTable, ctx.lang));
  int r = 0;
  // The extra 1 leaves a blank row between the tables. Two drivers with effect fill rows 0 to 7,
  // driver_table returns 8, and the tenor title goes to row 9; without drivers it starts at row 0.
  if (!rows_of(drivers).empty()) r = driver_table(s, r, drivers, ctx) + 1;
  if (!rows_of(tenors).empty()) tenor_table(s, r, tenors, ctx);
  s.widths = {{0, 18}, {1, 10}, {2, 12}, {3, 10}, {4, 12}, {5, 12}, {6, 12}, {7, 14}, {8, 10}};
  return s;
}

}  // namespace trevna::xport
