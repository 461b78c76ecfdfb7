// The annual model: compute(overrides) -> ModelResult, and the record's
// name-addressed view.
#pragma once

#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/params.h"
#include "engine/record_list.h"

namespace trevna::engine {

// One annual array: element i is project year i + 1.
using Series = std::vector<double>;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The headline metrics (rates as fractions; NaN where no answer exists).
struct Metrics {
#define TREVNA_METRIC_MEMBER(name) double name = kNaN;
  TREVNA_METRICS(TREVNA_METRIC_MEMBER)
#undef TREVNA_METRIC_MEMBER
};

// The repayment method codes of `repay_method` (any other code is an annuity).
inline constexpr int kRepayEqualPrincipal = 2;
inline constexpr int kRepaySculpted = 3;

// How a loan sculpted to the target DSCR came out (repayment method 3 only).
enum class SculptBound {
  None,       // not sculpted
  Dscr,       // the loan is what the cash flow carries at the target DSCR
  Gearing,    // the gearing cap binds: the DSCR is above the target
  AllEquity,  // the cash flow carries no debt
};
struct Sculpting {
  SculptBound bound = SculptBound::None;
  int iterations = 0;    // rounds of the interest / tax / CFADS loop
  double carried = 0.0;  // the loan the cash flow carries at the target DSCR
  double cap = 0.0;      // the gearing limit: debt base × debt ratio
};

// The model result record.
struct ModelResult {
  Params p;  // the parameter set as used, after derivation and the run
  // timeline
  std::vector<int> yr, is_constr, is_op, k;
  int n = 0, t = 0, a = 0, last = 0, ytot = 0;
#define TREVNA_RECORD_SERIES_MEMBER(name) Series name;
  TREVNA_RECORD_SERIES(TREVNA_RECORD_SERIES_MEMBER)
#undef TREVNA_RECORD_SERIES_MEMBER
#define TREVNA_RECORD_SCALAR_MEMBER(name) double name = 0.0;
  TREVNA_RECORD_SCALARS(TREVNA_RECORD_SCALAR_MEMBER)
#undef TREVNA_RECORD_SCALAR_MEMBER
  Metrics metrics;
  // Not a record key: how sculpting came out, for the page.
  Sculpting sculpting;
};

// Runs the model: defaults, overlay of `overrides` (a JSON object of key ->
// value), derivation, the annual model, statements and metrics. Throws
// InputError for a value of the wrong type or a parameter set outside the
// model's domain (see check_domain).
ModelResult compute(const Json& overrides);
// The same on a typed parameter set (overlay already applied).
ModelResult compute(Params p);
// The same on the parameter set `m.p`, into `m`: its arrays keep their storage
// from run to run, so many runs (variations, batches) reuse one record instead
// of allocating every array again. Everything else of `m` starts fresh.
void compute_into(ModelResult& m);

// The derivation step: recomputes every derived key in its fixed order.
// `sized_gearing`: the loan's share of the debt base once a sculpted loan is
// sized; without it the gearing is the debt ratio.
void derive(Params& p, std::optional<double> sized_gearing = std::nullopt);
// The guaranteed tariff (元/kWh, with tax as the tariffs are entered): in a
// subsidy year the net PPA price (the PPA less the grid and ancillary fees)
// after the guarantee discount, plus the subsidy price; after the subsidy
// years the net PPA price alone. The annual model and the derived panel both
// read it from here.
double guaranteed_tariff(const Params& p, bool in_subsidy);
// Throws InputError naming the key when a parameter set lies outside the
// model's domain: a non-finite number, or a value outside the hard bounds of
// its range rule (engine/limits.h), e.g. a tenor longer than the operating period.
void check_domain(const Params& p);
// Throws InputError when the derived values would make the run unbounded (a
// cell life so short that the replacements cannot be counted).
void check_derived(const Params& p);

// Financial plan lines of a record whose statements are built: each year's net
// cash change (operating + investing + financing) into `cash_change`, and into
// `cash_recon` the closing cash those changes add up to less the cash the
// balance sheet implies (liabilities and equity less every non-cash asset).
// The gap is zero while the cash-flow statement and the balance sheet agree.
void reconcile_cash(ModelResult& m);

// The levelised cost of energy laid open, discounted at `rate` to the first
// operating year (exponent 0). Money in 万元, energy in 亿kWh, costs in 元/kWh.
struct LcoeParts {
  double pv_fixed = 0.0;    // operating outlays: opex + sales tax + surcharges
  double pv_levy = 0.0;     // the local levy
  double pv_repl = 0.0;     // storage cell replacements (repl_cf), an outlay like the others
  double pv_shield = 0.0;   // (dep + amort) x the full tax rate in every year, losses or not
  double pv_salv = 0.0;     // residual value in the last operating year
  double pv_gen = 0.0;      // energy sold
  double numerator = 0.0;   // total investment + pv_fixed + pv_repl - pv_shield - pv_salv
  double lcoe = kNaN;       // numerator / pv_gen / 1e4, the local levy left out
  double lcoe_levy = kNaN;  // the same with the levy among the outlays: the metric `lcoe`
};
// NaN costs when no energy is sold.
LcoeParts lcoe_parts(const ModelResult& m, double rate);

// --- The record by name ------------------------------------------------------

enum class RecordKind { RealSeries, IntSeries, FlagSeries, Scalar, IntScalar };

struct RecordField {
  std::string_view name;
  RecordKind kind;
  Series ModelResult::*series = nullptr;          // RealSeries
  std::vector<int> ModelResult::*ints = nullptr;  // IntSeries, FlagSeries
  double ModelResult::*scalar = nullptr;          // Scalar
  int ModelResult::*int_scalar = nullptr;         // IntScalar
};

// Every record key except `p` and `metrics`, in record order.
std::span<const RecordField> record_fields();
const RecordField* find_record_field(std::string_view name);
// A real annual array by record key, or nullptr (timeline arrays are not real arrays).
const Series* find_series(const ModelResult& m, std::string_view name);
// A scalar by record key (integers included), or nullopt.
std::optional<double> find_scalar(const ModelResult& m, std::string_view name);

struct MetricField {
  std::string_view name;
  double Metrics::*member;
};
std::span<const MetricField> metric_fields();
// A metric by key, or nullopt for an unknown key.
std::optional<double> find_metric(const Metrics& m, std::string_view name);

// A number as JSON: NaN -> null, +inf -> "inf", -inf -> "-inf".
Json number_json(double v);
// The whole record: "p", every array and scalar under its key, "metrics".
Json record_to_json(const ModelResult& m);

}  // namespace trevna::engine
