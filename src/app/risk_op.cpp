/*
 * Simulates how the results of a project spread when some of its inputs are drawn at random,
 * either within the call or as a job on a thread of its own. The form values pass the form check
 * and gain market data, then prepare_risk turns them and the options into an engine plan, an echo
 * and the base case's figures; risk_answer joins these with the engine's outcome. Both ways of
 * running reserve their runs in one shared count, so the cap covers them together. A job is
 * started, polled until done and then forgotten, and a new job of the same client replaces its
 * running one. Refused options leave as exceptions, which the bridge operations answer as a
 * failure.
 */
#include "app/risk_op.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "app/answers.h"
#include "app/api.h"
#include "app/market_step.h"
#include "base/errors.h"
#include "engine/limits.h"
#include "engine/params.h"
#include "schema/coerce.h"
#include "schema/format.h"
#include "schema/limits.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

double to_engine(std::string_view key, double form_value) {
  return form_value / schema::form_unit(key);
}
// A form-unit number as the form shows it (six significant digits), so that
// default spreads read 0.36135 rather than 0.36135000000000006.
double form_number(std::string_view key, double engine_value) {
  // The rounding is done by formatting and reading the text back, so the number agrees with what
  // the form displays.
  const std::string text = schema::display_value(key, Json(engine_value));
  try {
    return std::stod(text);
  } catch (const std::exception&) {
    // Display text that is no number, or one beyond a double, leaves the value unrounded.
    return engine_value;
  }
}

// The range a drawn value of `key` must stay in (engine units): the hard
// bounds of its range rule in the base parameter set, so that an input whose
// rule allows negative values (degradation, inflation) may draw them. Runs
// outside it are counted as out of range rather than run.
std::pair<double, double> input_range(std::string_view key, const engine::Params& base) {
  const engine::Interval allowed = engine::allowed_interval(key, base);
  return {allowed.lo, allowed.hi};
}

double number_at(const Json& object, std::string_view name, const std::string& key) {
  const Json& v = base::member(object, name);
  if (!v.is_number()) refuse(msg::kRiskParamNotNumber, {{"key", key}, {"param", name}});
  return v.get<double>();
}
double number_or(const Json& object, std::string_view name, double fallback,
                 const schema::Message& not_number) {
  // Only null takes the fallback. A number sent as text, such as "100", is refused rather than
  // converted.
  const Json& v = base::member(object, name);
  if (v.is_null()) return fallback;
  if (!v.is_number() || !std::isfinite(v.get<double>())) refuse(not_number);
  return v.get<double>();
}

// A refused option as it was given: its JSON text (a typed number keeps its
// digits, 4294967306 or 1e+308).
std::string typed(const Json& options, std::string_view name) {
  return base::member(options, name).dump();
}

double base_value(const engine::Params& p, std::string_view key) {
  // A parameter that holds no number counts as 0, so a centre taken from it is 0 as well.
  const Json v = engine::get_param(p, key);
  return v.is_number() ? v.get<double>() : 0.0;
}

}  // namespace

// Spreads are factors on the base case, in form units: 1200 hours give a mean of 1200 and a
// standard deviation of 84. The list has the shape a caller would send, so prepare_risk reads it
// through the same checks as a given one.
Json risk_default_inputs(const Json& params) {
  const engine::Params p = engine::params_with(params);
  auto form = [&](std::string_view key, double factor) {
    return form_number(key, base_value(p, key) * factor);
  };
  const std::string om = p.om_cost_mode == 1 ? "om_cost_pct" : "other_cost_rate";
  // The interest rate moves by one form unit either way, not by a factor, and its low end stops at
  // zero: 0.6 gives 0 to 1.6.
  const double debt_rate = form("debt_rate", 1.0);
  return Json::array({
      {{"key", "actual_gen_hours"},
       {"dist", "normal"},
       {"mean", form("actual_gen_hours", 1.0)},
       {"sd", form("actual_gen_hours", 0.07)}},
      {{"key", "benchmark_tariff"},
       {"dist", "triangular"},
       {"low", form("benchmark_tariff", 0.9)},
       {"mode", form("benchmark_tariff", 1.0)},
       {"high", form("benchmark_tariff", 1.05)}},
      {{"key", "epc_price_station"},
       {"dist", "triangular"},
       {"low", form("epc_price_station", 0.95)},
       {"mode", form("epc_price_station", 1.0)},
       {"high", form("epc_price_station", 1.15)}},
      {{"key", om}, {"dist", "normal"}, {"mean", form(om, 1.0)}, {"sd", form(om, 0.1)}},
      {{"key", "debt_rate"},
       {"dist", "uniform"},
       {"low", std::max(0.0, debt_rate - 1.0)},
       {"high", debt_rate + 1.0}},
  });
}

// Every check is made on the calling thread before any run is drawn, so a bad option is refused at
// once and never inside a job. The result has no currency set yet; shown_in adds it.
PreparedRisk prepare_risk(const Json& params, const Json& options_in) {
  const Json options = options_in.is_null() ? Json::object() : options_in;
  if (!options.is_object()) refuse(msg::kRiskOptionsNotObject);
  PreparedRisk out;
  out.plan.base = engine::params_with(params);

  const double runs =
      number_or(options, "runs", static_cast<double>(kRiskDefaultRuns), msg::kRiskRunsNotNumber);
  // Range and wholeness are tested on the double, before the cast: converting a double that the
  // integer type cannot hold is undefined, and 1000.5 would silently become 1000.
  if (!(runs >= 1 && runs <= static_cast<double>(kRiskMaxRuns)) || runs != std::floor(runs))
    refuse(msg::kRiskBadRuns, {{"value", typed(options, "runs")}});
  out.plan.runs = static_cast<std::size_t>(runs);
  const double seed = number_or(options, "seed", 1.0, msg::kRiskSeedNotNumber);
  // The bound is 2^53 - 1. Beyond it neighbouring integers share one double, so the seed echoed
  // could differ from the seed typed.
  if (!(seed >= 0 && seed <= 9007199254740991.0) || seed != std::floor(seed))
    refuse(msg::kRiskBadSeed, {{"value", typed(options, "seed")}});
  out.plan.seed = static_cast<std::uint64_t>(seed);
  const double threads = number_or(options, "threads", 0.0, msg::kRiskThreadsNotNumber);
  if (!(threads >= 0 && threads <= 1024) || threads != std::floor(threads))
    refuse(msg::kRiskBadThreads, {{"value", typed(options, "threads")}});
  out.plan.threads = static_cast<unsigned>(threads);
  const double hurdle = number_or(options, "hurdle", 8.0, msg::kRiskHurdleNotNumber);
  // The hurdle arrives in percent and is compared with IRRs held as fractions, so 8 becomes 0.08.
  // The echo keeps the 8. The covenant is a multiple and is not scaled.
  out.hurdle = hurdle / 100.0;
  out.covenant = number_or(options, "covenant", 1.2, msg::kRiskCovenantNotNumber);

  // Only missing or null inputs bring in the defaults; an empty list is taken as given and varies
  // nothing.
  const Json inputs = base::member(options, "inputs").is_null() ? risk_default_inputs(params)
                                                                : base::member(options, "inputs");
  if (!inputs.is_array()) refuse(msg::kRiskInputsNotList);
  Json echo_inputs = Json::array();
  for (const Json& in : inputs) {
    if (!in.is_object() || !base::member(in, "key").is_string()) refuse(msg::kRiskInputNoKey);
    const std::string key = base::member(in, "key").get<std::string>();
    // An unknown key gives null here. Of the known ones, only real or integer parameters with the
    // input role can be drawn.
    const engine::ParamField* field = engine::find_param(key);
    if (!field || field->role != engine::ParamRole::Input ||
        (field->type != engine::ParamType::Real && field->type != engine::ParamType::Integer))
      refuse(msg::kRiskBadInput, {{"key", key}});
    const std::string label = schema::param_label(key);
    const std::string dist = text_member(in, "dist");
    engine::UncertainInput u{.key = key};
    Json echo = {{"key", key}, {"label", label}, {"dist", dist}};
    // This stands in for a mean or mode left out, and is in form units like the figures beside it.
    const double base = form_number(key, base_value(out.plan.base, key));
    if (dist == "normal") {
      const double mean = base::member(in, "mean").is_null() ? base : number_at(in, "mean", key);
      const double sd = number_at(in, "sd", key);
      u.distribution = engine::Distribution::Normal;
      u.a = to_engine(key, mean);
      u.b = to_engine(key, sd);
      echo["mean"] = mean;
      echo["sd"] = sd;
    } else if (dist == "triangular") {
      const double low = number_at(in, "low", key), high = number_at(in, "high", key);
      const double mode = base::member(in, "mode").is_null() ? base : number_at(in, "mode", key);
      // A mode left out is checked too: low 5 and high 9 around a base of 4 are refused. Equal
      // figures pass. Written as a negation, the test also refuses a NaN.
      if (!(low <= mode && mode <= high)) refuse(msg::kRiskBadTriangular, {{"key", key}});
      u.distribution = engine::Distribution::Triangular;
      u.a = to_engine(key, low);
      u.b = to_engine(key, mode);
      u.c = to_engine(key, high);
      echo["low"] = low;
      echo["mode"] = mode;
      echo["high"] = high;
    } else if (dist == "uniform") {
      const double low = number_at(in, "low", key), high = number_at(in, "high", key);
      if (!(low <= high)) refuse(msg::kRiskBadUniform, {{"key", key}});
      u.distribution = engine::Distribution::Uniform;
      u.a = to_engine(key, low);
      u.b = to_engine(key, high);
      echo["low"] = low;
      echo["high"] = high;
    } else {
      refuse(msg::kRiskBadDistribution, {{"key", key}, {"dist", dist}});
    }
    // Only for a normal distribution is b a spread, where 0 is accepted. For the others it is the
    // mode or the high end, which may well be negative.
    if (u.distribution == engine::Distribution::Normal && !(u.b >= 0))
      refuse(msg::kRiskNegativeSd, {{"key", key}});
    // Each key may appear once, since the correlation below finds its inputs by key and would only
    // ever reach the first of two.
    for (const auto& other : out.plan.inputs)
      if (other.key == key) refuse(msg::kRiskDuplicateInput, {{"key", key}});
    // The limits are in engine units, as a, b and c are by now.
    std::tie(u.lower, u.upper) = input_range(key, out.plan.base);
    out.plan.inputs.push_back(std::move(u));
    echo_inputs.push_back(std::move(echo));
  }

  Json echo_correlation = nullptr;
  if (const Json& c = base::member(options, "correlation"); c.is_object()) {
    auto index_of = [&](std::string_view name) {
      const Json& k = base::member(c, name);
      // A name that is missing, not text or not among the drawn inputs falls through to the
      // refusal.
      for (std::size_t i = 0; i < out.plan.inputs.size(); ++i)
        if (k.is_string() && out.plan.inputs[i].key == k.get<std::string>()) return i;
      refuse(msg::kRiskCorrelationPair);
    };
    const std::size_t first = index_of("first"), second = index_of("second");
    const double rho = number_or(c, "rho", 0.0, msg::kRiskRhoNotNumber);
    if (first == second) refuse(msg::kRiskCorrelationPair);
    if (!(rho >= -1 && rho <= 1)) refuse(msg::kRiskBadCorrelation);
    // The pair is kept as positions in the plan's inputs, so their order must not change after
    // this.
    out.plan.correlation = engine::InputCorrelation{first, second, rho};
    echo_correlation = {
        {"first", out.plan.inputs[first].key}, {"second", out.plan.inputs[second].key}, {"rho", rho}};
  } else if (!c.is_null()) {
    refuse(msg::kRiskCorrelationNotObject);
  }

  out.echo = {{"inputs", std::move(echo_inputs)},
              {"correlation", std::move(echo_correlation)},
              {"runs", out.plan.runs},
              {"seed", out.plan.seed},
              {"hurdle", hurdle},
              {"covenant", out.covenant}};
  // The base case is computed once here, so a parameter set the engine cannot compute fails before
  // a job exists. Each name in RISK_METRICS must be among the computed metrics, as the look-up's
  // result is used without a test.
  const engine::ModelResult base_run = engine::compute(out.plan.base);
  Json base_metrics = Json::object();
  for (auto name : engine::RISK_METRICS)
    base_metrics[std::string(name)] = engine::number_json(*engine::find_metric(base_run.metrics, name));
  out.base_metrics = std::move(base_metrics);
  return out;
}

namespace {

// The unit of a risk metric's figures (the rates are fractions).
const schema::UnitDef& risk_unit(std::string_view metric) {
  if (metric == "project_npv" || metric == "equity_npv") return schema::unit::kMoney;
  if (metric == "lcoe") return schema::unit::kPricePerKwh;
  if (metric == "min_dscr") return schema::unit::kMultiple;
  // A metric not named above has no unit. A new money metric must be added there, or its figures
  // would be shown unconverted.
  return schema::unit::kNone;
}

// A metric's statistics as shown: every figure of a money metric converted.
void show_money(Json& stats, const schema::UnitDef& unit, const schema::Money& money) {
  if (!schema::takes_currency(unit)) return;
  const auto shown = [&](Json& x) {
    // Entries that are not numbers, such as null for a missing figure, stay as they are.
    if (x.is_number()) x = money.of(unit, x.get<double>());
  };
  for (auto key : {"mean", "std", "p10", "p50", "p90", "p99", "min", "max", "base"}) shown(stats[key]);
  for (Json& edge : stats["histogram"]["edges"]) shown(edge);
  // Only the second element of a point is an amount; the first is left alone.
  for (Json& point : stats["exceedance"]) shown(point[1]);
}

}  // namespace

Json risk_answer(const PreparedRisk& prepared, const engine::RiskOutcome& outcome) {
  Json metrics = Json::array();
  for (std::size_t k = 0; k < engine::kRiskMetricCount; ++k) {
    Json stats = engine::metric_statistics(engine::RISK_METRICS[k], outcome.values[k]);
    // The base figure goes in before show_money, so that it is converted together with the
    // statistics it is compared with.
    stats["base"] = prepared.base_metrics[std::string(engine::RISK_METRICS[k])];
    const schema::UnitDef& unit = risk_unit(engine::RISK_METRICS[k]);
    show_money(stats, unit, prepared.money);
    stats["unit"] = schema::unit_json(prepared.money.unit(unit));
    metrics.push_back(std::move(stats));
  }
  // With 10000 runs, 120 out of range and 30 rejected, 9850 are valid.
  const std::size_t made = outcome.runs - outcome.out_of_range - outcome.rejected;
  Json answer = {{"ok", true}};
  for (const auto& [key, value] : prepared.echo.items()) answer[key] = value;
  answer["valid"] = made;
  answer["out_of_range"] = outcome.out_of_range;
  answer["rejected"] = outcome.rejected;
  // A run without an equity IRR whose flows never pay back is below any
  // hurdle, and one without debt service above any covenant: both count.
  const engine::Share irr_below = engine::share_below(outcome.values[1], prepared.hurdle);
  // The positions 1 and 4 stand for equity_irr and min_dscr in RISK_METRICS, so reordering that
  // list means changing them here.
  const engine::Share dscr_below = engine::share_below(outcome.values[4], prepared.covenant);
  answer["below"] = {{"equity_irr", engine::number_json(irr_below.share)},
                     {"min_dscr", engine::number_json(dscr_below.share)}};
  answer["below_runs"] = {{"equity_irr", irr_below.over}, {"min_dscr", dscr_below.over}};
  answer["metrics"] = std::move(metrics);
  if (!prepared.ccy.is_null()) answer["ccy"] = prepared.ccy;
  return answer;
}

// --- jobs --------------------------------------------------------------------

struct RiskJobs::Job {
  engine::RiskControl control;
  std::size_t runs = 0;
  std::uint64_t number = 0;  // order of starting
  std::string client;
  // Set last by the job's thread, once the result is stored and its runs are released.
  std::atomic<bool> finished{false};
  std::mutex mutex;
  Json result;          // guarded by mutex, set once when finished
  std::jthread thread;  // last: joined before the rest is destroyed
};

namespace {

// Finished jobs whose answer nobody fetched are kept up to this many; the
// oldest of them is forgotten beyond it.
constexpr std::size_t kMaxKeptJobs = 64;

}  // namespace

RiskJobs::~RiskJobs() {
  std::lock_guard lock(mutex_);
  // All jobs are told to stop before the first is joined, so they wind down together. The joins
  // happen under the lock, so a job's thread, including its finished callback, must never take
  // this mutex.
  for (auto& [id, job] : jobs_) job->control.cancel = true;
  jobs_.clear();
}

// Reserves runs against the cap for as long as the returned Hold lives. The runs in leaving are
// ignored by the check but stay in the count until their own Hold goes: with 300 in flight, 200
// leaving and 150 asked for, the check sees 100 + 150 while the count becomes 450.
std::unique_ptr<RiskJobs::Hold> RiskJobs::hold(std::size_t runs, std::size_t leaving) {
  std::size_t now = in_flight_->load();
  for (;;) {
    const std::size_t staying = now > leaving ? now - leaving : 0;
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (runs > kRiskMaxRunsInFlight || staying > kRiskMaxRunsInFlight - runs)
      refuse(msg::kRiskBusy, {{"runs", schema::fmt_num(static_cast<double>(staying), 0)},
                              {"more", schema::fmt_num(static_cast<double>(runs), 0)},
                              {"max", schema::fmt_num(static_cast<double>(kRiskMaxRunsInFlight), 0)}});
    // When another thread changed the count meanwhile, the exchange fails and loads the new value
    // into now, and the cap is checked again.
    if (in_flight_->compare_exchange_weak(now, now + runs)) break;
  }
  return std::make_unique<Hold>(in_flight_, runs);
}

std::string RiskJobs::start(PreparedRisk prepared, std::function<void(const Json&)> finished,
                            const std::string& client) {
  // The client's earlier job, cancelled here, is let go after the lock: its
  // thread is joined once it has seen the cancel.
  std::shared_ptr<Job> replaced;
  std::string id;
  {
    std::lock_guard lock(mutex_);
    if (const auto r = running_.find(client); r != running_.end()) {
      if (const auto it = jobs_.find(r->second); it != jobs_.end() && !it->second->finished)
        replaced = it->second;
    }
    // Refused beyond the cap before anything changes: the earlier job runs on.
    std::unique_ptr<Hold> held = hold(prepared.plan.runs, replaced ? replaced->runs : 0);
    if (replaced) {
      replaced->control.cancel = true;
      // The local pointer still owns the job, so erasing it here does not join its thread under
      // the lock.
      jobs_.erase(running_[client]);
    }
    // Answers nobody fetched are not kept for ever.
    while (jobs_.size() >= kMaxKeptJobs) {
      auto oldest = jobs_.end();
      for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
        if (it->second->finished && (oldest == jobs_.end() || it->second->number < oldest->second->number))
          oldest = it;
      // Running jobs are never dropped to make room, so the registry may exceed the limit while
      // none has finished.
      if (oldest == jobs_.end()) break;
      jobs_.erase(oldest);
    }
    auto job = std::make_shared<Job>();
    job->runs = prepared.plan.runs;
    job->number = next_;
    job->client = client;
    id = "risk-" + std::to_string(next_++);
    jobs_[id] = job;
    running_[client] = id;
    Job* raw = job.get();
    // The thread sees the job through a plain pointer: the registry owns it,
    // and destroying it joins the thread first. Its runs count in progress
    // until it ends.
    job->thread = std::jthread([raw, held = std::move(held), prepared = std::move(prepared),
                                finished = std::move(finished)]() mutable {
      Json result;
      try {
        const engine::RiskOutcome outcome = engine::run_risk(prepared.plan, &raw->control);
        // A cancelled run does not reach the callback, so the last kept comparison stays.
        if (outcome.cancelled) {
          result = {{"ok", false}, {"cancelled", true}};
        } else {
          result = risk_answer(prepared, outcome);
          // Called on the job's thread before the job counts as finished, so whoever sees it done
          // also finds what the callback stored. An exception from it turns the result into a
          // failure.
          if (finished) finished(result);
        }
      } catch (const std::exception& e) {
        result = failure(e);
      }
      {
        std::lock_guard result_lock(raw->mutex);
        raw->result = std::move(result);
      }
      // Released before the flag is set, so a client that sees the job done can start another
      // without these runs still counting against it.
      held.reset();
      raw->finished = true;
    });
  }
  replaced.reset();
  return id;
}

// The caller holds the registry's mutex, and the iterator is invalid afterwards. The client's
// entry goes only if it still names this job; a newer job keeps its own.
void RiskJobs::forget(std::map<std::string, std::shared_ptr<Job>>::iterator it) {
  if (const auto r = running_.find(it->second->client); r != running_.end() && r->second == it->first)
    running_.erase(r);
  jobs_.erase(it);
}

Json RiskJobs::poll(const std::string& id) {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(id);
    if (it == jobs_.end()) return failure(msg::kRiskUnknownJob, {{"job", id}});
    job = it->second;
    // A finished answer is handed out once, and the next poll finds the job unknown. A job that
    // finishes just after this test stays registered for a later poll.
    if (job->finished) forget(it);
  }
  // Capped at the job's runs so that progress never passes 1; prepare_risk guarantees at least one
  // run to divide by.
  const std::size_t done = std::min(job->runs, job->control.done.load());
  Json answer = {{"ok", true},
                 {"job", id},
                 {"done", job->finished.load()},
                 {"progress", static_cast<double>(done) / static_cast<double>(job->runs)},
                 {"runs_done", done},
                 {"runs", job->runs}};
  if (job->finished) {
    std::lock_guard lock(job->mutex);
    answer["result"] = job->result;
  }
  return answer;
}

Json RiskJobs::cancel(const std::string& id) {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(id);
    // An unknown or already forgotten job answers like a cancelled one, so cancelling twice does
    // no harm.
    if (it == jobs_.end()) return {{"ok", true}, {"cancelled", true}};
    job = it->second;
    forget(it);
  }
  // The local pointer is usually the last owner, so returning waits, outside the registry's lock,
  // until the thread has noticed the cancel and ended.
  job->control.cancel = true;
  return {{"ok", true}, {"cancelled", true}};
}

}  // namespace trevna::app

// --- the bridge operations -----------------------------------------------------

namespace trevna::app {
namespace {

// The form values as a parameter set with the market data applied, then
// `body` on it; input problems answer as a failure.
template <typename Body>
Json on_risk_case(Api& api, const Json& raw, Body body) {
  try {
    schema::FormCheck checked = schema::check_form(raw);
    if (!checked.ok()) return input_failure(checked.problems);
    Json params = std::move(checked.params);
    // Must come before the body, which takes its base case from these parameters.
    add_market_data(params, *api.live_record());
    return body(params);
  } catch (const InputError& e) {
    return failure(e);
  }
}

}  // namespace

namespace {

// The client a job runs for (`client` of the options: a page names itself
// so that its new run replaces its own running one); "" when none is named.
std::string client_of(const Json& options) {
  const Json& client = base::member(options, "client");
  if (client.is_null()) return {};
  // The type is tested first because get_ref throws the JSON library's own error on other types,
  // which on_risk_case does not catch.
  if (!client.is_string() || client.get_ref<const std::string&>().size() > kRiskMaxClientName)
    refuse(msg::kRiskBadClient);
  return client.get<std::string>();
}

// Must run before risk_answer, which converts the money figures with this currency.
void shown_in(PreparedRisk& prepared, const DisplayCurrency& d) {
  prepared.money = d.money;
  prepared.ccy = ccy_json(d);
}

}  // namespace

Json Api::risk_defaults(const Json& raw) {
  // The seed, hurdle and covenant repeat the fallbacks in prepare_risk and must change with them.
  return on_risk_case(*this, raw, [](const Json& params) -> Json {
    return {{"ok", true},
            {"inputs", risk_default_inputs(params)},
            {"runs", kRiskDefaultRuns},
            {"max_runs", kRiskMaxRuns},
            {"seed", 1},
            {"hurdle", 8.0},
            {"covenant", 1.2}};
  });
}

Json Api::risk(const Json& raw, const Json& options) {
  return on_risk_case(*this, raw, [&](const Json& params) -> Json {
    PreparedRisk prepared = prepare_risk(params, options);
    shown_in(prepared, display_currency(params));
    // Held until the answer is made, so a run within the call counts against the same cap as the
    // jobs and is refused when they fill it.
    const auto held = risk_jobs_->hold(prepared.plan.runs);
    Json answer = risk_answer(prepared, engine::run_risk(prepared.plan));
    last_risk_.store(std::make_shared<const KeptComparison>(KeptComparison{params, answer}));
    return answer;
  });
}

Json Api::risk_start(const Json& raw, const Json& options) {
  return on_risk_case(*this, raw, [&](const Json& params) -> Json {
    PreparedRisk prepared = prepare_risk(params, options);
    const std::string client = client_of(options);
    shown_in(prepared, display_currency(params));
    // Read now, because the plan is moved into the job below.
    const std::size_t runs = prepared.plan.runs;
    const std::string id = risk_jobs_->start(
        std::move(prepared),
        [this, params](const Json& answer) {
          // This runs on the job's thread after the call has returned, hence the copied params;
          // the Api object must outlive that thread.
          last_risk_.store(std::make_shared<const KeptComparison>(KeptComparison{params, answer}));
        },
        client);
    return {{"ok", true}, {"job", id}, {"runs", runs}};
  });
}

Json Api::risk_poll(std::string_view job) {
  return risk_jobs_->poll(std::string(job));
}
Json Api::risk_cancel(std::string_view job) {
  return risk_jobs_->cancel(std::string(job));
}

}  // namespace trevna::app
