// The whole run (model.cpp) and its record by name (record.cpp).
#include "engine/model.h"

#include <gtest/gtest.h>

#include <iterator>

#include "base/errors.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::run;

TEST(Record, EveryKeyResolvesAndNonFiniteNumbersAreMarked) {
  const ModelResult m = run(R"({"debt_ratio": 0})");
  for (const auto& f : record_fields()) {
    if (f.kind == RecordKind::RealSeries) {
      ASSERT_NE(find_series(m, f.name), nullptr) << f.name;
      EXPECT_EQ(find_series(m, f.name)->size(), static_cast<size_t>(m.n)) << f.name;
    }
  }
  EXPECT_EQ(find_series(m, "yr"), nullptr);
  EXPECT_EQ(find_scalar(m, "n"), 26.0);
  EXPECT_EQ(find_scalar(m, "debt"), 0.0);
  EXPECT_FALSE(find_scalar(m, "nothing").has_value());
  EXPECT_EQ(find_metric(m.metrics, "lcoe"), m.metrics.lcoe);

  const Json j = record_to_json(m);
  EXPECT_EQ(j.begin().key(), "p");
  EXPECT_EQ(std::prev(j.end()).key(), "metrics");
  EXPECT_EQ(j["metrics"]["min_dscr"], "inf");
  EXPECT_TRUE(j["metrics"]["min_icr"].is_null());
  EXPECT_EQ(j["is_constr"][0], true);
  EXPECT_EQ(j["p"]["stor_replace_pv"], m.p.stor_replace_pv);
  EXPECT_EQ(j["metrics"].size(), 24u);
}

// One record reused run after run gives each run exactly what a fresh record
// gives: nothing of a longer, sculpted or failed run is left behind in a
// shorter, plain one.
TEST(Record, ReusedRecordMatchesAFreshRun) {
  const char* cases[] = {
      R"({"repay_method": 3, "construct_period": 2, "oper_period": 30})",
      R"({"oper_period": 12, "debt_tenor": 10})",
      R"({"debt_ratio": 2.0})",  // refused: the record stays usable
      R"({})",
      R"({"debt_ratio": 0.0, "storage_ratio": 0.0})",
      R"({"repay_method": 2, "tariff_incl_tax": 1})",
  };
  ModelResult reused;
  for (const char* overrides : cases) {
    reused.p = params_with(Json::parse(overrides));
    try {
      compute_into(reused);
    } catch (const InputError&) {
      EXPECT_THROW(run(overrides), InputError) << overrides;
      continue;
    }
    EXPECT_EQ(record_to_json(reused).dump(), record_to_json(run(overrides)).dump()) << overrides;
  }
}

}  // namespace
}  // namespace trevna::engine
