// Goal seek over the model, and the note on a loan sculpted to a DSCR.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "schema/units.h"

namespace trevna::app {

// What a target metric is, for its tolerance and its text.
enum class TargetKind { Rate, Money, Ratio, Price };

struct SolveTarget {
  std::string_view key;  // metric key
  TargetKind kind;
};
// The metrics a solve may aim at. Payback is not among them: it jumps between
// years and turns back, so no root finder can rely on it.
extern const std::span<const SolveTarget> SOLVE_TARGETS;

// The form fields a solve may vary, in form order: real inputs the engine
// reads (the market-data step's own inputs and fields of no effect left out).
std::vector<std::string_view> solve_drivers();

// The target and the closest value a jump leaves, as message figures
// {number, decimals, percent | u}: with the decimals of the target's kind, or
// as many more as it takes for the two texts to differ.
std::pair<Json, Json> closest_figures(TargetKind kind, double value, double achieved,
                                      const schema::Unit& unit);

// The allowed range of a driver (engine units) around its current value.
struct DriverRange {
  double lo;
  double hi;
};
DriverRange driver_range(std::string_view key, double current, const engine::Params& p);

// The page's note on a sculpted loan: {code, text, args}; null when the loan
// is not sculpted. Amounts are multiplied by `scale` (the display currency).
Json sculpt_note(const engine::ModelResult& m, double scale);

}  // namespace trevna::app
