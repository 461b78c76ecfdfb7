// The bridge object: every operation the page calls, by name, with positional
// arguments, and the state that outlives a call. Calls may overlap on worker
// threads of the window shell; each state field is replaced whole by one
// store, so a call never sees half a value, and no call waits for another.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_info.h"
#include "app/dialogs.h"
#include "app/fx.h"
#include "app/slot.h"
#include "base/json.h"
#include "engine/model.h"
#include "schema/choices.h"
#include "schema/limits.h"
#include "schema/units.h"
#include "wacc/live_data.h"

namespace trevna::app {

// The last successful compute: its result and its parameter set (after the
// market-data step).
struct LastRun {
  engine::ModelResult m;
  Json params;
};

// The held exchange-rate table with where it came from.
struct FxState {
  Json rates;       // code -> units per US dollar
  double ts = 0.0;  // seconds since the epoch of the live fetch the table came from
  std::string src;  // "live", "saved" (the last live table, read back from disk) or "fallback"
  // Why entries of the fetch behind a live table were not taken (messages
  // {code, args}, the held rate kept), and how many there were.
  Json refused = Json::array();
  std::size_t refused_count = 0;
};

// The currency the figures of an answer are in. When the chosen currency has
// no known rate, the figures stay in yuan: `code` is "CNY" while `wanted`
// names the chosen one, and `source` is "none".
struct DisplayCurrency {
  std::string code = "CNY";    // the currency the figures are shown in
  std::string wanted = "CNY";  // the display currency chosen
  std::string model = "CNY";   // the model currency: inputs and the engine's figures
  const schema::Currency* ccy = nullptr;
  double scale = 1.0;            // display units per model unit
  double yuan_per = 1.0;         // model units per display unit
  std::string source;            // "live", "saved", "user", "none"; empty for yuan chosen
  double ts = 0.0;               // time of the live fetch behind a "live" or "saved" rate
  bool pending = false;          // a live table is being fetched that may give a rate
  Json refused = Json::array();  // why the table's new rate of the model or display currency was not taken
  schema::Money money;           // how money figures are shown: currency, scale, rate
};

// The payload's currency record: code, money units, prefix and scale, and
// for a currency other than yuan chosen, what the exchange-rate note says.
Json ccy_json(const DisplayCurrency& d);

class RiskJobs;

// A comparison kept for the workbook: the parameter set it ran on (after the
// market-data step, comparable with LastRun::params) and its figures.
struct KeptComparison {
  Json params;
  Json figures;
};

// When a compute fetches exchange rates that are due: in the background (the
// window and the browser mode, whose page asks again once they are in) or in
// the call (the command line, which answers once and then ends).
enum class RatesFetch { background, in_call };

class Api {
 public:
  explicit Api(std::filesystem::path asset_base, RatesFetch rates = RatesFetch::background);
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  // Runs one operation by name. `args` is a JSON array of positional
  // arguments (null counts as none). An unknown operation or arguments that do
  // not fit throw InputError; failures an operation handles come back as
  // {"ok": false, ...}; other failures throw.
  Json call(std::string_view op, const Json& args);
  // The same call's answer as JSON text, as the page receives it: the large
  // answers are written as text directly, the others dumped.
  std::string call_text(std::string_view op, const Json& args);

  // The window's dialogs and its end; null without a window.
  void set_dialogs(std::shared_ptr<Dialogs> dialogs);

  const std::filesystem::path& asset_base() const { return asset_base_; }
  const std::string& app_name() const { return app_name_; }
  std::shared_ptr<const LastRun> last() const { return last_.load(); }
  // The answer of the last finished risk run, or null.
  std::shared_ptr<const Json> last_risk() const {
    const std::shared_ptr<const KeptComparison> kept = last_risk_.load();
    return kept ? std::shared_ptr<const Json>(kept, &kept->figures) : nullptr;
  }
  // Replaces the live market data record (the self-check sets it up front).
  void set_live(Json record);
  // The held live market data record, loaded (cache or embedded data, never
  // the network) on first use.
  std::shared_ptr<const Json> live_record();

  // --- operations ---------------------------------------------------------
  Json schema();
  std::string schema_text();
  Json defaults();
  Json preset(std::string_view name);
  Json compute(const Json& raw);
  // The compute answer as JSON text (compute() reads it back).
  std::string compute_text(const Json& raw);
  Json wacc_data(bool force = false);
  // How far the latest forced market-data refresh got ({running, step,
  // steps, source}), and its cancel.
  Json wacc_progress();
  Json wacc_cancel();
  Json field_options(std::string_view country = {});
  // The exchange-rate table, fetched first when the held one is stale (and
  // no failure is recent) or when `force`d; this call waits for the service.
  // A forced call also answers `refreshed`: false when the fetch failed and
  // the table held before is kept.
  Json fx_rate(bool force = false);
  // Whether a background fetch of the rates is running, and where the held
  // table came from; never touches the network ({ok, pending, source}).
  Json fx_status();
  // The presets and then the user's own scenarios (`own`, or the list kept
  // in the form values) side by side.
  Json scenarios(const Json& raw, const Json& own = nullptr);
  Json sensitivity(const Json& raw);
  Json term_sensitivity(const Json& raw);
  // The three comparisons as JSON text, written as they run (the trees above
  // read these back).
  std::string scenarios_text(const Json& raw, const Json& own = nullptr);
  std::string sensitivity_text(const Json& raw);
  std::string term_sensitivity_text(const Json& raw);
  Json profiles();
  // Saves under a name; an existing profile of the same name is replaced only
  // with `overwrite` (otherwise {ok: false, exists: true, id, error}).
  Json save_profile(std::string_view name, const Json& values, bool overwrite = true);
  Json load_profile(std::string_view pid);
  Json delete_profile(std::string_view pid);
  Json autosave(const Json& values);
  Json last_session();
  Json save_to_file(const Json& values);
  Json save_current(const Json& values);
  // Saves a chart picture (PNG bytes as a list of byte values) through the
  // save dialog, `name` suggested: {ok, path, name}, or {ok: false, cancelled}.
  Json save_picture(std::string_view name, const Json& bytes);
  Json copy_picture(const Json& bytes);
  Json current_file();
  Json open_file();
  // The browser mode's open and save: a project file's text that the page
  // read through the browser's file picker (same checks as open_file), and
  // the text and file name of a download of the form values.
  Json open_project_text(std::string_view name, std::string_view text);
  Json project_download(const Json& values);
  Json i18n(std::string_view lang = "zh");
  // Monte Carlo risk analysis of the form values `raw` (see risk_op.h):
  // the default options, a run to the end, and a run as a job.
  Json risk_defaults(const Json& raw);
  // Two to four cases ({name, values} or {profile: id}) side by side: the
  // inputs that differ, headline metrics with differences to the first case,
  // and each case's cash flows.
  Json compare_cases(const Json& cases);
  Json risk(const Json& raw, const Json& options = nullptr);
  Json risk_start(const Json& raw, const Json& options = nullptr);
  Json risk_poll(std::string_view job);
  Json risk_cancel(std::string_view job);
  // The operation "export": the last run as a workbook, to the path chosen in
  // the save dialog (or the default path when the dialog gives none). The
  // results are in the run's display currency, or in yuan for `ccy` "CNY".
  Json export_workbook(std::string_view lang = "bi", const Json& tables = nullptr,
                       const Json& langs = nullptr, const Json& ccy = nullptr);
  // What the export dialog lists beyond the fixed tables: each comparison
  // sheet with whether its result exists for the last computed case
  // ({ok, sheets: [{name, name_en, ready}]}).
  Json export_sheets();
  Json quit();
  // Goal seek: the value of `driver` (a real input of the form) that brings
  // the metric `target` to `value` (engine units: fractions, 万元, ratios,
  // 元/kWh), with the compute payload at that value.
  Json solve(const Json& raw, std::string_view target, const Json& value, std::string_view driver);

  // Opens the project file at `path` as the current project, the answer of
  // open_file after its dialog. With `at_start` (a project the program was
  // started on) current_file also carries its values, for the page to start with.
  Json open_project(const std::filesystem::path& path, bool at_start = false);

  // The last run as a workbook at `path` (".xlsx" appended when missing),
  // without a dialog: {ok, path, lang} or {ok: false, error}.
  Json export_to(const std::filesystem::path& path, std::string_view lang = "bi",
                 const Json& tables = nullptr, const Json& langs = nullptr, const Json& ccy = nullptr);

 private:
  // The test seam: reaches the private state of an Api (defined by the tests only).
  friend struct ApiTestSeam;

  // The display currency of a parameter set: its `display_ccy` at the user's
  // own rate (`fx_user_rate`, yuan per unit) when one is given, else at the
  // table's rate, else yuan.
  DisplayCurrency display_currency(const Json& params);
  // The kept comparisons that ran on `params`, for the workbook, under the
  // keys of their tables and the loan-tenor one's (schema/table_names.h),
  // each null when none matches (a case comparison made only of saved profiles matches any case).
  Json comparisons_for(const Json& params) const;
  // The compute payload of a run: `raw` the form texts of the request,
  // `params` its parameter set after the market-data step, `start` when the
  // request began (for the elapsed time), `warnings` the form's legal but
  // unusual values (the result's own doubts are added).
  Json payload(const Json& raw, const Json& params, const engine::ModelResult& m, const Json& live,
               std::chrono::steady_clock::time_point start, std::vector<schema::Problem> warnings = {});
  // The same payload written as JSON text.
  std::string payload_text(const Json& raw, const Json& params, const engine::ModelResult& m,
                           const Json& live, std::chrono::steady_clock::time_point start,
                           std::vector<schema::Problem> warnings = {});

  // How a call gets the rate table: `background` (every compute) uses the
  // table at hand and starts at most one fetch when one is due; `wait`
  // fetches in the call when one is due; `force` fetches in the call always.
  enum class FxMode { background, wait };
  // `pending` (when given) tells whether a background fetch runs.
  std::shared_ptr<const FxState> fx_state(FxMode mode, bool* pending = nullptr);
  // Keeps the outcome of a fetch: the live table (held and saved, returned)
  // or the time of the failure (null returned).
  std::shared_ptr<const FxState> fx_fetched(std::optional<Json> rates);
  bool fx_pending() const;
  Json write_project(const std::filesystem::path& path, const Json& values, std::string& saved_at);

  const std::filesystem::path asset_base_;
  const std::string app_name_;
  const RatesFetch rates_fetch_;
  Slot<const LastRun> last_;
  Slot<const Json> live_;
  Slot<wacc::RefreshProgress> refresh_;
  Slot<const std::filesystem::path> current_path_;
  Slot<const Json> start_project_;  // the open_project answer of the file the program was started on
  Slot<const FxState> fx_;
  std::atomic<double> fx_failed_at_{
      -std::numeric_limits<double>::infinity()};  // time of the last failed fetch
  Slot<Dialogs> dialogs_;
  // The background fetch of the rate table; it stores into fx_ and
  // fx_failed_at_, so it is destroyed (cancelled and joined) before them.
  std::unique_ptr<FxFetch> fx_fetch_ = std::make_unique<FxFetch>();
  // The latest risk run, scenario comparison, driver and loan-tenor
  // sensitivity and case comparison, for the workbook of the case they ran on.
  Slot<const KeptComparison> last_risk_;
  Slot<const KeptComparison> kept_scenarios_;
  Slot<const KeptComparison> kept_sensitivity_;
  Slot<const KeptComparison> kept_term_;
  Slot<const KeptComparison> kept_cases_;
  // Declared last: destroying it cancels and joins running risk jobs first.
  std::shared_ptr<RiskJobs> risk_jobs_;
};

}  // namespace trevna::app
