#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <istream>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "app/api.h"
#include "app/files.h"
#include "app/market_step.h"
#include "base/bounded_read.h"
#include "base/errors.h"
#include "base/json_parse.h"
#include "engine/model.h"
#include "schema/coerce.h"
#include "schema/json_writer.h"
#include "schema/limits.h"

namespace trevna::cli {

// The doors are written in the bridge's own terms.
using namespace app;
namespace {

// Lines read and answered together: enough work per round for every thread,
// little memory held.
constexpr std::size_t kLinesPerRound = 4096;

// The headline metrics as `trevna model` prints them: NaN as null,
// infinities as "inf" and "-inf".
void write_metrics(schema::JsonWriter& w, const engine::Metrics& metrics) {
  w.begin_object();
  for (const auto& field : engine::metric_fields()) {
    const double v = metrics.*(field.member);
    w.key(field.name);
    if (std::isinf(v)) {
      w.text(v > 0 ? "inf" : "-inf");
    } else {
      w.number(v);  // NaN as null
    }
  }
  w.end_object();
}

}  // namespace

BatchRunner::BatchRunner(std::filesystem::path asset_base, bool full)
    : full_(full), api_(std::make_unique<Api>(std::move(asset_base))) {}

BatchRunner::~BatchRunner() = default;

void BatchRunner::run(const Json& input, engine::ModelResult& into) const {
  if (!input.is_object()) throw InputError("ValueError", "每行应为一个 JSON 对象");
  const auto section = [&](const char* key) -> const Json* {
    const auto it = input.find(key);
    if (it == input.end()) return nullptr;
    if (!it->is_object()) throw InputError("ValueError", std::string("“") + key + "”应为 JSON 对象");
    return &*it;
  };
  const Json* values = section("values");
  const Json* overrides = section("overrides");
  if (values && overrides) throw InputError("ValueError", "“values”与“overrides”只能给出一个");

  if (values) {
    Json params = schema::coerce_params(*values);
    into = run_with_market_data(params, *api_->live_record());
    return;
  }
  into.p = engine::DEFAULTS;
  if (overrides) {
    engine::apply_overrides(into.p, *overrides);
  } else {
    for (const auto& [key, value] : input.items())
      if (key != "id") engine::set_param(into.p, key, value);
  }
  engine::compute_into(into);
}

BatchAnswer BatchRunner::answer(std::string_view line, std::size_t line_number) const {
  // Bounded like every input from outside: a deeply nested line is refused, not copied.
  // A line beyond a request body's cap is refused with its code.
  Json input(Json::value_t::discarded);
  std::string refused = "不是有效的 JSON";
  std::optional<InputError> too_large;
  try {
    input = base::parse_json(line, {.max_bytes = MAX_INPUT_BYTES});
  } catch (const base::JsonLimitError& e) {
    refused = e.what();
  } catch (const base::JsonTooLargeError& e) {
    too_large = e;
  } catch (const InputError&) {
  }
  // Each thread runs into a record of its own, whose arrays are reused line after line.
  static thread_local engine::ModelResult workspace;
  std::string error;
  Json code, args;
  bool ok = false;
  try {
    if (too_large) throw *too_large;
    if (input.is_discarded()) throw InputError("JSONDecodeError", refused);
    run(input, workspace);
    ok = true;
  } catch (const InputError& e) {
    // The same words as the form and the model door, with the code beside them.
    error = schema::form_words(e);
    if (!e.code().empty()) {
      const schema::Problem problem = schema::problem_of(e);
      code = problem.code;
      args = problem.args;
    }
  } catch (const Json::exception& e) {
    error = std::string("TypeError: ") + e.what();
  } catch (const std::exception& e) {
    error = std::string("Error: ") + e.what();
  }
  schema::JsonWriter w(ok && full_ ? 64 * 1024 : 1024);
  w.begin_object();
  w.key("id");
  if (auto it = input.is_object() ? input.find("id") : input.end(); input.is_object() && it != input.end()) {
    w.value(*it);
  } else {
    w.null();
  }
  w.member_integer("line", static_cast<std::int64_t>(line_number));
  w.member("ok", ok);
  if (!ok) {
    w.member("error", error);
    if (!code.is_null()) {
      w.member("code", code);
      w.member("args", args);
    }
  } else if (full_) {
    w.member("record", engine::record_to_json(workspace));
  } else {
    w.key("metrics");
    write_metrics(w, workspace.metrics);
  }
  w.end_object();
  return {w.take(), ok};
}

BatchTotals run_batch(std::istream& in, std::ostream& out, const BatchRunner& runner, unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  BatchTotals totals;
  std::vector<std::string> lines;
  std::vector<std::size_t> numbers;
  std::vector<BatchAnswer> answers;
  std::size_t line_number = 0;
  std::string line;
  // A line is kept to one byte beyond the cap, enough for its refusal: an
  // endless line (a device, a pipe) never fills the memory.
  base::LineReader reader(in, MAX_INPUT_BYTES + 1);
  bool more = true;
  while (more) {
    lines.clear();
    numbers.clear();
    bool too_long = false;
    while (lines.size() < kLinesPerRound && (more = reader.next(line, too_long))) {
      ++line_number;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      lines.push_back(std::move(line));
      numbers.push_back(line_number);
    }
    answers.assign(lines.size(), BatchAnswer());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < lines.size();)
        answers[i] = runner.answer(lines[i], numbers[i]);
    };
    {
      const unsigned helpers =
          static_cast<unsigned>(std::min<std::size_t>(threads, lines.size() / 64 + 1)) - 1;
      std::vector<std::jthread> pool;
      pool.reserve(helpers);
      for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(work);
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

}  // namespace trevna::cli
