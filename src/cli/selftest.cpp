/*
 * Drives one Api object through a PV and a wind computation, and compares the answers with fixed
 * expectations, both in memory and in workbooks read back from disk. The steps in run_checks build
 * on each other: the defaults feed the PV run, the wind request and the scenarios, and the record
 * fetched after those supplies the row count and NPV that the exports are measured against. A
 * condition that does not hold leaves through check as a thrown CheckFailed, so nothing after it
 * runs. The entry point turns that, or a standard exception, into a line on the error stream and
 * status 1.
 */
#include "cli/selftest.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/api.h"
#include "app/app_info.h"
#include "app/numbers.h"
#include "base/utf8.h"
#include "export/languages.h"
#include "export/reader.h"
#include "export/utf8.h"
#include "schema/cards.h"
#include "schema/messages.h"
#include "schema/report_tables.h"
#include "schema/table_names.h"
#include "wacc/live_data.h"

namespace trevna::cli {

// The doors are written in the bridge's own terms.
using namespace app;
namespace {

// A condition of the check that does not hold.
struct CheckFailed {
  std::string condition;
  // May be empty; the report then ends after the condition.
  std::string message;
};

// Callers build both strings before the call, even when the condition holds, so an expression
// passed as the message must be valid on success too.
void check(bool holds, std::string condition, std::string message = {}) {
  if (!holds) throw CheckFailed{std::move(condition), std::move(message)};
}

std::string join(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? std::string(sep) : std::string()) + items[i];
  return out;
}

// A new, empty folder under the system's temporary folder.
std::filesystem::path new_temp_folder() {
  // The counter keeps names apart within one process, while the clock stamp makes a clash with
  // another run unlikely.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("trevna-selftest-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name in use leads to
    // the next attempt and the folder returned is always a new one.
    if (std::filesystem::create_directory(folder, ec)) return folder;
  }
  throw CheckFailed{"临时文件夹", "无法创建"};
}

// A cell's Chinese text: its figure, its numbered label or its message.
std::string cell_text(const Json& cell) {
  // The first form present wins: message, then label, then plain text. A message code the catalog
  // lacks gives an empty text, not a failure.
  if (const Json& m = base::member(cell, "msg"); m.is_object()) {
    const Json& code = base::member(m, "code");
    const schema::Message* message =
        code.is_string() ? schema::find_message(code.get<std::string>()) : nullptr;
    return message ? schema::message_text(*message, base::member(m, "args")) : std::string();
  }
  if (const Json& label = base::member(cell, "label"); label.is_string()) {
    const Json& number = base::member(cell, "number");
    // Number and label are joined by one blank, so "4" and "其他" give "4 其他"; the numbered headings
    // sought in check_decision have this form.
    return (number.is_string() ? number.get<std::string>() + " " : std::string()) + label.get<std::string>();
  }
  const Json& t = base::member(cell, "t");
  return t.is_string() ? t.get<std::string>() : std::string();
}

// Every cell text of the decision table, joined with single blanks.
std::string decision_text(const Json& table) {
  std::string text;
  // A flag, not a test for empty text, so that an empty first cell still gets its separator: the
  // cells "" and "a" give " a".
  bool first = true;
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      for (const auto& cell : row["cells"]) {
        if (!first) text += ' ';
        first = false;
        text += cell_text(cell);
      }
  return text;
}

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // The search resumes behind each match, so overlapping matches count once. `part` must not be
  // empty, or the position would never advance and the loop would not end.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The first `count` characters of a UTF-8 text.
std::string head_chars(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  // Advances by whole decoded characters, so the cut never falls inside a multi-byte sequence; a
  // shorter text comes back whole.
  for (std::size_t seen = 0; i < text.size() && seen < count; ++seen) i += base::decode_at(text, i).len;
  return text.substr(0, i);
}

// Keeps the order of `tables`, because callers compare the result with the workbook's sheet list
// position by position.
std::vector<std::string> english_sheet_names(const std::vector<std::string_view>& tables) {
  std::vector<std::string> names;
  for (auto t : tables) names.emplace_back(xport::table_sheet_name(t));
  return names;
}

void check_decision(const Json& payload) {
  const Json& table = payload["tables"][schema::kDecisionTable];
  const std::string text = decision_text(table);
  for (std::string_view part : {"1 项目测算情况", "2 建设期利息和业主管理费", "3 前期开发阶段",
                                "4 EPC 总包工程部分", "光伏组件", "其他", "结余 ="})
    check(text.find(part) != std::string::npos, "决策表应含「" + std::string(part) + "」", std::string(part));
  // The blanks on both sides keep longer labels such as 其他（可调） out of the count; they come from
  // the joining in decision_text, so the two must change together.
  check(count_of(text, " 其他 ") == 1, "「其他」只出现一次", "Others must be the single balancing row");
  check(text.find("其他（可调）") == std::string::npos, "决策表不含「其他（可调）」");
  check(text.find("风力发电") == std::string::npos && text.find("风电机组") == std::string::npos,
        "光伏决策表不含风电项目");
  std::vector<std::string> subs;
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      if (row.value("cls", "") == "subtotal")
        for (const auto& cell : row["cells"])
          if (cell.contains("sub") && cell["sub"].is_string() && !cell["sub"].get<std::string>().empty())
            subs.push_back(cell["sub"]);
  // Comparing whole lists catches a missing, an extra and a misplaced subtotal alike.
  check(subs == std::vector<std::string>{"s1", "s2", "s3", "s4"}, "小计依次为 s1、s2、s3、s4", join(subs));
}

// Exports two tables in one variant, reads the file back and holds its NPV cell against `npv`, the
// model's figure before any currency factor.
void check_variant(Api& api, std::string_view variant, double npv) {
  const auto folder = new_temp_folder();
  const auto file = folder / ("selftest_" + std::string(variant) + ".xlsx");
  const Json tables = Json::array({schema::kMetricsTable, schema::kIncomeTable});
  const Json written = api.export_to(file, variant, tables);
  check(written["ok"] == true, "导出 " + std::string(variant), written.value("error", ""));
  const xport::ReadWorkbook book = xport::read_workbook(file);
  const std::string v(variant);
  check(book.sheet_names() == english_sheet_names({schema::kMetricsTable, schema::kIncomeTable}),
        v + " 的工作表", v + ": " + join(book.sheet_names()));
  // The sheet names were just checked, so the list is not empty and the metrics sheet comes first.
  const xport::ReadSheet& metrics = book.sheets.front();
  if (variant == "zh-TW") {
    const xport::ReadCell* a1 = metrics.cell("A1");
    check(a1 && a1->text == "指標", "zh-TW 的 A1 为「指標」", "OpenCC 繁体转换不可用");
  }
  // An `npv` of 1234.567 is expected as 12345.67 in en and zh-TW, and as 1234.57 in the other
  // variants.
  const double factor = (variant == "en" || variant == "zh-TW") ? 10.0 : 1.0;
  // NaN stands for "not found": any comparison with it is false, so a missing NPV row or a
  // non-numeric value fails the tolerance check below.
  double found = std::nan("");
  for (int row = 2; row <= metrics.max_row; ++row) {
    const xport::ReadCell* a = metrics.cell(row, 1);
    if (!a || a->text.find("NPV") == std::string::npos) continue;
    if (const xport::ReadCell* b = metrics.cell(row, 2); b && b->type == xport::ReadCell::Type::Number)
      found = b->number;
    // Only the first row whose label contains NPV is considered, whether or not its value was a
    // number.
    break;
  }
  const double expected = round_to(npv * factor, 2);
  check(std::abs(found - expected) <= 0.01, v + " 的 NPV", v + " 货币换算不符 " + std::to_string(found));
  for (const auto& sheet : book.sheets)
    for (const auto& [where, cell] : sheet.cells) {
      if (cell.type != xport::ReadCell::Type::Text) continue;
      if (variant == "en") check(!xport::has_ideograph(cell.text), "en 不含中文", "英文版残留中文");
      // Both spellings are sought, since a text may hold the simplified or the traditional form of
      // the unit.
      if (variant == "en" || variant == "zh-TW")
        check(cell.text.find("万元") == std::string::npos && cell.text.find("萬元") == std::string::npos,
              v + " 不含「万元」", v + " 英文/繁体版残留「万元」");
    }
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

int run_checks(const std::filesystem::path& asset_base, std::ostream& out) {
  Api api(asset_base);
  api.set_live(wacc::live_data(false));

  const Json schema = api.schema();
  check(schema["groups"].size() == 11, "参数分组应为 11 组", std::to_string(schema["groups"].size()));
  check(schema["tables"].size() == schema::ALL_TABLE_NAMES.size(), "表格数目",
        std::to_string(schema["tables"].size()));
  check(schema["cards"].size() == schema::CARD_DEFS.size(), "指标卡数目",
        std::to_string(schema["cards"].size()));

  const Json defaults = api.defaults()["values"];
  const Json pv = api.compute(defaults);
  check(pv["ok"] == true, "光伏测算", pv.value("error", ""));
  // The length of the PV chart's year axis sets the row count that each yearly table must match.
  const std::size_t n = pv["chart"]["yr"].size();
  for (const auto& table_spec : schema::TABLE_SPECS)
    check(pv["tables"][std::string(table_spec.name)]["rows"].size() == n, "年度表行数",
          std::string(table_spec.name));
  for (std::string_view name : {schema::kDecisionTable, schema::kLcoeTable, schema::kWaccTable})
    check(pv["tables"].contains(name), "结果含表格", std::string(name));
  std::vector<std::string> titles;
  for (const auto& section : pv["tables"][schema::kWaccTable]["sections"]) titles.push_back(section["title"]);
  check(titles == std::vector<std::string>{"WACC 计算过程", "WACC 三币种对比", "WACC 敏感度"},
        "WACC 计算表的分节", join(titles));
  check_decision(pv);
  std::string irr;
  for (const auto& card : pv["cards"])
    if (card["key"] == "project_irr") irr = card["text"];

  // Differs from the PV request in the generation type alone, so the change of equipment rows in
  // the decision table comes from that field.
  Json wind_request = defaults;
  wind_request["gen_type"] = "风电";
  const Json wind = api.compute(wind_request);
  check(wind["ok"] == true, "风电测算", wind.value("error", ""));
  const std::string wind_text = decision_text(wind["tables"][schema::kDecisionTable]);
  check(wind_text.find("风电机组") != std::string::npos && wind_text.find("光伏组件") == std::string::npos,
        "风电决策表", head_chars(wind_text, 200));

  const Json scenarios = api.scenarios(defaults);
  check(scenarios["ok"] == true && scenarios["rows"].size() == 3, "情景对比", scenarios.dump());

  // Fetched after the computations and before the exports; the row counts and the NPV checks below
  // rest on this record.
  const auto last = api.last();
  const std::size_t wind_n = static_cast<std::size_t>(last->m.n);
  const auto full = new_temp_folder() / "selftest.xlsx";
  const Json written = api.export_to(full);
  check(written["ok"] == true, "导出全部表格", written.value("error", ""));
  {
    const xport::ReadWorkbook book = xport::read_workbook(full);
    // Expected sheet order: parameters, metrics, then the named tables in their declared order.
    std::vector<std::string_view> tables = {schema::kParamsTable, schema::kMetricsTable};
    tables.insert(tables.end(), schema::ALL_TABLE_NAMES.begin(), schema::ALL_TABLE_NAMES.end());
    check(book.sheet_names() == english_sheet_names(tables), "工作表名称", join(book.sheet_names()));
    for (const auto& table_spec : schema::TABLE_SPECS) {
      const xport::ReadSheet* sheet = book.sheet(xport::table_sheet_name(table_spec.name));
      const int rows = sheet ? sheet->used_rows() : 0;
      // A sheet needs one row more than there are years, so 25 years call for 26; a missing sheet
      // counts as 0 rows and fails here.
      check(rows == static_cast<int>(wind_n) + 1, "年度表工作表行数",
            std::string(table_spec.name) + " " + std::to_string(rows));
    }
  }
  for (std::string_view variant : {"bi", "en", "zh-CN", "zh-TW"})
    check_variant(api, variant, last->m.metrics.project_npv);
  {
    // Reads the full workbook a second time, so the file may be removed only after this loop.
    const xport::ReadWorkbook book = xport::read_workbook(full);
    for (const auto& sheet : book.sheets)
      check(!sheet.has_formula(), "无公式单元格", "导出的工作簿不得包含公式单元格");
    std::error_code ec;
    std::filesystem::remove(full, ec);
  }

  for (std::string_view file : {"index.html", "app.css", "app.js"}) {
    std::error_code ec;
    check(std::filesystem::is_regular_file(asset_base / "web" / file, ec), "页面文件", std::string(file));
  }

  // IRR and rows are those of the PV run, although the wind run came later.
  out << "SELFTEST OK IRR=" << irr << " rows=" << n << " tables=" << schema::ALL_TABLE_NAMES.size()
      << " cards=" << schema::CARD_DEFS.size() << '\n'
      << std::flush;
  return 0;
}

}  // namespace

int selftest(const std::filesystem::path& asset_base, std::ostream& out, std::ostream& err) {
  try {
    return run_checks(asset_base, out);
  } catch (const CheckFailed& failed) {
    // CheckFailed does not derive from std::exception, hence its own handler; both handlers fall
    // through to the same status.
    err << "SELFTEST FAILED: " << failed.condition;
    if (!failed.message.empty()) err << ": " << failed.message;
    err << '\n';
  } catch (const std::exception& e) {
    err << "SELFTEST FAILED: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace trevna::cli
