// The scenario comparison and the driver and loan-tenor sensitivities the page
// ran on the exported case, as sheets of figures.
#include <cmath>
#include <string>

#include "export/languages.h"
#include "export/sheets.h"
#include "export/translate.h"
#include "export/utf8.h"
#include "schema/coerce.h"
#include "schema/fields.h"
#include "schema/table_names.h"

namespace trevna::xport {
namespace {

// A text given in Chinese and English, in the workbook's language(s).
std::string both(std::string_view zh, std::string_view en, const SheetContext& ctx) {
  if (ctx.lang == "en") return std::string(en);
  if (ctx.lang == "zh-CN") return std::string(zh);
  if (ctx.lang == "zh-TW") return to_tw(zh);
  if (ctx.lang == "bi")
    return zh == en || en.empty() ? std::string(zh) : std::string(zh) + "\n" + std::string(en);
  std::string out;
  const std::vector<std::string> codes = ctx.codes.empty() ? std::vector<std::string>{"zh", "en"} : ctx.codes;
  for (const auto& code : codes) {
    std::string line;
    if (code == "zh" || code == "zh-CN") {
      line = zh;
    } else if (code == "zh-TW") {
      line = to_tw(zh);
    } else if (code == "en") {
      line = en;
    } else {
      line = text_in(code, zh, ctx.packs);
      if (has_ideograph(line)) line = en;
    }
    if (line.empty() || ("\n" + out + "\n").find("\n" + line + "\n") != std::string::npos) continue;
    out += (out.empty() ? "" : "\n") + line;
  }
  return out;
}

// A money heading: "万元" / "10k CNY" as the model holds it, "k" where the
// variant shows thousands.
std::string money_head(std::string_view zh, std::string_view en, const SheetContext& ctx) {
  const std::string zh_unit = ctx.converts ? "k" : "万元";
  const std::string en_unit = ctx.converts ? "k" : "10k CNY";
  return both(std::string(zh) + "（" + zh_unit + "）", std::string(en) + " (" + en_unit + ")", ctx);
}

double number_at(const Json& obj, const char* key) {
  if (!obj.is_object()) return std::nan("");
  auto it = obj.find(key);
  return it != obj.end() && it->is_number() ? it->get<double>() : std::nan("");
}

std::string text_at(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A figure, or an empty cell where there is none.
void put_figure(SheetModel& s, int row, int col, double value, NumberFormat format, int decimals) {
  if (std::isfinite(value))
    s.put(row, col, value, number_style(format, decimals));
  else
    s.put(row, col, std::monostate{});
}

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

Style label_style() {
  Style s;
  s.wrap = true;
  s.v = VAlign::Center;
  return s;
}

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
  const std::string levels[] = {"−10%", both("基准", "Base", ctx), "+10%"};
  for (const Json& row : rows_of(answer)) {
    const std::string key = text_at(row, "key");
    const schema::Field* field = schema::find_field(key);
    const std::string unit = field ? std::string(field->unit) : std::string();
    const bool percent = schema::param_kind(key) == "pct";
    const bool money = unit.starts_with("万元");
    const Json& cells = row.is_object() && row.contains("cells") ? row["cells"] : Json();
    for (std::size_t level = 0; level < 3; ++level) {
      s.put(r, 0, both(text_at(row, "label"), text_at(row, "label_en"), ctx), label_style());
      s.put(r, 1, percent ? std::string() : unit_text(unit, ctx));  // a percentage shows its "%"
      const double base = number_at(row, "base") * (money ? ctx.factor : 1.0);
      if (percent)
        put_figure(s, r, 2, base, NumberFormat::Percent, 2);
      else
        put_figure(s, r, 2, base, NumberFormat::Fixed,
                   base == std::trunc(base) ? 0
                   : std::abs(base) < 10.0  ? 4
                                            : 2);
      s.put(r, 3, levels[level]);
      const Json& cell = cells.is_array() && level < cells.size() ? cells[level] : Json();
      put_figure(s, r, 4, number_at(cell, "irr"), NumberFormat::Percent, 2);
      put_figure(s, r, 5, number_at(cell, "mirr"), NumberFormat::Percent, 2);
      put_figure(s, r, 6, number_at(cell, "eq_irr"), NumberFormat::Percent, 2);
      put_figure(s, r, 7, number_at(cell, "npv") * ctx.factor, NumberFormat::Decimal, 2);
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

}  // namespace

SheetModel scenario_sheet(const Json& rows, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kScenariosTable, ctx.lang));
  put_heads(s, 0,
            {both("情景", "Scenario", ctx), both("全投资 IRR", "Project IRR", ctx),
             both("资本金 IRR", "Equity IRR", ctx), money_head("全投资 NPV", "Project NPV", ctx),
             money_head("资本金 NPV", "Equity NPV", ctx), both("LCOE（元/kWh）", "LCOE (CNY/kWh)", ctx),
             both("最小 DSCR", "Min DSCR", ctx), both("全投资回收期（年）", "Project payback (yrs)", ctx)});
  s.freeze = {1, 1};
  int r = 1;
  for (const Json& row : rows_of(rows)) {
    s.put(r, 0, both(text_at(row, "name"), text_at(row, "name_en"), ctx), label_style());
    put_figure(s, r, 1, number_at(row, "project_irr"), NumberFormat::Percent, 2);
    put_figure(s, r, 2, number_at(row, "equity_irr"), NumberFormat::Percent, 2);
    put_figure(s, r, 3, number_at(row, "project_npv") * ctx.factor, NumberFormat::Decimal, 2);
    put_figure(s, r, 4, number_at(row, "equity_npv") * ctx.factor, NumberFormat::Decimal, 2);
    put_figure(s, r, 5, number_at(row, "lcoe"), NumberFormat::Fixed, 4);
    put_figure(s, r, 6, number_at(row, "min_dscr"), NumberFormat::Fixed, 2);
    put_figure(s, r, 7, number_at(row, "project_payback"), NumberFormat::Fixed, 2);
    ++r;
  }
  s.widths = {{0, 16}, {1, 12}, {2, 12}, {3, 14}, {4, 14}, {5, 12}, {6, 10}, {7, 12}};
  return s;
}

SheetModel sensitivity_sheet(const Json& drivers, const Json& tenors, const SheetContext& ctx) {
  SheetModel s;
  s.name = std::string(table_sheet_name(schema::kSensitivityTable, ctx.lang));
  int r = 0;
  if (!rows_of(drivers).empty()) r = driver_table(s, r, drivers, ctx) + 1;
  if (!rows_of(tenors).empty()) tenor_table(s, r, tenors, ctx);
  s.widths = {{0, 18}, {1, 10}, {2, 12}, {3, 10}, {4, 12}, {5, 12}, {6, 12}, {7, 14}, {8, 10}};
  return s;
}

}  // namespace trevna::xport
