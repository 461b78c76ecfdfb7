// Many projects in one run: order and answers do not depend on the threads.
#include "cli/batch.h"

#include <sstream>

#include "unit/app/app_testing.h"

namespace trevna::cli {
namespace {

using namespace app;
using namespace app::testing;

// Parses one JSON value per output line; a line that is not JSON makes the parse throw, so stray
// output fails the calling test.
std::vector<Json> answers_of(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

TEST(Batch, ManyLinesKeepTheirOrderOnEveryThreadCount) {
  // More lines than one round reads, each with its own debt ratio.
  std::string input;
  constexpr int kLines = 4200;
  // Indices 999, 1999, 2999 and 3999 become arrays instead of objects, which gives the four
  // failures counted below; the other ratios run from 0.3 up to 0.7199.
  for (int i = 0; i < kLines; ++i)
    input += i % 1000 == 999 ? "[1]\n" : Json{{"id", i}, {"debt_ratio", 0.3 + 0.0001 * i}}.dump() + "\n";
  const BatchRunner runner(source_dir(), false);
  std::string single, many;
  {
    std::istringstream in(input);
    std::ostringstream out;
    const BatchTotals totals = run_batch(in, out, runner, 1);
    // Refused lines are answered too, so the four failures are part of the 4200 and not on top of
    // them.
    EXPECT_EQ(totals.answered, static_cast<std::size_t>(kLines));
    EXPECT_EQ(totals.failed, 4u);
    single = out.str();
  }
  {
    std::istringstream in(input);
    std::ostringstream out;
    run_batch(in, out, runner, 4);
    many = out.str();
  }
  // Compares the whole output byte for byte, so a difference in order or in a single printed digit
  // shows.
  EXPECT_EQ(single, many);
  const std::vector<Json> lines = answers_of(many);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    ASSERT_EQ(lines[i]["line"], i + 1);
    if (i % 1000 == 999) {
      EXPECT_EQ(lines[i]["error"], "ValueError: 每行应为一个 JSON 对象");
    } else {
      EXPECT_EQ(lines[i]["id"], i);
    }
  }
  // Would catch one record being handed to every line, which the comparison of the two runs cannot
  // notice.
  EXPECT_NE(lines[0]["metrics"], lines[1]["metrics"]);
}

// A refused line reads as the form and the model door word it, whether the
// value came as an engine override or as a form value, and names its code.
TEST(Batch, ARefusalHasTheFormsWordsAndItsCode) {
  const BatchRunner runner(source_dir(), false);
  std::istringstream in(R"({"id":1,"debt_tenor":40}
{"id":2,"values":{"debt_tenor":"40"}}
)");
  std::ostringstream out;
  run_batch(in, out, runner, 1);
  for (const Json& line : answers_of(out.str())) {
    EXPECT_EQ(line["error"], "ValueError: 「借款期限」超出允许范围（1–25 年）：40") << line.dump();
    EXPECT_EQ(line["code"], "out_of_range");
    // The args carry the unit as the code yr, while the sentence spells it 年.
    EXPECT_EQ(line["args"]["unit"], (Json{{"unit", "yr"}}));
  }
}

TEST(Batch, FormValuesGiveTheMetricsOfTheBridgesCompute) {
  const Json values = {{"cap_ac_mw", "80"}, {"debt_ratio", "60"}};
  Api api(source_dir());
  ASSERT_EQ(api.compute(values)["ok"], true);
  const auto& expected = api.last()->m.metrics;

  const BatchRunner runner(source_dir(), false);
  const Json answer = Json::parse(runner.answer(Json{{"id", "x"}, {"values", values}}.dump(), 3).text);
  EXPECT_EQ(answer["id"], "x");
  EXPECT_EQ(answer["line"], 3);
  // Walks the engine's own field table, so a metric added there is compared without a change here.
  for (const auto& field : engine::metric_fields())
    EXPECT_EQ(answer["metrics"][std::string(field.name)], engine::number_json(expected.*(field.member)))
        << field.name;

  const Json bad = Json::parse(runner.answer(R"({"values":5})", 1).text);
  EXPECT_EQ(
      bad,
      (Json{{"id", nullptr}, {"line", 1}, {"ok", false}, {"error", "ValueError: “values”应为 JSON 对象"}}));
}

TEST(Batch, ADeeplyNestedLineIsRefusedAndTheRunGoesOn) {
  const BatchRunner runner(source_dir(), false);
  // The brackets are balanced, leaving depth as the only ground for refusal; the id comes back
  // null although the line gives 1, because the parse is refused as a whole.
  const std::string deep = R"({"id":1,"values":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(
      Json::parse(runner.answer(deep, 2).text),
      (Json{{"id", nullptr}, {"line", 2}, {"ok", false}, {"error", "JSONDecodeError: JSON 嵌套超过 32 层"}}));
}

}  // namespace
}  // namespace trevna::cli
