// The risk operation: Monte Carlo runs of the current case with uncertain
// inputs, in the field's own units, and the statistics of their metrics.
// Long runs go through a job (start, poll, cancel) so the page stays responsive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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
// Runs of all risk analyses in progress at one time (jobs and runs in the
// call together): each run holds its metrics until the end, some 50 MB per
// million runs, so two full-size analyses at most.
inline constexpr std::size_t kRiskMaxRunsInFlight = 2 * kRiskMaxRuns;
// The longest client name a job may carry.
inline constexpr std::size_t kRiskMaxClientName = 64;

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

// Running jobs by id, at most one running job per client, and at most
// kRiskMaxRunsInFlight runs in progress across them. Destroying the registry
// cancels and joins every job.
class RiskJobs {
 public:
  RiskJobs() : in_flight_(std::make_shared<std::atomic<std::size_t>>(0)) {}
  RiskJobs(const RiskJobs&) = delete;
  RiskJobs& operator=(const RiskJobs&) = delete;
  ~RiskJobs();

  // Runs counted in progress while it lives: a run made in the call holds one.
  class Hold {
   public:
    Hold(std::shared_ptr<std::atomic<std::size_t>> counter, std::size_t runs)
        : counter_(std::move(counter)), runs_(runs) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { *counter_ -= runs_; }

   private:
    std::shared_ptr<std::atomic<std::size_t>> counter_;
    std::size_t runs_;
  };
  // Counts `runs` in progress, or throws InputError (risk.busy) when they
  // would bring the runs in progress beyond kRiskMaxRunsInFlight; `leaving`
  // runs of a job being cancelled for it are not counted against it.
  std::unique_ptr<Hold> hold(std::size_t runs, std::size_t leaving = 0);

  // Starts `prepared` on its own thread; `finished` receives the answer of a
  // run that was not cancelled. A running job of the same `client` is
  // cancelled (and forgotten) first. Throws InputError (risk.busy) when the
  // runs would exceed the cap. Returns the job id.
  std::string start(PreparedRisk prepared, std::function<void(const Json&)> finished,
                    const std::string& client = "");
  // Runs in progress: of running jobs and of runs in the call.
  std::size_t runs_in_flight() const { return in_flight_->load(); }
  // {ok, job, done, progress (0…1), runs_done, runs} and, once done, `result`
  // (the job is then forgotten); {ok: false, cancelled: true} after a cancel;
  // {ok: false, error} for an unknown id.
  Json poll(const std::string& id);
  Json cancel(const std::string& id);

 private:
  struct Job;
  // Drops a job from the registry and from its client's running one.
  void forget(std::map<std::string, std::shared_ptr<Job>>::iterator it);
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::map<std::string, std::string> running_;  // client -> id of its running job
  std::uint64_t next_ = 1;
  // Shared with the jobs' threads, which give their runs back as they end.
  std::shared_ptr<std::atomic<std::size_t>> in_flight_;
};

}  // namespace trevna::app
