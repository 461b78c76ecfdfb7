/*
 * Builds the worksheets of an export in memory: the parameter set, the key metrics, the annual
 * table and the tables that arrive as JSON. make_context comes first and settles language,
 * currency, scale and translator in a SheetContext that the builders read but do not change.
 * Values are converted and rounded here and stored as numbers with a format wherever possible, so
 * the spreadsheet can calculate with them. structured_sheet picks one of four layouts for a JSON
 * table, whose helpers treat lists of the wrong kind as empty. Grid lines, band fills and default
 * number formats are left to finish_sheet, which no builder calls.
 */
#include "export/sheets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "export/languages.h"
#include "export/table_words.h"
#include "export/translate.h"
#include "export/translate_tables.h"
#include "export/unit_labels.h"
#include "export/utf8.h"
#include "schema/choices.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/fields.h"
#include "schema/format.h"
#include "schema/table_names.h"
#include "schema/technology.h"

namespace trevna::xport {
namespace {

using engine::ModelResult;

// `x` correctly rounded to `decimals` decimals (through its decimal text).
double round_to(double x, int decimals) {
  // The text is read back by from_chars, so it must hold no thousands separators: 1,234.50 would
  // come back as 1.
  const std::string text = schema::fmt_fixed(x, decimals, false);
  // Starting from x means that a text from_chars cannot read leaves the value unrounded instead of
  // zero.
  double out = x;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

// How many decimals `x` needs to show with six significant digits (at most
// six).
int decimals_needed(double x) {
  // Counts the characters after the point: 7.25 needs 2 and 0.0825 needs 4. A text in exponent
  // form has no usable count and takes the maximum of 6.
  const std::string text = schema::fmt_general(x);
  if (text.find('e') != std::string::npos) return 6;
  const std::size_t point = text.find('.');
  return point == std::string::npos ? 0 : std::min(6, static_cast<int>(text.size() - point - 1));
}

// A figure written by a table builder as text ("1,234.50", "0.2858", "11.65%",
// "−3.2"): its value and the format that shows it as written. Anything else
// (a dash, a note, "11.10% ★") is not a figure.
std::optional<std::pair<double, Style>> figure_of(std::string_view text, const Style& base) {
  // Collects the figure without separators and with an ASCII minus sign, the only form from_chars
  // accepts. The typographic minus is several bytes long, so it is skipped by its size.
  std::string digits;
  std::size_t i = 0;
  if (text.starts_with("-")) {
    digits = "-";
    i = 1;
  } else if (text.starts_with("−")) {
    digits = "-";
    i = std::string_view("−").size();
  }
  int group = -1;  // digits since the last thousands separator; -1 before any separator
  int lead = 0;
  bool grouped = false;
  // Reads the whole part only. The loop stops at a point, a percent sign or a space, and the
  // checks further down decide whether what follows is allowed.
  for (; i < text.size() && text[i] != '.' && text[i] != '%' && text[i] != ' '; ++i) {
    const char ch = text[i];
    if (ch == ',') {
      // The first comma needs one to three digits before it, each later one exactly three since
      // the last. So 1,234,567 passes, while 1234,567 fails with four leading digits and 1,23,456
      // fails with a group of two. This keeps comma-separated lists from turning into numbers by
      // mistake in most cases.
      if (lead == 0 || (grouped ? group != 3 : lead > 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else if (ch >= '0' && ch <= '9') {
      digits += ch;
      ++lead;
      if (grouped) ++group;
    } else {
      return std::nullopt;
    }
  }
  // The last group has no comma after it to check it, so it is checked here: 1,23 is refused.
  // Empty text and .5 are refused too, as they have no leading digit.
  if (lead == 0 || (grouped && group != 3)) return std::nullopt;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    digits += '.';
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) digits += text[i];
    // A point must be followed by a digit, so 12. stays text.
    if (decimals == 0) return std::nullopt;
  }
  bool percent = false;
  // The remainder must be exactly the percent sign, with at most one space before it. In 11.10% ★
  // the star is left over, so the whole text stays a note.
  if (text.substr(i) == "%" || text.substr(i) == " %") {
    percent = true;
  } else if (i != text.size()) {
    return std::nullopt;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Also turns away a run of digits too large for a double, which then remains text.
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  // 11.65% becomes 0.1165 with two decimals in a percent format, so the cell looks as written but
  // holds the fraction.
  if (percent) return std::pair{value / 100.0, number_style(NumberFormat::Percent, decimals, base)};
  // The format repeats the writing: 1,234.50 becomes 1234.5 with separators and two decimals,
  // 0.2858 stays without separators and has four.
  return std::pair{value, number_style(grouped ? NumberFormat::Fixed : NumberFormat::Plain, decimals, base)};
}

// Writes a structured-table text, as a number when it is a figure.
void put_shown(SheetModel& s, int row, int col, std::string text, const Style& style = {}) {
  // The figure's style is built on the given one, so fill, font and alignment survive when the
  // text becomes a number. A bare 2024 becomes a number as well and looks the same, since it had
  // no separator.
  if (auto figure = figure_of(text, style)) {
    s.put(row, col, figure->first, figure->second);
    return;
  }
  s.put(row, col, std::move(text), style);
}

// The header step: header style and a row at least 30 points high.
void header_row(SheetModel& s, int row, const std::vector<std::string>& texts) {
  for (std::size_t c = 0; c < texts.size(); ++c) s.put(row, static_cast<int>(c), texts[c], styles::header());
  s.heights[row] = 30.0;
}

// Widths are given from column A onwards; columns past the end of the list get no entry.
void set_widths(SheetModel& s, std::initializer_list<double> widths) {
  int c = 0;
  for (double w : widths) s.widths[c++] = w;
}

// Works on a copy and overwrites all three settings, so None or false clears what the style had
// before. Fill, font and number format are kept.
Style with_alignment(Style s, HAlign h, VAlign v, bool wrap) {
  s.h = h;
  s.v = v;
  s.wrap = wrap;
  return s;
}

std::string tr_cell(const SheetContext& ctx, const Json& v, bool title) {
  return ctx.tr(text_of(v), title);
}

// ---- parameters -------------------------------------------------------------

// A choice value as the text that the choice list compares with: integral
// numbers without a decimal part.
std::string choice_text(const Json& v) {
  // Whole floats must match options written as integers, so 2.0 is compared as 2. The bound of
  // 1e15 stays below 2^53, about 9.007e15, up to which a double holds every integer exactly.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return schema::fmt_int(d);
  }
  return text_of(v);
}

// Looks the value up among the options and then words the label for the variant. A value that
// matches no option keeps its own text and goes through the same language step, so it is still
// shown.
std::string choice_cell(const Json& value, const schema::Choice& choice, const SheetContext& ctx) {
  std::string label = choice_text(value);
  const std::string wanted = label;
  for (const auto& option : choice.options)
    if (option.value.str() == wanted) {
      label = option.label;
      break;
    }
  if (ctx.lang == "en") {
    std::string_view english = english_of(label);
    return english.empty() ? en_clean(label) : std::string(english);
  }
  if (ctx.lang == "zh-TW") return to_tw(label);
  // Both languages share one line here, as in label / English. The label stands alone when it has
  // no English or the two are the same, which avoids showing one word twice.
  if (ctx.lang == "bi") {
    std::string_view english = schema::en(label);
    return english.empty() || english == label ? label : label + " / " + std::string(english);
  }
  if (ctx.lang == "pair") return ctx.tr(label, true);
  return label;
}

// A price per kWh, Wh or W: four decimals at least.
bool is_price_unit(const schema::UnitDef& def) {
  namespace unit = schema::unit;
  for (const schema::UnitDef* per :
       {&unit::kPricePerKwh, &unit::kPricePerWh, &unit::kPricePerWp, &unit::kPricePerWpDc, &unit::kPricePerW})
    if (def.code == per->code) return true;
  return false;
}

// A parameter's value and how it is shown: percentages as fractions in a
// percent format, prices with four decimals at least, amounts at the
// variant's scale with separators, other numbers with the decimals they have.
std::pair<CellValue, Style> parameter_value(std::string_view key, const Json& value, const schema::Unit& unit,
                                            bool percent, const SheetContext& ctx, const Style& base) {
  // The fraction is stored and only the format turns it into a percentage. The decimals are
  // counted on the shown figure: 0.0825 is 8.25 percent and gets two, where the fraction itself
  // would give four.
  if (percent && value.is_number()) {
    const double d = value.get<double>();
    return {d, number_style(NumberFormat::Percent, decimals_needed(d * 100.0), base)};
  }
  // Choices are tested before the number branches because an option's value may be a number, which
  // would otherwise be written in place of its label. A null choice falls through to the empty
  // cell below.
  if (const schema::Choice* choice = schema::find_choice(key); choice && !value.is_null())
    return {choice_cell(value, *choice, ctx), base};
  // Only units that take a scale are multiplied. Prices, years and plain counts keep a factor of
  // 1.
  const bool money = schema::takes_scale(*unit.def);
  const double factor = money ? ctx.inputs.amount_factor() : 1.0;
  // An unsigned value above the int64 range would change when read as int64, so it is sent to the
  // floating-point branch instead.
  const bool fits_int64 =
      !value.is_number_unsigned() ||
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (value.is_number_integer() && fits_int64) {
    const auto i = value.get<std::int64_t>();
    // Amounts get thousands separators, other integers none, so that a year reads 2026 and not
    // 2,026.
    const Style style = number_style(money ? NumberFormat::Integer : NumberFormat::Plain, 0, base);
    if (factor == 1.0) return {i, style};
    // Yuan at a smaller scale than 万: a whole multiple, kept whole while it fits.
    const auto times = static_cast<std::int64_t>(factor);
    // Largest value that can be multiplied without overflow: with a factor of 10000 it is
    // 922337203685477. A factor below 1 truncates to 0, and the max keeps that from dividing by
    // zero; the comparison that follows then sends it to the floating-point product.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / std::max<std::int64_t>(times, 1);
    if (static_cast<double>(times) != factor || i > limit || i < -limit)
      return {static_cast<double>(i) * factor, style};
    return {i * times, style};
  }
  if (value.is_number()) {
    const double d = value.get<double>() * factor;
    // Counted after scaling, because that is the figure shown. A value that is not finite has no
    // digits to count and takes 2.
    int decimals = std::isfinite(d) ? decimals_needed(d) : 2;
    // The minimums only ever add decimals: a price of 0.35 is shown as 0.3500 and an amount of
    // 12.5 as 12.50, while a price that needs five keeps five.
    if (is_price_unit(*unit.def)) decimals = std::max(decimals, 4);
    if (money) decimals = std::max(decimals, 2);
    return {d, number_style(money ? NumberFormat::Fixed : NumberFormat::Plain, decimals, base)};
  }
  if (value.is_boolean()) return {value.get<bool>(), base};
  // Null gives an empty cell, which a reader can tell apart from a zero.
  if (value.is_null()) return {std::monostate{}, base};
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (ctx.lang == "en") {
      // Falls back to the text itself when no English is known, so the value is not lost.
      std::string_view english = english_of(text);
      return {english.empty() ? text : std::string(english), base};
    }
    if (ctx.lang == "pair") return {ctx.tr(text, true), base};
    return {text, base};
  }
  // A list (such as yearly rates) as its items separated by commas.
  if (value.is_array()) {
    std::string out;
    // A list of 0.02 and 0.03 becomes the text 0.02, 0.03; an empty list gives an empty text.
    for (const auto& item : value) out += (out.empty() ? "" : ", ") + text_of(item);
    return {out, base};
  }
  // What is left, such as an object, is written as its JSON text instead of being dropped.
  return {value.dump(), base};
}

// The market inputs the cost-of-capital step adds to the parameter set:
// label, unit, and whether the value is a fraction shown as a percentage.
struct MarketInput {
  std::string_view key;
  std::string_view label;
  const schema::UnitDef* unit;
  bool percent;
};
// clang-format off
constexpr MarketInput kMarketInputs[] = {
    {"risk_free_rate_cny", "人民币 10 年期国债", &schema::unit::kPercent, true},
    {"risk_free_rate_usd", "美元 10 年期国债", &schema::unit::kPercent, true},
    {"risk_free_rate_local", "本币无风险利率", &schema::unit::kPercent, true},
    {"beta_u", "无杠杆 βu", &schema::unit::kNone, false},
    {"erp", "股权风险溢价 ERP", &schema::unit::kPercent, true},
    {"crp", "国别风险溢价 CRP", &schema::unit::kPercent, true},
    {"country_def_spread", "国别违约利差", &schema::unit::kPercent, true},
    {"credit_spread", "信用利差", &schema::unit::kPercent, true},
};
// clang-format on

// A wind project's own label of a field (one rated capacity), or null.
const schema::TechnologyLabel* wind_label(const schema::Field& field, bool wind) {
  // Null also means that a wind project has no label of its own for the field; callers then use
  // the field's general label.
  if (wind)
    for (const auto& w : schema::WIND_LABELS)
      if (w.key == field.key) return &w;
  return nullptr;
}

// Whether the parameter sheet lists a field: a wind project's grid capacity
// follows its rated capacity and is not an input of its own.
bool listed(const schema::Field& field, bool wind) {
  return !(wind && field.key == "cap_ac_mw");
}

// Besides finding a row, this keeps the market keys out of the unknown keys that parameter_sheet
// lists last.
const MarketInput* find_market_input(std::string_view key) {
  for (const auto& input : kMarketInputs)
    if (input.key == key) return &input;
  return nullptr;
}

// A label in the workbook's language(s); in "bi" with its English line also
// where the main dictionary has none.
std::string parameter_label(std::string_view label, const SheetContext& ctx) {
  // In bi a label with two languages holds a line break. Without one only a single language was
  // found, so the English is looked up again with the language packs. A result that repeats the
  // label or still holds Chinese characters is no translation and is not added.
  std::string out = ctx.tr(std::string(label), true);
  if (ctx.lang == "bi" && out.find('\n') == std::string::npos) {
    const std::string english = text_in("en", label, ctx.packs);
    if (!english.empty() && english != label && !has_ideograph(english)) out += "\n" + english;
  }
  return out;
}

// A field's label in the workbook's language(s), a wind project's own label
// with its English words.
std::string field_label_in(const schema::Field& field, const SheetContext& ctx) {
  // The unit passed is empty because the parameter sheet shows units in a column of their own.
  if (const schema::TechnologyLabel* own = wind_label(field, ctx.wind))
    return unit_label(own->zh, own->en, schema::Unit{}, ctx);
  return parameter_label(field.label, ctx);
}

// ---- key metrics and annual tables --------------------------------------------

enum class Shown { Percent, Rounded };

// A headline figure: its label, or for a figure in money the label's words
// in Chinese and English and its unit, how it is shown and its model value.
struct MetricRow {
  std::string_view label;  // the whole label of a figure without money
  // Used only when unit is set; the label is then put together with the export's currency and
  // scale, which are not known when this table is compiled.
  std::string_view words, words_en;
  const schema::UnitDef* unit;  // money: an amount or a price; else null
  Shown shown;
  // Decimals as shown. For a percentage the stored fraction is rounded two places further.
  int decimals;
  // A plain function pointer: the lambdas in the table capture nothing, which lets the table be
  // constexpr.
  double (*value)(const ModelResult&);
};

namespace unit = schema::unit;
// clang-format off
constexpr MetricRow kMetricRows[] = {
    {"全投资 IRR（税后）", {}, {}, nullptr, Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.project_irr; }},
    {"全投资 IRR（税前）", {}, {}, nullptr, Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.project_irr_pretax; }},
    {"资本金 IRR", {}, {}, nullptr, Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.equity_irr; }},
    {{}, "全投资 NPV", "Project NPV", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.project_npv; }},
    {{}, "资本金 NPV", "Equity NPV", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.equity_npv; }},
    {"全投资回收期（年）", {}, {}, nullptr, Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.project_payback; }},
    {"资本金回收期（年）", {}, {}, nullptr, Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.equity_payback; }},
    {{}, "LCOE", "LCOE", &unit::kPricePerKwh, Shown::Rounded, 4, [](const ModelResult& m) { return m.metrics.lcoe; }},
    {"最小 DSCR", {}, {}, nullptr, Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.min_dscr; }},
    {"平均 DSCR", {}, {}, nullptr, Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.avg_dscr; }},
    {"最小 ICR", {}, {}, nullptr, Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.min_icr; }},
    {"平均 ICR", {}, {}, nullptr, Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.avg_icr; }},
    {"折现率 WACC", {}, {}, nullptr, Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.wacc_capm; }},
    {{}, "单位造价", "Unit Cost", &unit::kPricePerW, Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.unit_cost / 1000.0; }},
    {"平均 ROE", {}, {}, nullptr, Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.avg_roe; }},
    {"峰值资产负债率", {}, {}, nullptr, Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.peak_debt_ratio; }},
    {{}, "总投资", "Total Investment", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.p.total_investment; }},
    {{}, "权益资金", "Equity", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.equity; }},
    {{}, "债务资金", "Debt", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.debt; }},
    {{}, "全期营业收入", "Lifetime Revenue", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.total_revenue; }},
    {{}, "全期经营成本", "Lifetime Opex", &unit::kMoney, Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.total_opex; }},
};
// clang-format on

// ---- structured tables ------------------------------------------------------

int span_of(const Json& cell) {
  if (!cell.is_object()) return 1;
  auto it = cell.find("span");
  if (it == cell.end() || !it->is_number()) return 1;
  // Clamped as a double before the cast, so a huge number cannot overflow the int. A span of 2.9
  // counts as 2, 0 as 1 and 500 as 64.
  const double span = it->get<double>();
  return std::isfinite(span) ? static_cast<int>(std::clamp(span, 1.0, 64.0)) : 1;
}

// Returns a reference into the row, or to one shared empty array, so callers can loop without
// checks. The row must outlive the result.
const Json& cells_of(const Json& row) {
  static const Json empty = Json::array();
  if (!row.is_object()) return empty;
  auto it = row.find("cells");
  return it != row.end() && it->is_array() ? *it : empty;
}

// Gives an empty text when the key is absent, so callers test for empty instead of for presence.
// Values that are not strings come back as their text.
std::string string_key(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it == obj.end() ? std::string() : text_of(*it);
}

// The result refers into obj, so obj must not be a temporary. An absent key and a value that is
// not a list both give the empty list.
const Json& list_key(const Json& obj, const char* key) {
  static const Json empty = Json::array();
  if (!obj.is_object()) return empty;
  auto it = obj.find(key);
  return it != obj.end() && it->is_array() ? *it : empty;
}

// Decision rows cell by cell from column A; `full` adds alignment, wrapping,
// the title font of strong cells and the row-class styles (the decision
// sheet); otherwise only spans and bold strong cells (blocks inside a combo).
// Returns the row after the last one written.
int write_block_row(SheetModel& s, int r, const Json& row, const SheetContext& ctx, bool full) {
  const std::string cls = string_key(row, "cls");
  int c = 0;
  for (const auto& cell : cells_of(row)) {
    const int span = span_of(cell);
    Style style;
    const auto flag = cell.is_object() ? cell.find("strong") : cell.end();
    // Only a real boolean true counts as strong; the number 1 or the text true does not.
    const bool strong = cell.is_object() && flag != cell.end() && flag->is_boolean() && flag->get<bool>();
    // The order matters: the strong style is set first and the row class may replace it. In banner
    // and sect rows the class colour wins, while subhead, balance and subtotal rows change only
    // the fill, so strong cells keep the title colour there.
    if (full) {
      style.v = VAlign::Center;
      style.wrap = true;
      const std::string align = string_key(cell, "align");
      if (align == "left") style.h = HAlign::Left;
      if (align == "center") style.h = HAlign::Center;
      if (align == "right") style.h = HAlign::Right;
      if (strong) {
        style.bold = true;
        style.font_color = styles::title().font_color;
      }
      if (cls == "banner") {
        style.fill = styles::banner().fill;
        style.font_color = styles::banner().font_color;
        style.bold = true;
      } else if (cls == "sect") {
        style.fill = styles::section().fill;
        style.font_color = styles::section().font_color;
        style.bold = true;
      } else if (cls == "subhead" || cls == "balance" || cls == "subtotal") {
        style.fill = styles::kSectionFill;
      }
    } else if (strong) {
      style.bold = true;
    }
    // Written before the merge, because merging copies the first cell's style over the range.
    put_shown(s, r, c, structured_cell_text(cell, ctx, false), style);
    if (span > 1) s.merge(r, c, r, c + span - 1);
    // The next cell starts after the span: a cell at column 1 with span 3 puts the following one
    // at column 4.
    c += span;
  }
  return r + 1;
}

// Counts columns, not cells: spans of 1, 3 and 1 give a width of 5. The rule must match how
// write_block_row advances, since combo titles are sized by it.
int row_width(const Json& row) {
  int w = 0;
  for (const auto& cell : cells_of(row)) w += span_of(cell);
  return w;
}

// The title stands in row 0, row 1 stays empty, the heads are in row 2 and the entries start at
// row 3. All entries are wrapped and aligned to the top, because the texts in one row can differ
// much in length.
SheetModel glossary_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::move(name);
  s.banding = true;
  s.put(0, 0, ctx.tr("术语表 Glossary", true), styles::title());
  // The names' column holds Chinese names only where the first language is Chinese.
  const bool chinese_names = schema::is_chinese(variant_languages(ctx).front());
  int c = 0;
  for (const auto& head : list_key(table, "cols")) {
    const Json& name_col = base::member(table, "name_col");
    // Only the third head can change: when the first language is not Chinese and the table
    // supplies name_col, that text replaces the usual head.
    const std::string text = c == 2 && !chinese_names && name_col.is_object()
                                 ? structured_cell_text(name_col, ctx, true)
                                 : tr_cell(ctx, head, true);
    s.put(2, c++, text, with_alignment(styles::header(), HAlign::Center, VAlign::Center, true));
  }
  int r = 3;
  const Style body = with_alignment({}, HAlign::None, VAlign::Top, true);
  for (const auto& row : list_key(table, "rows")) {
    c = 0;
    // An entry that is not a list writes nothing but still takes up a row.
    if (row.is_array())
      for (const auto& v : row) s.put(r, c++, structured_cell_text(v, ctx, true), body);
    ++r;
  }
  set_widths(s, {16, 44, 20, 60});
  return s;
}

// Writes the blocks one below the other in the full style, with no header row; each row brings its
// own class and spans.
SheetModel blocks_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::move(name);
  int r = 0;
  for (const auto& block : list_key(table, "blocks")) {
    if (block.is_array())
      for (const auto& row : block) r = write_block_row(s, r, row, ctx, true);
    ++r;  // one empty row after each block
  }
  set_widths(s, {6, 30, 14, 12, 16, 10, 16, 20});
  return s;
}

SheetModel combo_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::move(name);
  int r = 0;
  for (const auto& section : list_key(table, "sections")) {
    const Json& blocks = list_key(section, "blocks");
    const Json& cols = list_key(section, "cols");
    // Last column the section uses. It starts at -1 for a section without heads and grows to the
    // widest block row, so the title bar covers all of the content below it.
    int last_col = static_cast<int>(cols.size()) - 1;
    for (const auto& block : blocks)
      if (block.is_array())
        for (const auto& row : block) last_col = std::max(last_col, row_width(row) - 1);

    Style title = styles::title();
    title.fill = styles::kSectionTitleFill;
    s.put(r, 0, ctx.tr(string_key(section, "title"), true), title);
    // The title covers at least columns A to D; a block row seven columns wide extends it to G.
    s.merge(r, 0, r, std::max(3, last_col));
    r += 2;  // the title and one empty row

    // Blocks take precedence: a section that has both blocks and rows shows only its blocks.
    // Heads, rows and footer belong to the second form.
    if (!blocks.empty()) {
      for (const auto& block : blocks) {
        if (block.is_array())
          for (const auto& row : block) r = write_block_row(s, r, row, ctx, false);
        ++r;
      }
    } else if (section.is_object() && section.contains("rows")) {
      int c = 0;
      for (const auto& head : cols)
        s.put(r, c++, tr_cell(ctx, head, true),
              with_alignment(styles::header(), HAlign::Center, VAlign::Center, true));
      ++r;
      for (const auto& row : list_key(section, "rows")) {
        // A row with a section text is a heading inside the table: it takes one cell in the
        // section font, without the fill, and its own cells are not written.
        if (std::string sect = string_key(row, "section"); !sect.empty()) {
          Style font = styles::section();
          font.fill = kNoColor;
          s.put(r++, 0, ctx.tr(sect, true), font);
          continue;
        }
        c = 0;
        // These cells take one column each; spans are read only in the block form.
        for (const auto& v : cells_of(row)) put_shown(s, r, c++, tr_cell(ctx, v, false));
        ++r;
      }
      if (std::string footer = string_key(section, "footer"); !footer.empty())
        s.put(r++, 0, ctx.tr(footer, false), styles::footer());
    }
    ++r;  // one empty row before the next section
  }
  set_widths(s, {6, 30, 14, 12, 16, 10, 16});
  return s;
}

SheetModel plain_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::move(name);
  const Json& cols = list_key(table, "cols");
  // At least one, so that a table without heads still gets a width for its first column.
  const int ncols = std::max<int>(1, static_cast<int>(cols.size()));
  std::vector<std::string> heads;
  for (const auto& head : cols) heads.push_back(tr_cell(ctx, head, true));
  header_row(s, 0, heads);
  int r = 1;
  for (const auto& row : list_key(table, "rows")) {
    // A section row runs across all headed columns. The merge is skipped for a single column,
    // where there is nothing to join.
    if (std::string sect = string_key(row, "section"); !sect.empty()) {
      s.put(r, 0, ctx.tr(sect, true), styles::section());
      if (ncols > 1) s.merge(r, 0, r, ncols - 1);
      ++r;
      continue;
    }
    int c = 0;
    for (const auto& v : cells_of(row)) put_shown(s, r, c++, structured_cell_text(v, ctx, false));
    ++r;
  }
  // The footer comes either as a message object, which message_in_variant words in the variant's
  // languages, or as plain text, which still has to be translated. That is why only the second
  // goes through ctx.tr.
  const Json& message = base::member(table, "footer");
  if (std::string footer =
          message.is_object() ? message_in_variant(message, ctx) : string_key(table, "footer");
      !footer.empty())
    s.put(r + 1, 0, message.is_object() ? footer : ctx.tr(footer, false), styles::footer());
  // Freezes the header row only; no column is held.
  s.freeze = {1, 0};
  for (int c = 0; c < ncols; ++c) {
    // The first four columns have set widths, any further ones get 14.
    static constexpr double kWidths[] = {30, 18, 10, 52};
    s.widths[c] = c < 4 ? kWidths[c] : 14;
  }
  return s;
}

}  // namespace

// The steps depend on one another: the language is normalised first, the codes are derived from
// it, and the money settings and the translator need both. The wind setting is not touched here,
// so a caller that needs wind labels and units sets it before building a sheet.
SheetContext make_context(std::string_view lang, std::span<const std::string> langs,
                          std::filesystem::path packs, std::string_view ccy, double rate) {
  SheetContext ctx;
  ctx.lang = normalise_lang(lang);
  ctx.codes = pair_codes(ctx.lang, langs);
  ctx.converts = converts_money(ctx.lang, ctx.codes);
  ctx.factor = money_factor(ctx.lang, ctx.codes);
  const long long scale = money_scale(ctx.lang, ctx.codes);
  // Two money settings share one scale: money converts results to the export's currency at the
  // given rate, while inputs stay in CNY at a rate of 1.
  ctx.money = schema::Money{std::string(ccy), scale, rate};
  ctx.inputs = schema::Money{"CNY", scale, 1.0};
  // Moved before the translator is made, which therefore takes ctx.packs; the parameter is empty
  // or unspecified from here on.
  ctx.packs = std::move(packs);
  ctx.tr = make_translator(ctx.lang, ctx.codes, ctx.packs);
  return ctx;
}

// Lists and objects have no scalar text and are given as their JSON.
std::string text_of(const Json& v) {
  if (std::optional<std::string> text = schema::scalar_text(v)) return std::move(*text);
  return v.dump();
}

schema::Unit input_unit(const schema::Field& field, const SheetContext& ctx) {
  schema::Unit u = field.unit_in(ctx.inputs.ccy, ctx.inputs.scale);
  // Points this copy of the unit at another definition; the shared definition itself is not
  // changed.
  if (ctx.wind) u.def = &schema::rated_unit(*u.def);
  return u;
}

// A key that no field has is returned as it is, so the caller always gets something to show.
std::string field_label(std::string_view key, const SheetContext& ctx) {
  const schema::Field* field = schema::find_field(key);
  return field ? field_label_in(*field, ctx) : std::string(key);
}

std::string input_label(const schema::Field& field, const schema::Unit& unit, const SheetContext& ctx) {
  const schema::TechnologyLabel* own = wind_label(field, ctx.wind);
  const std::string_view label = own ? own->zh : field.label;
  // A wind label brings its own English; other labels take theirs from the language packs. If the
  // result still holds Chinese characters it is cleared, so that it is not presented as English.
  std::string english = own ? std::string(own->en) : text_in("en", label, ctx.packs);
  if (has_ideograph(english)) english.clear();
  return unit_label(label, english, unit, ctx);
}

// Lists what the parameter set holds, in the order of the form: each group under its title, then
// the keys the form does not know. Nothing is written for a field that the set lacks, so the sheet
// shows given inputs and not defaults.
SheetModel parameter_sheet(const Json& params, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kParamsTable, ctx.lang));
  header_row(s, 0, {ctx.tr("参数", true), ctx.tr("取值", true), ctx.tr("单位", true)});
  s.freeze = {1, 0};

  const Style label_style = with_alignment({}, HAlign::None, VAlign::Center, true);
  const Style cell_style = with_alignment({}, HAlign::None, VAlign::Center, false);
  // Must be true before put_row is called for a key: put_row indexes the constant JSON object,
  // which is undefined for an absent key.
  const auto has = [&](std::string_view key) { return params.is_object() && params.contains(key); };
  int r = 1;
  const auto put_row = [&](std::string label, std::string_view key, const schema::Unit& unit, bool percent) {
    s.put(r, 0, std::move(label), label_style);
    auto [value, style] = parameter_value(key, params[std::string(key)], unit, percent, ctx, cell_style);
    // A percentage shows its "%" itself; the unit column then says only what is more.
    const bool shown_as_percent = style.number == NumberFormat::Percent;
    s.put(r, 1, std::move(value), style);
    s.put(r, 2, unit_cell(unit, ctx, shown_as_percent), cell_style);
    ++r;
  };
  // The form's groups in form order, each under its title; the market inputs
  // close the cost-of-capital group.
  for (const auto& group : schema::GROUPS) {
    // The cost-of-capital group is recognised by its wacc_country field, not by its title or
    // position. If that field moves to another group, the market inputs move with it.
    const bool market =
        std::ranges::any_of(group.fields, [](const auto& f) { return f.key == "wacc_country"; });
    // A group is skipped when the set holds none of its keys. Market inputs count as well, so they
    // are shown even if no form field of their group is present.
    const bool any =
        std::ranges::any_of(group.fields, [&](const auto& f) { return has(f.key); }) ||
        (market && std::ranges::any_of(kMarketInputs, [&](const auto& m) { return has(m.key); }));
    if (!any) continue;
    s.put(r, 0, ctx.tr(std::string(group.title), true), styles::section());
    s.merge(r, 0, r, 2);
    ++r;
    // The pointer comparison lists a key once even if several groups contain it: only the field
    // that find_field returns for the key passes.
    for (const auto& field : group.fields)
      if (has(field.key) && schema::find_field(field.key) == &field && listed(field, ctx.wind))
        put_row(field_label_in(field, ctx), field.key, input_unit(field, ctx),
                field.kind == schema::FieldKind::Pct);
    if (market)
      for (const auto& input : kMarketInputs)
        if (has(input.key))
          put_row(parameter_label(input.label, ctx), input.key, schema::unit_of(*input.unit), input.percent);
  }
  // Keys the form does not know, by name.
  std::vector<std::string> others;
  if (params.is_object())
    for (const auto& [key, _] : params.items())
      if (!schema::find_field(key) && !find_market_input(key)) others.push_back(key);
  // Sorted so that the order of these rows does not depend on how the parameter set was put
  // together.
  std::ranges::sort(others);
  // The key itself serves as the label and there is no unit; param_kind alone decides whether the
  // value is shown as a percentage.
  for (const auto& key : others) put_row(key, key, schema::Unit{}, schema::param_kind(key) == "pct");
  set_widths(s, {36, 24, 18});
  return s;
}

// Writes one row for each entry of kMetricRows, in table order, so a new figure needs only a new
// entry there.
SheetModel metrics_sheet(const engine::ModelResult& m, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kMetricsTable, ctx.lang));
  header_row(s, 0, {ctx.tr("指标", true), ctx.tr("数值", true)});
  const Style label_style = with_alignment({}, HAlign::None, VAlign::Center, true);
  int r = 1;
  for (const auto& row : kMetricRows) {
    // A figure in money is converted to the export's currency and scale, and
    // its label names them.
    const bool money = row.unit != nullptr;
    std::string label =
        money ? unit_label(row.words, row.words_en, ctx.money.unit(*row.unit), ctx) : ctx.tr(row.label, true);
    const double v = money ? ctx.money.of(*row.unit, row.value(m)) : row.value(m);
    // Separates amounts from prices: amounts use the Decimal format with two decimals, while
    // prices keep the number of their entry, such as four for LCOE.
    const bool amount = money && schema::takes_scale(*row.unit);
    // A figure that is not finite is shown as a dash. A percentage is rounded to its decimals plus
    // two, since the cell holds the fraction: with two decimals 0.085672 becomes 0.0857 and shows
    // as 8.57%.
    const bool found = std::isfinite(v);
    s.put(r, 0, std::move(label), label_style);
    if (!found)
      s.put(r, 1, std::string(schema::DASH));
    else if (row.shown == Shown::Percent)
      s.put(r, 1, round_to(v, row.decimals + 2), number_style(NumberFormat::Percent, row.decimals));
    else
      s.put(r, 1, round_to(v, row.decimals),
            number_style(amount ? NumberFormat::Decimal : NumberFormat::Fixed, row.decimals));
    ++r;
  }
  set_widths(s, {36, 20});
  return s;
}

// Writes one row for each model year below the heads and one column for each entry of the table
// specification. The column's kind picks the rounding and the format, and its source tells
// resolve_value what to fetch.
SheetModel annual_sheet(const engine::ModelResult& m, const schema::ExtraSeries& extra,
                        const schema::TableSpec& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(table.name, ctx.lang));
  s.banding = true;
  const schema::Unit amounts = ctx.money.unit(schema::unit::kMoney);
  std::vector<std::string> heads;
  std::vector<bool> money;
  for (const auto& col : table.cols) {
    // Both the kind and the source must say money. The flag is kept for each column and used again
    // for the values, so that a head naming a currency always stands above converted figures.
    const bool is_money = (col.kind == "f1" || col.kind == "f4") && schema::is_money_column(col.src);
    money.push_back(is_money);
    // Every line of a money head names the currency and scale.
    heads.push_back(is_money ? unit_label(col.title, {}, amounts, ctx) : ctx.tr(col.title, true));
  }
  header_row(s, 0, heads);
  for (int i = 0; i < m.n; ++i) {
    for (std::size_t c = 0; c < table.cols.size(); ++c) {
      const auto& col = table.cols[c];
      const double v = schema::resolve_value(m, extra, col.src, i);
      const int row = i + 1;
      const int at = static_cast<int>(c);
      if (!std::isfinite(v)) {
        // Years without a value stay empty here, where the metrics sheet would show a dash, so the
        // column holds nothing but numbers.
        s.put(row, at, std::monostate{});
      } else if ((col.kind == "int" || col.kind == "op") && std::fabs(v) < 9e15) {
        // Drops any fraction, so 3.9 becomes 3. The bound of 9e15 is below 2^53, where doubles
        // still hold whole numbers exactly; larger values are written as reals by the last branch.
        s.put(row, at, static_cast<std::int64_t>(std::trunc(v)));
      } else if (col.kind == "pct2") {  // a yearly rate held as a fraction
        // Four decimals of the fraction are two of the percentage: 0.08256 becomes 0.0826 and
        // shows as 8.26%.
        s.put(row, at, round_to(v, 4), number_style(NumberFormat::Percent, 2));
      } else if (col.kind == "f4" || col.kind == "raw4") {
        // Converted first and rounded after, so the rate does not act on an already rounded
        // figure. raw4 columns are never flagged as money and keep the model's value.
        s.put(row, at, round_to(money[c] ? ctx.money.amount(v) : v, 4), number_style(NumberFormat::Fixed, 4));
      } else {
        // No format is set, which leaves finish_sheet to give these reals their two decimals.
        s.put(row, at, round_to(money[c] ? ctx.money.amount(v) : v, 2));
      }
    }
  }
  // Keeps the header row and the first two columns in view while scrolling.
  s.freeze = {1, 2};
  // The specification's widths are divided by eight, with 9 as the minimum: 120 gives 15, and 56
  // would give 7 but gets 9.
  for (std::size_t c = 0; c < table.cols.size(); ++c)
    s.widths[static_cast<int>(c)] = std::max(9.0, table.cols[c].width / 8.0);
  return s;
}

// The type is tested before the blocks key, so a glossary or combo keeps its layout whatever other
// keys it has. A table with neither a known type nor blocks is written as a plain one.
SheetModel structured_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  const std::string type = string_key(table, "type");
  if (type == "glossary") return glossary_sheet(std::move(name), table, ctx);
  if (type == "combo") return combo_sheet(std::move(name), table, ctx);
  if (table.is_object() && table.contains("blocks")) return blocks_sheet(std::move(name), table, ctx);
  return plain_sheet(std::move(name), table, ctx);
}

}  // namespace trevna::xport
