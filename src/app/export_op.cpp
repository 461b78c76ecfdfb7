// The workbook export of the last run, through the save dialog or to a given path.
#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/app_info.h"
#include "app/files.h"
#include "base/environment.h"
#include "base/errors.h"
#include "base/language.h"
#include "export/export_names.h"
#include "export/languages.h"
#include "export/workbook.h"
#include "schema/table_names.h"
#include "schema/wacc_tables.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

// Null, one name or a list of names; empty names dropped.
std::vector<std::string> name_list(const Json& value, std::string_view what) {
  std::vector<std::string> names;
  auto add = [&](const Json& v) {
    if (!v.is_string()) throw schema::message_error("TypeError", msg::kExportNotTextList, {{"name", what}});
    if (!v.get_ref<const std::string&>().empty()) names.push_back(v.get<std::string>());
  };
  if (value.is_null()) return names;
  if (value.is_array()) {
    for (const auto& v : value) add(v);
  } else {
    add(value);
  }
  return names;
}

std::filesystem::path default_folder() {
  const std::filesystem::path home = base::home_folder();
  std::error_code ec;
  return std::filesystem::is_directory(home / "Desktop", ec) ? home / "Desktop" : home;
}

struct ExportRequest {
  std::string lang;
  std::vector<std::string> tables;
  std::vector<std::string> langs;  // the pair list; empty for the other variants
  std::string model = "CNY";       // the model currency: the inputs'
  schema::Money money;  // the results' currency and units per model unit (the scale is the variant's)
};

// The variant, table list, pair list and currency of a request; nullopt with
// `error` set to the failure for table names outside the exportable list or
// a currency other than the display currency `shown` and the model's.
std::optional<ExportRequest> export_request(std::string_view lang, const Json& tables, const Json& langs,
                                            const Json& ccy, const Json& params, const DisplayCurrency& shown,
                                            Json& error) {
  ExportRequest r;
  const std::string wanted = ccy.is_string() ? ccy.get<std::string>()
                             : ccy.is_null() ? std::string()
                                             : ccy.dump();
  r.model = shown.model;
  if (wanted.empty() || wanted == shown.code) {
    r.money = shown.money;
  } else if (wanted == shown.model) {
    r.money = schema::Money{shown.model, shown.money.scale, 1.0};
  } else {
    Json choices = Json::array({shown.code});
    if (shown.code != shown.model) choices.push_back(shown.model);
    error = failure(msg::kExportCurrency, {{"ccy", wanted}, {"choices", std::move(choices)}});
    return std::nullopt;
  }
  r.lang = std::string(xport::normalise_lang(lang));
  r.tables = name_list(tables, "tables");
  Json unknown = Json::array();
  for (const auto& name : r.tables)
    if (!xport::is_sheet_table(name)) unknown.push_back(name);
  if (!unknown.empty()) {
    error = failure(msg::kExportUnknownTable, {{"tables", std::move(unknown)}});
    return std::nullopt;
  }
  if (r.lang == "pair") {
    r.langs = name_list(langs, "langs");
    if (r.langs.empty())
      r.langs = {base::language_code(text_member(params, "ui_lang"), "zh"),
                 base::language_code(text_member(params, "ui_lang2"), "en")};
  }
  return r;
}

std::string default_name(const ExportRequest& request) {
  return xport::default_file_name(request.tables, request.lang,
                                  xport::pair_codes(request.lang, request.langs), local_time("%Y%m%d"));
}

// InputError brings its own kind, and the casts also match derived classes. Whatever is neither an
// InputError nor a filesystem error is reported as "RuntimeError".
std::string failure_kind(const std::exception& e) {
  if (const auto* input = dynamic_cast<const InputError*>(&e)) return input->kind();
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return "OSError";
  return "RuntimeError";
}

// Writes the run's workbook to `target`; {ok, path, lang} or the failure. The
// folder is noted first, so that a start-up after a killed export sweeps the
// half-written workbook left there.
Json write_export(const LastRun& run, const Json& live, const Json& comparisons,
                  const std::filesystem::path& target, const ExportRequest& request,
                  const std::filesystem::path& asset_base) {
  note_export_folder(target.parent_path());
  try {
    const Json pack = schema::build_wacc_pack(run.m, live);
    const xport::ExportRun source{run.m, run.params, live, pack, &comparisons};
    xport::ExportOptions options;
    options.lang = request.lang;
    options.tables = request.tables;
    options.langs = request.langs;
    options.packs = asset_base / "web" / "i18n";
    options.model_ccy = request.model;
    options.ccy = request.money.ccy;
    options.rate = request.money.rate;
    if (request.money.scale != schema::kScaleWan) options.scale = request.money.scale;
    xport::export_workbook(source, target, options);
  } catch (const std::exception& e) {
    return failure(msg::kExportFailed, {{"kind", failure_kind(e)}, {"reason", e.what()}});
  }
  return {{"ok", true}, {"path", path_text(target)}, {"lang", request.lang}};
}

}  // namespace

Json Api::export_to(const std::filesystem::path& path, std::string_view lang, const Json& tables,
                    const Json& langs, const Json& ccy) {
  const std::shared_ptr<const LastRun> run = last_.load();
  if (!run) return failure(msg::kExportNotRun);
  Json error;
  const auto request =
      export_request(lang, tables, langs, ccy, run->params, display_currency(run->params), error);
  if (!request) return error;
  std::filesystem::path target = path;
  std::error_code ec;
  const std::string text = path_text(path);
  if (text.ends_with('/') || std::filesystem::is_directory(path, ec)) {
    // A folder: the workbook gets its default name inside it.
    target = path / path_of(default_name(*request));
  }
  // The named path as given, whatever its extension; a device or pipe is never written.
  if (std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec))
    return failure(msg::kExportNotRegularFile, {{"path", path_text(target)}});
  return write_export(*run, *live_record(), comparisons_for(run->params), target, *request, asset_base_);
}

Json Api::export_workbook(std::string_view lang, const Json& tables, const Json& langs, const Json& ccy) {
  const std::shared_ptr<const LastRun> run = last_.load();
  if (!run) return failure(msg::kExportNotRun);
  const std::shared_ptr<Dialogs> dialogs = dialogs_.load();
  if (!dialogs) return failure(msg::kWindowNotReady);
  Json error;
  const auto request =
      export_request(lang, tables, langs, ccy, run->params, display_currency(run->params), error);
  if (!request) return error;

  const std::string name = default_name(*request);
  const std::filesystem::path folder = default_folder();
  std::filesystem::path target = folder / path_of(name);
  try {
    if (auto chosen = dialogs->save_file(folder, name, {{"Excel 工作簿 (*.xlsx)", {"*.xlsx"}}});
        chosen && !chosen->empty())
      target = xport::with_xlsx_extension(*chosen);
  } catch (const std::exception&) {
    // A dialog that fails does not stop the export: it goes to the default place.
  }
  std::error_code ec;
  if (std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec))
    return failure(msg::kExportNotRegularFile, {{"path", path_text(target)}});
  return write_export(*run, *live_record(), comparisons_for(run->params), target, *request, asset_base_);
}

Json Api::export_sheets() {
  const std::shared_ptr<const LastRun> run = last_.load();
  const Json kept = run ? comparisons_for(run->params) : Json::object();
  const auto ran = [&](std::string_view key) { return !key.empty() && !base::member(kept, key).is_null(); };
  Json sheets = Json::array();
  for (const schema::TableName& t : schema::TABLE_NAMES) {
    if (t.group != schema::TableGroup::Comparison) continue;
    const schema::ComparisonAnswers answers = schema::comparison_answers(t);
    sheets.push_back(
        {{"name", t.zh}, {"name_en", t.sheet_en}, {"ready", ran(answers.own) || ran(answers.also)}});
  }
  return {{"ok", true}, {"sheets", std::move(sheets)}};
}

}  // namespace trevna::app
