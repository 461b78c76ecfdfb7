#include "export/sheets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "export/languages.h"
#include "export/translate.h"
#include "export/translate_tables.h"
#include "export/utf8.h"
#include "schema/choices.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/fields.h"
#include "schema/format.h"
#include "schema/table_names.h"

namespace trevna::xport {
namespace {

using engine::ModelResult;

// `x` correctly rounded to `decimals` decimals (through its decimal text).
double round_to(double x, int decimals) {
  const std::string text = schema::fmt_fixed(x, decimals, false);
  double out = x;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

// How many decimals `x` needs to show with six significant digits (at most
// six).
int decimals_needed(double x) {
  const std::string text = schema::fmt_general(x);
  if (text.find('e') != std::string::npos) return 6;
  const std::size_t point = text.find('.');
  return point == std::string::npos ? 0 : std::min(6, static_cast<int>(text.size() - point - 1));
}

// A figure written by a table builder as text ("1,234.50", "0.2858", "11.65%",
// "−3.2"): its value and the format that shows it as written. Anything else
// (a dash, a note, "11.10% ★") is not a figure.
std::optional<std::pair<double, Style>> figure_of(std::string_view text, const Style& base) {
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
  for (; i < text.size() && text[i] != '.' && text[i] != '%' && text[i] != ' '; ++i) {
    const char ch = text[i];
    if (ch == ',') {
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
  if (lead == 0 || (grouped && group != 3)) return std::nullopt;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    digits += '.';
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) digits += text[i];
    if (decimals == 0) return std::nullopt;
  }
  bool percent = false;
  if (text.substr(i) == "%" || text.substr(i) == " %") {
    percent = true;
  } else if (i != text.size()) {
    return std::nullopt;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  if (percent) return std::pair{value / 100.0, number_style(NumberFormat::Percent, decimals, base)};
  return std::pair{value, number_style(grouped ? NumberFormat::Fixed : NumberFormat::Plain, decimals, base)};
}

// Writes a structured-table text, as a number when it is a figure.
void put_shown(SheetModel& s, int row, int col, std::string text, const Style& style = {}) {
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

void set_widths(SheetModel& s, std::initializer_list<double> widths) {
  int c = 0;
  for (double w : widths) s.widths[c++] = w;
}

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
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return schema::fmt_int(d);
  }
  return text_of(v);
}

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
  if (ctx.lang == "bi") {
    std::string_view english = schema::en(label);
    return english.empty() || english == label ? label : label + " / " + std::string(english);
  }
  if (ctx.lang == "pair") return ctx.tr(label, true);
  return label;
}

// A price per kWh, Wh or W: four decimals at least.
bool is_price_unit(std::string_view unit) {
  for (std::string_view per : {"元/kWh", "元/Wh", "元/Wp", "元/W"})
    if (unit.starts_with(per)) return true;
  return false;
}

// A parameter's value and how it is shown: percentages as fractions in a
// percent format, prices with four decimals at least, money with separators,
// other numbers with the decimals they have.
std::pair<CellValue, Style> parameter_value(std::string_view key, const Json& value, std::string_view unit,
                                            bool percent, const SheetContext& ctx, const Style& base) {
  if (percent && value.is_number()) {
    const double d = value.get<double>();
    return {d, number_style(NumberFormat::Percent, decimals_needed(d * 100.0), base)};
  }
  if (const schema::Choice* choice = schema::find_choice(key); choice && !value.is_null())
    return {choice_cell(value, *choice, ctx), base};
  const bool money = unit.starts_with("万元");
  const double factor = money && ctx.converts ? 10.0 : 1.0;
  const bool fits_int64 =
      !value.is_number_unsigned() ||
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (value.is_number_integer() && fits_int64) {
    const auto i = value.get<std::int64_t>();
    const Style style = number_style(money ? NumberFormat::Integer : NumberFormat::Plain, 0, base);
    if (factor == 1.0) return {i, style};
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10;
    return {(i > kLimit || i < -kLimit) ? CellValue(static_cast<double>(i) * 10.0) : CellValue(i * 10),
            style};
  }
  if (value.is_number()) {
    const double d = value.get<double>() * factor;
    int decimals = std::isfinite(d) ? decimals_needed(d) : 2;
    if (is_price_unit(unit)) decimals = std::max(decimals, 4);
    if (money) decimals = std::max(decimals, 2);
    return {d, number_style(money ? NumberFormat::Fixed : NumberFormat::Plain, decimals, base)};
  }
  if (value.is_boolean()) return {value.get<bool>(), base};
  if (value.is_null()) return {std::monostate{}, base};
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (ctx.lang == "en") {
      std::string_view english = english_of(text);
      return {english.empty() ? text : std::string(english), base};
    }
    if (ctx.lang == "pair") return {ctx.tr(text, true), base};
    return {text, base};
  }
  // A list (such as yearly rates) as its items separated by commas.
  if (value.is_array()) {
    std::string out;
    for (const auto& item : value) out += (out.empty() ? "" : ", ") + text_of(item);
    return {out, base};
  }
  return {value.dump(), base};
}

// The market inputs the cost-of-capital step adds to the parameter set:
// label, unit, and whether the value is a fraction shown as a percentage.
struct MarketInput {
  std::string_view key;
  std::string_view label;
  std::string_view unit;
  bool percent;
};
// clang-format off
constexpr MarketInput kMarketInputs[] = {
    {"risk_free_rate_cny", "人民币 10 年期国债", "%", true},
    {"risk_free_rate_usd", "美元 10 年期国债", "%", true},
    {"risk_free_rate_local", "本币无风险利率", "%", true},
    {"beta_u", "无杠杆 βu", "", false},
    {"erp", "股权风险溢价 ERP", "%", true},
    {"crp", "国别风险溢价 CRP", "%", true},
    {"country_def_spread", "国别违约利差", "%", true},
    {"credit_spread", "信用利差", "%", true},
};
// clang-format on

const MarketInput* find_market_input(std::string_view key) {
  for (const auto& input : kMarketInputs)
    if (input.key == key) return &input;
  return nullptr;
}

// A label in the workbook's language(s); in "bi" with its English line also
// where the main dictionary has none.
std::string parameter_label(std::string_view label, const SheetContext& ctx) {
  std::string out = ctx.tr(std::string(label), true);
  if (ctx.lang == "bi" && out.find('\n') == std::string::npos) {
    const std::string english = text_in("en", label, ctx.packs);
    if (!english.empty() && english != label && !has_ideograph(english)) out += "\n" + english;
  }
  return out;
}

std::string parameter_unit(std::string_view unit, const SheetContext& ctx) {
  if (ctx.lang == "en") {
    std::string_view english = unit_en(unit);
    return english.empty() ? text_in("en", unit, ctx.packs) : std::string(english);
  }
  const std::string scaled = ctx.converts ? replace_all(unit, "万元", "k") : std::string(unit);
  if (ctx.lang == "zh-TW") return to_tw(scaled);
  if (ctx.lang == "pair") return pair_unit(scaled, ctx.codes, ctx.packs);
  return std::string(unit);
}

// ---- key metrics and annual tables --------------------------------------------

// Yearly rates held as fractions (depreciation, amortisation): shown as
// percentages, since two decimals of the fraction would hide them.
bool is_rate_column(std::string_view src) {
  return src == "dep_rate" || src == "amort_rate";
}

enum class Shown { Percent, Rounded };

struct MetricRow {
  std::string_view label;
  Shown shown;
  int decimals;
  double (*value)(const ModelResult&);
};

// clang-format off
constexpr MetricRow kMetricRows[] = {
    {"全投资 IRR（税后）", Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.project_irr; }},
    {"全投资 IRR（税前）", Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.project_irr_pretax; }},
    {"资本金 IRR", Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.equity_irr; }},
    {"全投资 NPV（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.project_npv; }},
    {"资本金 NPV（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.equity_npv; }},
    {"全投资回收期（年）", Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.project_payback; }},
    {"资本金回收期（年）", Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.equity_payback; }},
    {"LCOE（元/kWh）", Shown::Rounded, 4, [](const ModelResult& m) { return m.metrics.lcoe; }},
    {"最小 DSCR", Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.min_dscr; }},
    {"平均 DSCR", Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.avg_dscr; }},
    {"最小 ICR", Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.min_icr; }},
    {"平均 ICR", Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.avg_icr; }},
    {"折现率 WACC", Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.wacc_capm; }},
    {"单位造价（元/W）", Shown::Rounded, 3, [](const ModelResult& m) { return m.metrics.unit_cost / 1000.0; }},
    {"平均 ROE", Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.avg_roe; }},
    {"峰值资产负债率", Shown::Percent, 2, [](const ModelResult& m) { return m.metrics.peak_debt_ratio; }},
    {"总投资（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.p.total_investment; }},
    {"权益资金（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.equity; }},
    {"债务资金（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.debt; }},
    {"全期营业收入（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.total_revenue; }},
    {"全期经营成本（万元）", Shown::Rounded, 2, [](const ModelResult& m) { return m.metrics.total_opex; }},
};
// clang-format on

// ---- structured tables ------------------------------------------------------

int span_of(const Json& cell) {
  if (!cell.is_object()) return 1;
  auto it = cell.find("span");
  if (it == cell.end() || !it->is_number()) return 1;
  const double span = it->get<double>();
  return std::isfinite(span) ? static_cast<int>(std::clamp(span, 1.0, 64.0)) : 1;
}

const Json& cells_of(const Json& row) {
  static const Json empty = Json::array();
  if (!row.is_object()) return empty;
  auto it = row.find("cells");
  return it != row.end() && it->is_array() ? *it : empty;
}

std::string string_key(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it == obj.end() ? std::string() : text_of(*it);
}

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
    const bool strong = cell.is_object() && flag != cell.end() && flag->is_boolean() && flag->get<bool>();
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
    const Json& t = cell.is_object() && cell.contains("t") ? cell["t"] : Json();
    put_shown(s, r, c, ctx.tr(text_of(t), false), style);
    if (span > 1) s.merge(r, c, r, c + span - 1);
    c += span;
  }
  return r + 1;
}

int row_width(const Json& row) {
  int w = 0;
  for (const auto& cell : cells_of(row)) w += span_of(cell);
  return w;
}

SheetModel glossary_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::move(name);
  s.banding = true;
  s.put(0, 0, ctx.tr("术语表 Glossary", true), styles::title());
  int c = 0;
  for (const auto& head : list_key(table, "cols"))
    s.put(2, c++, tr_cell(ctx, head, true),
          with_alignment(styles::header(), HAlign::Center, VAlign::Center, true));
  int r = 3;
  const Style body = with_alignment({}, HAlign::None, VAlign::Top, true);
  for (const auto& row : list_key(table, "rows")) {
    c = 0;
    if (row.is_array())
      for (const auto& v : row) s.put(r, c++, tr_cell(ctx, v, true), body);
    ++r;
  }
  set_widths(s, {16, 44, 20, 60});
  return s;
}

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
    int last_col = static_cast<int>(cols.size()) - 1;
    for (const auto& block : blocks)
      if (block.is_array())
        for (const auto& row : block) last_col = std::max(last_col, row_width(row) - 1);

    Style title = styles::title();
    title.fill = styles::kSectionTitleFill;
    s.put(r, 0, ctx.tr(string_key(section, "title"), true), title);
    s.merge(r, 0, r, std::max(3, last_col));
    r += 2;  // the title and one empty row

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
        if (std::string sect = string_key(row, "section"); !sect.empty()) {
          Style font = styles::section();
          font.fill = kNoColor;
          s.put(r++, 0, ctx.tr(sect, true), font);
          continue;
        }
        c = 0;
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
  const int ncols = std::max<int>(1, static_cast<int>(cols.size()));
  std::vector<std::string> heads;
  for (const auto& head : cols) heads.push_back(tr_cell(ctx, head, true));
  header_row(s, 0, heads);
  int r = 1;
  for (const auto& row : list_key(table, "rows")) {
    if (std::string sect = string_key(row, "section"); !sect.empty()) {
      s.put(r, 0, ctx.tr(sect, true), styles::section());
      if (ncols > 1) s.merge(r, 0, r, ncols - 1);
      ++r;
      continue;
    }
    int c = 0;
    for (const auto& v : cells_of(row)) put_shown(s, r, c++, tr_cell(ctx, v, false));
    ++r;
  }
  if (std::string footer = string_key(table, "footer"); !footer.empty())
    s.put(r + 1, 0, ctx.tr(footer, false), styles::footer());
  s.freeze = {1, 0};
  for (int c = 0; c < ncols; ++c) {
    static constexpr double kWidths[] = {30, 18, 10, 52};
    s.widths[c] = c < 4 ? kWidths[c] : 14;
  }
  return s;
}

}  // namespace

SheetContext make_context(std::string_view lang, std::span<const std::string> langs,
                          std::filesystem::path packs) {
  SheetContext ctx;
  ctx.lang = normalise_lang(lang);
  ctx.codes = pair_codes(ctx.lang, langs);
  ctx.converts = converts_money(ctx.lang, ctx.codes);
  ctx.factor = ctx.converts ? 10.0 : 1.0;
  ctx.packs = std::move(packs);
  ctx.tr = make_translator(ctx.lang, ctx.codes, ctx.packs);
  return ctx;
}

std::string text_of(const Json& v) {
  if (std::optional<std::string> text = schema::scalar_text(v)) return std::move(*text);
  return v.dump();
}

std::string unit_text(std::string_view unit, const SheetContext& ctx) {
  return parameter_unit(unit, ctx);
}

std::string field_label(std::string_view key, const SheetContext& ctx) {
  const schema::Field* field = schema::find_field(key);
  return field ? parameter_label(field->label, ctx) : std::string(key);
}

SheetModel parameter_sheet(const Json& params, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kParamsTable, ctx.lang));
  header_row(s, 0, {ctx.tr("参数", true), ctx.tr("取值", true), ctx.tr("单位", true)});
  s.freeze = {1, 0};

  const Style label_style = with_alignment({}, HAlign::None, VAlign::Center, true);
  const Style cell_style = with_alignment({}, HAlign::None, VAlign::Center, false);
  const auto has = [&](std::string_view key) { return params.is_object() && params.contains(key); };
  int r = 1;
  const auto put_row = [&](std::string label, std::string_view key, std::string_view unit, bool percent) {
    s.put(r, 0, std::move(label), label_style);
    auto [value, style] = parameter_value(key, params[std::string(key)], unit, percent, ctx, cell_style);
    // A percentage shows its "%" itself; the unit column then says only what is more.
    const bool shows_unit = style.number == NumberFormat::Percent && unit == "%";
    s.put(r, 1, std::move(value), style);
    s.put(r, 2, shows_unit ? std::string() : parameter_unit(unit, ctx), cell_style);
    ++r;
  };
  // The form's groups in form order, each under its title; the market inputs
  // close the cost-of-capital group.
  for (const auto& group : schema::GROUPS) {
    const bool market =
        std::ranges::any_of(group.fields, [](const auto& f) { return f.key == "wacc_country"; });
    const bool any =
        std::ranges::any_of(group.fields, [&](const auto& f) { return has(f.key); }) ||
        (market && std::ranges::any_of(kMarketInputs, [&](const auto& m) { return has(m.key); }));
    if (!any) continue;
    s.put(r, 0, ctx.tr(std::string(group.title), true), styles::section());
    s.merge(r, 0, r, 2);
    ++r;
    for (const auto& field : group.fields)
      if (has(field.key) && schema::find_field(field.key) == &field)
        put_row(parameter_label(field.label, ctx), field.key, schema::unit_text(field.unit_in()),
                field.kind == schema::FieldKind::Pct);
    if (market)
      for (const auto& input : kMarketInputs)
        if (has(input.key)) put_row(parameter_label(input.label, ctx), input.key, input.unit, input.percent);
  }
  // Keys the form does not know, by name.
  std::vector<std::string> others;
  if (params.is_object())
    for (const auto& [key, _] : params.items())
      if (!schema::find_field(key) && !find_market_input(key)) others.push_back(key);
  std::ranges::sort(others);
  for (const auto& key : others) put_row(key, key, {}, schema::param_kind(key) == "pct");
  set_widths(s, {36, 24, 18});
  return s;
}

SheetModel metrics_sheet(const engine::ModelResult& m, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kMetricsTable, ctx.lang));
  header_row(s, 0, {ctx.tr("指标", true), ctx.tr("数值", true)});
  const Style label_style = with_alignment({}, HAlign::None, VAlign::Center, true);
  // Labels that name 万元 say "k" where the figures are thousands of yuan:
  // in every language of a pair, the pack's own text for 万元 ("10K CNY",
  // "10 тыс. CNY", "万CNY") as well as the Chinese ones.
  const bool relabel = ctx.converts && (ctx.lang == "zh-TW" || ctx.lang == "pair");
  std::vector<std::string> ten_thousands;
  for (const auto& code : ctx.codes)
    if (std::string wan = text_in(code, "万元", ctx.packs); wan.find("CNY") != std::string::npos)
      ten_thousands.push_back(std::move(wan));
  int r = 1;
  for (const auto& row : kMetricRows) {
    std::string label = ctx.tr(row.label, true);
    if (relabel) {
      for (const auto& wan : ten_thousands) label = replace_all(label, wan, "k CNY");
      label = replace_all(replace_all(replace_all(label, "萬元", "k"), "万元", "k"), "¥10k", "k");
    }
    const bool money = row.label.find("（万元）") != std::string_view::npos;
    const double v = row.value(m) * (money ? ctx.factor : 1.0);
    const bool found = std::isfinite(v);
    s.put(r, 0, std::move(label), label_style);
    if (!found)
      s.put(r, 1, std::string(schema::DASH));
    else if (row.shown == Shown::Percent)
      s.put(r, 1, round_to(v, row.decimals + 2), number_style(NumberFormat::Percent, row.decimals));
    else
      s.put(r, 1, round_to(v, row.decimals),
            number_style(money ? NumberFormat::Decimal : NumberFormat::Fixed, row.decimals));
    ++r;
  }
  set_widths(s, {36, 20});
  return s;
}

SheetModel annual_sheet(const engine::ModelResult& m, const schema::ExtraSeries& extra,
                        const schema::TableSpec& table, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(table.name, ctx.lang));
  s.banding = true;
  const std::string_view suffix = ctx.lang == "zh-TW" ? "（k）" : " (k)";
  std::vector<std::string> heads;
  std::vector<bool> money;
  for (const auto& col : table.cols) {
    const bool is_money = (col.kind == "f1" || col.kind == "f4") && schema::is_money_column(col.src);
    money.push_back(is_money);
    std::string head = ctx.tr(col.title, true);
    // Every line of a stacked head names the unit.
    if (is_money && ctx.converts)
      head = replace_all(head, "\n", std::string(suffix) + "\n") + std::string(suffix);
    heads.push_back(std::move(head));
  }
  header_row(s, 0, heads);
  for (int i = 0; i < m.n; ++i) {
    for (std::size_t c = 0; c < table.cols.size(); ++c) {
      const auto& col = table.cols[c];
      const double v = schema::resolve_value(m, extra, col.src, i);
      const int row = i + 1;
      const int at = static_cast<int>(c);
      if (!std::isfinite(v)) {
        s.put(row, at, std::monostate{});
      } else if ((col.kind == "int" || col.kind == "op") && std::fabs(v) < 9e15) {
        s.put(row, at, static_cast<std::int64_t>(std::trunc(v)));
      } else if (is_rate_column(col.src)) {
        s.put(row, at, round_to(v, 4), number_style(NumberFormat::Percent, 2));
      } else if (col.kind == "f4" || col.kind == "raw4") {
        s.put(row, at, round_to(money[c] ? v * ctx.factor : v, 4), number_style(NumberFormat::Fixed, 4));
      } else {
        s.put(row, at, round_to(money[c] ? v * ctx.factor : v, 2));
      }
    }
  }
  s.freeze = {1, 2};
  for (std::size_t c = 0; c < table.cols.size(); ++c)
    s.widths[static_cast<int>(c)] = std::max(9.0, table.cols[c].width / 8.0);
  return s;
}

SheetModel structured_sheet(std::string name, const Json& table, const SheetContext& ctx) {
  const std::string type = string_key(table, "type");
  if (type == "glossary") return glossary_sheet(std::move(name), table, ctx);
  if (type == "combo") return combo_sheet(std::move(name), table, ctx);
  if (table.is_object() && table.contains("blocks")) return blocks_sheet(std::move(name), table, ctx);
  return plain_sheet(std::move(name), table, ctx);
}

}  // namespace trevna::xport
