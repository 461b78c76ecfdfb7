// Many projects in one run: JSON lines in, one JSON line out per input line,
// in input order, computed on several threads.
//
// An input line is an object with an optional "id" and either
//   "values": {form values}       (coerced like the page's form, market data added)
//   "overrides": {engine overrides}
// or, without both, the object itself (less "id") as engine overrides, the
// input of `trevna model`. The answer is {"id", "line", "ok": true,
// "metrics": {...}} ("record" with the whole model record instead when full),
// or {"id", "line", "ok": false, "error": "<kind>: <message>"}. Blank lines
// are skipped; "line" is the 1-based line number in the input.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "engine/model.h"

namespace trevna::app {
class Api;
}  // namespace trevna::app

namespace trevna::cli {

struct BatchAnswer {
  std::string text;  // one JSON object, no newline
  bool ok = false;
};

class BatchRunner {
 public:
  BatchRunner(std::filesystem::path asset_base, bool full);
  ~BatchRunner();
  BatchRunner(const BatchRunner&) = delete;
  BatchRunner& operator=(const BatchRunner&) = delete;

  // The answer to one input line. Safe to call from several threads at once.
  BatchAnswer answer(std::string_view line, std::size_t line_number) const;

 private:
  // Runs one input line's project into `into`.
  void run(const Json& input, engine::ModelResult& into) const;

  bool full_;
  std::unique_ptr<app::Api> api_;  // market data for form values, loaded on first use
};

struct BatchTotals {
  std::size_t answered = 0;
  std::size_t failed = 0;
};

// Answers every line of `in` on `out` in input order, using `threads`
// threads (0: one per core).
BatchTotals run_batch(std::istream& in, std::ostream& out, const BatchRunner& runner, unsigned threads);

}  // namespace trevna::cli
