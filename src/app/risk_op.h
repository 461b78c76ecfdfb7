// The risk operation: Monte Carlo runs of the current case with uncertain
// inputs, in the field's own units, and the statistics of their metrics.
// Long runs go through a job (start, poll, cancel) so the page stays responsive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/json.h"
#include "engine/risk.h"
#include "schema/units.h"

namespace trevna::app {

inline constexpr std::size_t kRiskDefaultRuns = 10000;
inline constexpr std::size_t kRiskMaxRuns = 1000000;

// A risk request made ready to run: the engine's plan (market data applied)
// and what the answer echoes.
struct PreparedRisk {
  engine::RiskPlan plan;
  Json base_metrics;      // the deterministic run of the same case
  Json echo;              // inputs, correlation, runs, seed, hurdle, covenant (form units)
  double hurdle = 0.0;    // fraction
  double covenant = 0.0;  // ratio
  schema::Money money;    // how the answer shows money: the display currency
  Json ccy;               // its currency record
};

// The default uncertain inputs for the form values `params` (a coerced
// parameter set): first-year hours, tariff, station EPC price, O&M cost and
// debt rate, each spread around its current value, in form units.
Json risk_default_inputs(const Json& params);

// Reads the options of a risk request ({inputs, correlation, runs, seed,
// hurdle, covenant, threads}; every key optional) on top of the coerced and
// market-data-completed parameter set `params`. Throws InputError with a
// message for the user.
PreparedRisk prepare_risk(const Json& params, const Json& options);

// The answer of a finished run.
Json risk_answer(const PreparedRisk& prepared, const engine::RiskOutcome& outcome);

// Running jobs by id. Destroying the registry cancels and joins every job.
class RiskJobs {
 public:
  RiskJobs() = default;
  RiskJobs(const RiskJobs&) = delete;
  RiskJobs& operator=(const RiskJobs&) = delete;
  ~RiskJobs();

  // Starts `prepared` on its own thread; `finished` receives the answer of a
  // run that was not cancelled. Returns the job id.
  std::string start(PreparedRisk prepared, std::function<void(const Json&)> finished);
  // {ok, job, done, progress (0…1), runs_done, runs} and, once done, `result`
  // (the job is then forgotten); {ok: false, cancelled: true} after a cancel;
  // {ok: false, error} for an unknown id.
  Json poll(const std::string& id);
  Json cancel(const std::string& id);

 private:
  struct Job;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::uint64_t next_ = 1;
};

}  // namespace trevna::app
