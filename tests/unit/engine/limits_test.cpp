// The range rules as the engine holds them, and the run's guards against
// overflowing year counts and non-finite results.
#include "engine/limits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "base/errors.h"
#include "engine/finance.h"
#include "engine/model.h"
#include "engine/stages.h"

namespace trevna::engine {
namespace {

TEST(Limits, RowsNameKnownNumericKeysAndHoldTheDefaults) {
  for (const auto& l : limits()) {
    const ParamField* f = find_param(l.key);
    ASSERT_NE(f, nullptr) << l.key;
    EXPECT_TRUE(f->type == ParamType::Real || f->type == ParamType::Integer) << l.key;
    if (!l.hi_key.empty()) {
      EXPECT_NE(find_param(l.hi_key), nullptr) << l.key;
    }
    EXPECT_LE(l.lo, l.soft_hi) << l.key;
  }
  // The defaults are a valid, usual project: no error and no warning.
  EXPECT_TRUE(limit_violations(DEFAULTS, true).empty());
}

TEST(Limits, MovingBoundsAndOpenBounds) {
  Params p;
  p.oper_period = 15;
  p.debt_tenor = 16;
  p.market_trade_hours = 5000;
  p.overgen_hours = 3761;
  p.tax_rate = 1.0;
  std::vector<std::string> keys;
  for (const auto& v : limit_violations(p)) keys.emplace_back(v.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"overgen_hours", "debt_tenor", "tax_rate"}));
  p.debt_tenor = 15;
  p.overgen_hours = 3760;
  p.tax_rate = 0.9999;
  EXPECT_TRUE(limit_violations(p).empty());
}

TEST(Limits, ComputeRefusesWithCodeAndArguments) {
  try {
    compute(Json{{"debt_tenor", 2147483647}});
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(e.code(), "out_of_range");
    EXPECT_EQ(e.args(), (Json{{"key", "debt_tenor"},
                              {"value", 2147483647.0},
                              {"lo", 1.0},
                              {"hi", 25.0},
                              {"lo_open", false},
                              {"hi_open", false}}));
  }
  // Real inputs without a row of their own stay within the general magnitude.
  EXPECT_THROW(compute(Json{{"beta_u", 1e300}}), InputError);
  EXPECT_NO_THROW(compute(Json{{"beta_u", 2.0}}));
}

// An input the model divides by has a positive minimum: a value near zero is
// refused, never turned into an overflowing figure ("inf" with success).
TEST(Limits, DivisorsHaveAPositiveMinimum) {
  struct Case {
    Json overrides;
    const char* key;
    double lo;  // refused below, taken at
  };
  const Case cases[] = {
      {{{"cap_dc_mw", 5e-324}}, "cap_dc_mw", 0.001},
      {{{"cap_dc_mw", 0.0009}}, "cap_dc_mw", 0.001},
      {{{"cap_ac_mw", 0.0009}}, "cap_ac_mw", 0.001},
      {{{"repay_method", 3}, {"sculpt_dscr", 5e-324}}, "sculpt_dscr", kMinSculptDscr},
      {{{"repay_method", 3}, {"sculpt_dscr", 0.09}}, "sculpt_dscr", kMinSculptDscr},
  };
  for (const Case& c : cases) {
    try {
      compute(c.overrides);
      ADD_FAILURE() << c.key << " accepted: " << c.overrides.dump();
    } catch (const InputError& e) {
      EXPECT_EQ(e.code(), "out_of_range") << c.key;
      EXPECT_EQ(e.args()["key"], c.key);
      EXPECT_EQ(e.args()["lo"], c.lo) << c.key;
      EXPECT_EQ(e.args()["lo_open"], false) << c.key;
    }
    Json at_minimum = c.overrides;
    at_minimum[c.key] = c.lo;
    EXPECT_NO_THROW(compute(at_minimum)) << c.key;
  }
  // 1 kW at 2.8976 元/W: the cost per kW stays a finite figure of the same order.
  const ModelResult small = compute(Json{{"cap_dc_mw", 0.001}, {"cap_ac_mw", 0.001}});
  EXPECT_TRUE(std::isfinite(small.metrics.unit_cost));
  EXPECT_GT(small.metrics.unit_cost, 2897.6);
  // Only sculpted repayment reads the target DSCR.
  EXPECT_NO_THROW(compute(Json{{"repay_method", 1}, {"sculpt_dscr", 0.05}}));
}

// Whatever the parameter set holds, the financing stage stays inside its arrays.
TEST(Overflow, FinancingStageStaysInsideTheGridForAnyTenor) {
  for (const int tenor : {INT_MAX, INT_MAX - 1, INT_MIN, -1, 0, 1000}) {
    ModelResult m = compute(Json::object());
    m.p.debt_tenor = tenor;
    detail::run_financing(m);
    // Out-of-bounds writes show under the sanitizers; the arrays keep their length.
    EXPECT_EQ(m.principal.size(), static_cast<size_t>(m.n));
    EXPECT_EQ(m.opening.size(), static_cast<size_t>(m.n));
  }
}

TEST(NonFinite, IrrOverNonFiniteFlowsDoesNotExist) {
  const std::vector<double> nan_flows{-100.0, std::nan(""), 60.0, 60.0};
  const std::vector<double> inf_flows{-kInf, 60.0, 60.0};
  EXPECT_TRUE(std::isnan(irr(nan_flows)));
  EXPECT_TRUE(std::isnan(irr(inf_flows)));
  EXPECT_NEAR(irr(std::vector<double>{-100.0, 60.0, 60.0}), 0.1306623862918075, 1e-9);
}

}  // namespace
}  // namespace trevna::engine
