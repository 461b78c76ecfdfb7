/*
 * Holds the range table of the numeric parameters and checks a parameter set against it. A row has
 * a hard range, whose upper end may depend on another parameter, and a soft range of usual values.
 * limit_violations walks the rows, works out each hard range for the given set, then holds the
 * remaining fields to one general magnitude. It only collects findings; throw_violation turns a
 * single one into an InputError with a message and JSON arguments. allowed_interval offers the
 * same hard range with closed ends. Lookups by name are built on first use and shared by later
 * calls.
 */
#include "engine/limits.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/errors.h"
#include "base/static_index.h"

namespace trevna::engine {
namespace {

constexpr double kHoursPerYear = 8760.0;
constexpr double kMaxYears = 100.0;  // operating period, lives and year counts
constexpr double kMaxCapacityMw = 100000.0;
// The smallest capacity the model takes, 1 kW: per-kW and per-W figures
// divide by it, and a capacity near zero makes them overflow.
constexpr double kMinCapacityMw = 0.001;

// Rates are fractions. A fraction of something that cannot be all lost or all
// paid away (line loss, degradation, tax rates) is refused at 100 %.
// clang-format off
constexpr Limit kLimits[] = {
    // General
    {.key = "storage_ratio", .lo = 0, .hi = 10, .soft_lo = 0, .soft_hi = 1},
    {.key = "storage_duration", .lo = 0, .hi = 100, .soft_lo = 0, .soft_hi = 12},
    {.key = "start_year", .lo = 1900, .hi = 2200, .soft_lo = 2000, .soft_hi = 2100},
    {.key = "construct_period", .lo = 1, .hi = 20, .soft_lo = 1, .soft_hi = 5},
    {.key = "oper_period", .lo = 1, .hi = kMaxYears, .soft_lo = 10, .soft_hi = 50},
    {.key = "sea_area_fee", .lo = 0},
    // Capacity and generation
    {.key = "cap_ac_mw", .lo = kMinCapacityMw, .hi = kMaxCapacityMw, .soft_hi = 5000},
    {.key = "cap_dc_mw", .lo = kMinCapacityMw, .hi = kMaxCapacityMw, .soft_hi = 5000},
    {.key = "actual_gen_hours", .lo = 0, .hi = kHoursPerYear, .soft_hi = 6000},
    {.key = "line_loss", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.1},
    {.key = "market_trade_hours", .lo = 0, .hi = kHoursPerYear},
    {.key = "overgen_hours", .lo = 0, .hi = kHoursPerYear, .hi_key = "market_trade_hours", .hi_factor = -1},
    {.key = "first_year_haircut", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.05},
    {.key = "annual_degradation", .lo = -1, .hi = 1, .hi_open = true, .soft_lo = 0, .soft_hi = 0.02},
    {.key = "wc_per_kw", .lo = 0},
    // Tariffs
    {.key = "benchmark_tariff", .lo = 0, .soft_hi = 2},
    {.key = "market_price", .lo = 0, .soft_hi = 2},
    {.key = "overgen_price", .lo = 0, .soft_hi = 2},
    {.key = "storage_elec_price", .lo = 0, .soft_hi = 2},
    {.key = "grid_fee", .lo = 0, .soft_hi = 1},
    {.key = "ancillary_fee", .lo = 0, .soft_hi = 1},
    {.key = "guarantee_discount", .lo = 0, .hi = 1},
    {.key = "subsidy_price", .lo = 0, .soft_hi = 2},
    {.key = "subsidy_years", .lo = 0, .hi = kMaxYears},
    // Storage
    {.key = "storage_days", .lo = 0, .hi = 730, .soft_hi = 366},
    {.key = "storage_usable_hours", .lo = 0, .hi = 1e6},
    {.key = "storage_lease_price", .lo = 0, .soft_hi = 2},
    {.key = "storage_unit_price", .lo = 0, .soft_hi = 3},
    {.key = "owner_mgmt_rate_stor", .lo = 0, .hi = 1, .soft_hi = 0.1},
    {.key = "replace_cost", .lo = 0, .soft_hi = 3},
    {.key = "storage_avail", .lo = 0, .hi = 1},
    {.key = "storage_efficiency", .lo = 0, .hi = 1},
    // Storage O&M
    {.key = "storage_staff_per_100mwh", .lo = 0},
    {.key = "storage_outsource_per_100mw", .lo = 0},
    {.key = "storage_self_mat_in", .lo = 0},
    {.key = "storage_self_mat_out", .lo = 0},
    {.key = "storage_self_rep_in", .lo = 0},
    {.key = "storage_self_rep_out", .lo = 0},
    {.key = "storage_out_mat_in", .lo = 0},
    {.key = "storage_out_mat_out", .lo = 0},
    {.key = "storage_out_rep_in", .lo = 0},
    {.key = "storage_out_rep_out", .lo = 0},
    {.key = "storage_self_other_in", .lo = 0},
    {.key = "storage_self_other_out", .lo = 0},
    {.key = "storage_out_other_in", .lo = 0},
    {.key = "storage_out_other_out", .lo = 0},
    {.key = "storage_opex", .lo = 0},
    // Station investment and depreciation
    {.key = "epc_price_station", .lo = 0, .soft_lo = 0.5, .soft_hi = 20},
    {.key = "owner_mgmt_rate_stn", .lo = 0, .hi = 1, .soft_hi = 0.1},
    {.key = "predev_price_per_w", .lo = 0, .soft_hi = 2},
    {.key = "other_asset_base", .lo = 0},
    {.key = "other_asset_life", .lo = 0, .hi = kMaxYears},
    {.key = "dep_life", .lo = 0, .hi = kMaxYears, .soft_lo = 0, .soft_hi = 50},
    {.key = "salvage_rate", .lo = 0, .hi = 1, .soft_hi = 0.2},
    {.key = "decomm_ratio", .lo = 0, .hi = 1, .soft_hi = 0.2},
    // Station O&M
    {.key = "om_cost_pct", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.05},
    {.key = "warranty_years", .lo = 0, .hi = kMaxYears},
    {.key = "staff_per_50mw", .lo = 0},
    {.key = "outsource_per_50mw", .lo = 0},
    {.key = "avg_salary", .lo = 0},
    {.key = "benefits_ratio", .lo = 0, .soft_hi = 2},
    {.key = "land_area", .lo = 0},
    {.key = "land_rent_usd", .lo = 0},
    {.key = "exchange_rate", .lo = 0, .lo_open = true},
    {.key = "other_cost_rate", .lo = 0},
    {.key = "land_comp_annual", .lo = 0},
    {.key = "land_compensation", .lo = 0},
    {.key = "land_tax", .lo = 0},
    {.key = "land_tax_base", .lo = 0},
    {.key = "land_tax_rate", .lo = 0, .hi = 1},
    {.key = "property_tax_rate", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.05},
    {.key = "cpi", .lo = -0.5, .hi = 1, .soft_lo = -0.05, .soft_hi = 0.15},
    {.key = "om_self_mat_in", .lo = 0},
    {.key = "om_self_mat_out", .lo = 0},
    {.key = "om_self_rep_in", .lo = 0},
    {.key = "om_self_rep_out", .lo = 0},
    {.key = "om_out_mat_in", .lo = 0},
    {.key = "om_out_mat_out", .lo = 0},
    {.key = "om_out_rep_in", .lo = 0},
    {.key = "om_out_rep_out", .lo = 0},
    {.key = "om_self_other_in", .lo = 0},
    {.key = "om_self_other_out", .lo = 0},
    {.key = "om_out_other_in", .lo = 0},
    {.key = "om_out_other_out", .lo = 0},
    {.key = "self_rep_rate_in", .lo = 0, .hi = 1},
    {.key = "self_rep_rate_out", .lo = 0, .hi = 1},
    {.key = "out_rep_rate_in", .lo = 0, .hi = 1},
    {.key = "out_rep_rate_out", .lo = 0, .hi = 1},
    {.key = "om_out_annual", .lo = 0},
    {.key = "insurance_rate", .lo = 0, .hi = 1, .soft_hi = 0.05},
    {.key = "ins_rate2", .lo = 0, .hi = 1, .soft_hi = 0.05},
    {.key = "ins_rate3", .lo = 0, .hi = 1, .soft_hi = 0.05},
    {.key = "ins_rate4", .lo = 0, .hi = 1, .soft_hi = 0.05},
    {.key = "ins_rate5", .lo = 0, .hi = 1, .soft_hi = 0.05},
    {.key = "insurance_fixed_rate", .lo = 0, .hi = 1, .soft_hi = 0.05},
    // Financing
    {.key = "debt_ratio", .lo = 0, .hi = 1},
    {.key = "debt_rate", .lo = 0, .hi = 1, .soft_hi = 0.2},
    {.key = "debt_tenor", .lo = 1, .hi = 0, .hi_key = "oper_period", .hi_factor = 1},
    {.key = "dsra_months", .lo = 0, .hi = 120, .soft_hi = 12},
    {.key = "wc_loan_rate", .lo = 0, .hi = 1, .soft_hi = 0.2},
    {.key = "wc_loan_ratio", .lo = 0, .hi = 1},
    // Taxation
    {.key = "tax_rate", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.5},
    {.key = "tax_preference_years", .lo = 0, .hi = kMaxYears},
    {.key = "withholding_rate", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.5},
    {.key = "reserve_rate", .lo = 0, .hi = 1},
    {.key = "vat_rate", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.3},
    {.key = "vat_exempt_years", .lo = 0, .hi = kMaxYears},
    {.key = "sales_tax_rate", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.2},
    {.key = "local_levy_rate", .lo = 0, .hi = 1, .hi_open = true, .soft_hi = 0.2},
    {.key = "local_levy_amount", .lo = 0},
    {.key = "sales_tax_exempt_years", .lo = 0, .hi = kMaxYears},
    {.key = "city_constr_tax", .lo = 0, .hi = 1},
    {.key = "edu_surcharge", .lo = 0, .hi = 1},
    // Cost of capital
    {.key = "wacc_rd", .lo = 0, .hi = 1, .soft_hi = 0.3},
    {.key = "wacc_dscr", .lo = 0},
};
// clang-format on

// The value of a numeric key (a real or an integer member); nullopt otherwise.
std::optional<double> number_of(const Params& p, const ParamField& f) {
  // The variant stores a pointer to member, so *real is that pointer and p.**real reads the field
  // it selects in this set. An int widens to double without loss, so one comparison serves both
  // kinds.
  if (const auto* real = std::get_if<double Params::*>(&f.member)) return p.**real;
  if (const auto* integer = std::get_if<int Params::*>(&f.member)) return p.**integer;
  return std::nullopt;
}

// Decides only which fields without a row get the general check; a numeric field with a row is
// checked whatever its role.
bool checked_role(ParamRole role) {
  return role == ParamRole::Input || role == ParamRole::Engine;
}

// Gives the fewest characters that read back as the same double, so 0.1 stays 0.1 and 100000
// becomes 1e+05. to_chars writes no terminating null, hence the string is built from the two ends.
std::string shortest(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// JSON has no infinity or NaN, so either is passed on as null.
Json bound_json(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

}  // namespace

// An open end refuses the bound itself: for 0 to 1 with hi_open, 0 and 0.999 hold and 1 does not.
// NaN never holds, so it is reported as a violation.
bool Bounds::holds(double v) const {
  if (std::isnan(v)) return false;
  if (lo_open ? !(v > lo) : !(v >= lo)) return false;
  if (hi_open ? !(v < hi) : !(v <= hi)) return false;
  return true;
}

std::span<const Limit> limits() {
  return kLimits;
}

const Limit* find_limit(std::string_view key) {
  static const base::StaticIndex<Limit> index(kLimits, &Limit::key);
  return index.find(key);
}

Bounds hard_bounds(const Limit& limit, const Params& p) {
  Bounds b{limit.lo, limit.hi, limit.lo_open, limit.hi_open};
  // hi_key makes the upper bound move with another parameter: hi + hi_factor × its value. With
  // market_trade_hours at 2000, overgen_hours may reach 8760 − 2000 = 6760; with an oper_period of
  // 25, debt_tenor may reach 0 + 25 = 25. If the key names no numeric field, the row's own hi
  // stands.
  if (!limit.hi_key.empty())
    if (const ParamField* f = find_param(limit.hi_key))
      if (auto other = number_of(p, *f)) b.hi = limit.hi + limit.hi_factor * *other;
  // Without a finite upper bound of its own a real stays within the general magnitude.
  if (!std::isfinite(b.hi)) b.hi = kMaxMagnitude;
  // A closed bound of minus infinity would let minus infinity itself pass holds, as the two
  // compare equal.
  if (!std::isfinite(b.lo)) b.lo = -kMaxMagnitude;
  return b;
}

// The open flags of a row belong to its hard range. The usual range includes both its ends, so an
// annual_degradation of exactly 0.02 is still usual.
Bounds soft_bounds(const Limit& limit) {
  return {limit.soft_lo, limit.soft_hi, false, false};
}

// Turns open ends into closed ones by stepping to the neighbouring double inside the range: an
// open 1 becomes about 0.9999999999999999 and an open 0 the smallest positive double. The set is
// needed because hi_key can move the upper end. A key without a row gets the whole general range.
Interval allowed_interval(std::string_view key, const Params& p) {
  const Limit* limit = find_limit(key);
  if (!limit) return {-kMaxMagnitude, kMaxMagnitude};
  const Bounds b = hard_bounds(*limit, p);
  return {b.lo_open ? std::nextafter(b.lo, kUnbounded) : b.lo,
          b.hi_open ? std::nextafter(b.hi, -kUnbounded) : b.hi};
}

// A field appears at most once, and a hard finding keeps the soft check from running for it.
// Findings come in table order, then the fields without a row; an empty result means that no
// checked value broke its bounds.
std::vector<Violation> limit_violations(const Params& p, bool soft) {
  // Every run checks its whole parameter set: the rows and the fields without
  // a row are resolved by name once, not in each run.
  struct Row {
    // Both pointers are kept for the rest of the program, so the fields that find_param returns
    // must stay where they are, as kLimits does.
    const Limit* limit;
    const ParamField* field;
  };
  // Only the name lookup is cached; the bounds are not, because hi_key can change them with p. A
  // row's key has to match a field name exactly, since a key that find_param does not know is
  // passed over.
  static const std::vector<Row> rows = [] {
    std::vector<Row> out;
    for (const auto& limit : kLimits)
      if (const ParamField* f = find_param(limit.key)) out.push_back({&limit, f});
    return out;
  }();
  static const std::vector<const ParamField*> without_row = [] {
    std::vector<const ParamField*> out;
    for (const auto& f : param_fields())
      if (checked_role(f.role) && !find_limit(f.name)) out.push_back(&f);
    return out;
  }();
  std::vector<Violation> out;
  for (const auto& [limit_row, f] : rows) {
    const Limit& limit = *limit_row;
    const auto value = number_of(p, *f);
    if (!value) continue;
    const Bounds hard = hard_bounds(limit, p);
    // A debt_rate of 1.5 breaks the hard range and is reported with true as the last member. A
    // rate of 0.25 is within it but past the usual 0.2, so it is reported, with false, only when
    // soft is set.
    if (!hard.holds(*value)) {
      out.push_back({limit.key, *value, hard, true});
    } else if (soft) {
      const Bounds usual = soft_bounds(limit);
      if (!usual.holds(*value)) out.push_back({limit.key, *value, usual, false});
    }
  }
  const Bounds general{-kMaxMagnitude, kMaxMagnitude, false, false};
  for (const ParamField* field : without_row) {
    const ParamField& f = *field;
    // Only reals and lists of reals are held to the general range here; an int field that needs a
    // bound needs a row.
    if (const auto* real = std::get_if<double Params::*>(&f.member)) {
      if (!general.holds(p.**real)) out.push_back({f.name, p.**real, general, true});
    } else if (const auto* list = std::get_if<RealList Params::*>(&f.member)) {
      // An unset list is skipped, and the loop stops at the first offending element, so a list
      // adds at most one violation.
      if (const auto& values = p.**list)
        for (double v : *values)
          if (!general.holds(v)) {
            out.push_back({f.name, v, general, true});
            break;
          }
    }
  }
  return out;
}

// Throws for a hard or a soft violation alike, so the caller picks which findings are fatal. An
// open end carries its sign in the text and an infinite one is left blank: the hard range of
// line_loss reads 0–<1.
void throw_violation(const Violation& v) {
  const Bounds& b = v.bounds;
  std::string range;
  if (std::isfinite(b.lo)) range += (b.lo_open ? ">" : "") + shortest(b.lo);
  range += "–";
  if (std::isfinite(b.hi)) range += (b.hi_open ? "<" : "") + shortest(b.hi);
  Json args = {{"key", v.key},           {"value", bound_json(v.value)}, {"lo", bound_json(b.lo)},
               {"hi", bound_json(b.hi)}, {"lo_open", b.lo_open},         {"hi_open", b.hi_open}};
  throw InputError("ValueError",
                   "参数「" + std::string(v.key) + "」超出允许范围（" + range + "）：" + shortest(v.value),
                   "out_of_range", std::move(args));
}

}  // namespace trevna::engine
