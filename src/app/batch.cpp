/*
 * Answers a stream of JSON lines, one model run per line, with one JSON line of output each.
 * run_batch reads a round of lines, lets several threads call BatchRunner::answer on them, then
 * writes the answers in input order before reading on. The threads share one runner and its Api,
 * and each answer goes into the slot of its own line. A line that fails yields an answer with "ok"
 * false and the batch goes on.
 */
#include "app/batch.h"

#include <algorithm>
#include <atomic>
#include <istream>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "app/api.h"
#include "app/market_step.h"
#include "engine/errors.h"
#include "engine/json_limits.h"
#include "engine/model.h"
#include "schema/coerce.h"

namespace trevna::app {
namespace {

// Lines read and answered together: enough work per round for every thread,
// little memory held.
constexpr std::size_t kLinesPerRound = 4096;

// No indentation, and line breaks inside strings are escaped, so an answer stays on one output
// line. Invalid UTF-8 is replaced instead of throwing.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json metrics_json(const engine::Metrics& metrics) {
  Json out = Json::object();
  for (const auto& field : engine::metric_fields())
    out[std::string(field.name)] = engine::number_json(metrics.*(field.member));
  return out;
}

}  // namespace

BatchRunner::BatchRunner(std::filesystem::path asset_base, bool full)
    : full_(full), api_(std::make_unique<Api>(std::move(asset_base))) {}

// Defined here, where app/api.h is included: destroying the unique_ptr needs the complete Api
// type.
BatchRunner::~BatchRunner() = default;

Json BatchRunner::run(const Json& input) const {
  if (!input.is_object()) throw InputError("ValueError", "每行应为一个 JSON 对象");
  const auto section = [&](const char* key) -> const Json* {
    const auto it = input.find(key);
    if (it == input.end()) return nullptr;
    // A key that is present but not an object is refused, so "values": null is an error and not
    // the same as leaving it out.
    if (!it->is_object()) throw InputError("ValueError", std::string("“") + key + "”应为 JSON 对象");
    return &*it;
  };
  const Json* values = section("values");
  const Json* overrides = section("overrides");
  if (values && overrides) throw InputError("ValueError", "“values”与“overrides”只能给出一个");

  std::optional<engine::ModelResult> result;
  if (values) {
    Json params = schema::coerce_params(*values);
    result.emplace(run_with_market_data(params, *api_->_live()));
  } else if (overrides) {
    result.emplace(engine::compute(*overrides));
  } else {
    // Without either section the line itself holds the overrides: {"id": 7, "debt_ratio": 0.6}
    // computes with debt_ratio alone.
    Json plain = input;
    plain.erase("id");
    result.emplace(engine::compute(plain));
  }
  return full_ ? engine::record_to_json(*result) : metrics_json(result->metrics);
}

// Runs on helper threads, where an escaping exception would end the program, so errors are turned
// into the answer's text.
BatchAnswer BatchRunner::answer(std::string_view line, std::size_t line_number) const {
  Json out = Json::object();
  // Bounded like every input from outside: a deeply nested line is refused, not copied.
  Json input(Json::value_t::discarded);
  std::string refused = "不是有效的 JSON";
  try {
    input = parse_json(line);
  } catch (const JsonLimitError& e) {
    refused = e.what();
  } catch (const InputError&) {
  }
  // Set before the run so that a failed answer can still be matched to its line; null when the
  // line has no id or is not an object.
  out["id"] = input.is_object() && input.contains("id") ? input["id"] : Json();
  out["line"] = line_number;
  try {
    if (input.is_discarded()) throw InputError("JSONDecodeError", refused);
    Json result = run(input);
    out["ok"] = true;
    out[full_ ? "record" : "metrics"] = std::move(result);
  } catch (const InputError& e) {
    out["ok"] = false;
    out["error"] = e.describe();
  } catch (const Json::exception& e) {
    out["ok"] = false;
    out["error"] = std::string("TypeError: ") + e.what();
  } catch (const std::exception& e) {
    out["ok"] = false;
    out["error"] = std::string("Error: ") + e.what();
  }
  return {dump(out), out["ok"] == true};
}

BatchTotals run_batch(std::istream& in, std::ostream& out, const BatchRunner& runner, unsigned threads) {
  // hardware_concurrency may return 0, and the helper count below needs at least one thread.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  BatchTotals totals;
  std::vector<std::string> lines;
  std::vector<std::size_t> numbers;
  std::vector<BatchAnswer> answers;
  std::size_t line_number = 0;
  std::string line;
  bool more = true;
  while (more) {
    lines.clear();
    numbers.clear();
    // The size is tested first, so a full round never reads a line it cannot keep.
    while (lines.size() < kLinesPerRound && (more = static_cast<bool>(std::getline(in, line)))) {
      ++line_number;
      // Blank lines get no answer but are counted, so "line" matches the position in the input.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      lines.push_back(std::move(line));
      numbers.push_back(line_number);
    }
    answers.assign(lines.size(), BatchAnswer());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      // Relaxed order is enough: the counter only hands out indices, and joining the threads makes
      // their answers visible here.
      for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < lines.size();)
        answers[i] = runner.answer(lines[i], numbers[i]);
    };
    {
      // One thread per 64 lines begun, this one included: 100 lines with 8 threads give min(8, 2)
      // - 1 = 1 helper. An empty round gives 0.
      const unsigned helpers =
          static_cast<unsigned>(std::min<std::size_t>(threads, lines.size() / 64 + 1)) - 1;
      std::vector<std::jthread> pool;
      pool.reserve(helpers);
      for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(work);
      // The calling thread works too; the pool's jthreads join at the end of this block, before
      // the answers are read.
      work();
    }
    for (const auto& answer : answers) {
      out << answer.text << '\n';
      if (!answer.ok) ++totals.failed;
    }
    totals.answered += answers.size();
    out.flush();
  }
  return totals;
}

}  // namespace trevna::app
