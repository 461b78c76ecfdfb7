// Reading JSON that comes from outside the program within fixed bounds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/json.h"

namespace trevna::base {

// Bounds on JSON that comes from outside the program (request bodies, the
// command line, standard input, saved files, language packs, the market-data
// cache, the window's messages). Real inputs stay far below them; beyond them
// copying, dumping or inserting into ordered objects would cost stack depth or
// quadratic time. Every such text is parsed through parse_json below.
struct JsonLimits {
  std::size_t max_depth = 32;       // nested objects and arrays
  std::size_t max_keys = 5000;      // members of one object
  std::size_t max_items = 10000;    // elements of one array
  std::size_t max_values = 200000;  // values in the whole document
  // The text: the largest input, a window message that carries a chart
  // picture (shell/bridge.h); readers of smaller inputs pass their own cap.
  std::size_t max_bytes = std::size_t{24} << 20;
};

// Text beyond JsonLimits::max_bytes.
class JsonTooLargeError : public InputError {
 public:
  // The code and the template are the message catalog's (schema/messages.h).
  explicit JsonTooLargeError(std::size_t max_bytes)
      : InputError("JSONDecodeError", "JSON 文本超过 " + std::to_string(max_bytes >> 10) + " KB",
                   "json.too_large", Json{{"kb", max_bytes >> 10}}) {}
};

// JSON that parses but goes beyond the bounds.
class JsonLimitError : public InputError {
 public:
  // The code and the template are the message catalog's (schema/messages.h).
  explicit JsonLimitError(const std::string& message)
      : InputError("JSONDecodeError", message, "json.beyond_limits", Json{{"reason", message}}) {}
};

// Parses text from outside the program. Text that is not JSON, or that goes
// beyond `limits` (JsonLimitError, JsonTooLargeError), throws InputError
// ("JSONDecodeError"); nothing is built before the text has been checked.
inline Json parse_json(std::string_view text, const JsonLimits& limits = {});

// Checks text within `limits` as parse_json does, without building it: what
// a writer runs before saving a record that parse_json will read back.
inline void check_json(std::string_view text, const JsonLimits& limits = {});

namespace json_limits_detail {

// Walks the text once without building anything and stops at the first
// bound it crosses. The library's parser keeps its own stack on the heap, so
// this pass is safe at any depth.
class LimitCheck final : public nlohmann::json_sax<Json> {
 public:
  explicit LimitCheck(const JsonLimits& limits) : limits_(limits) {}

  std::string problem;
  std::string syntax_error;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }

  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t&) override {
    if (++open_.back().count > limits_.max_keys)
      return fail("JSON 对象的键超过 " + std::to_string(limits_.max_keys) + " 个");
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    syntax_error = e.what();
    return false;
  }

 private:
  struct Level {
    bool array;
    std::size_t count;
  };

  bool fail(std::string text) {
    problem = std::move(text);
    return false;
  }
  // Counts one value in the enclosing array (object members count as keys).
  bool value() {
    if (++values_ > limits_.max_values)
      return fail("JSON 文本的取值超过 " + std::to_string(limits_.max_values) + " 个");
    if (!open_.empty() && open_.back().array && ++open_.back().count > limits_.max_items)
      return fail("JSON 数组的元素超过 " + std::to_string(limits_.max_items) + " 个");
    return true;
  }
  bool open(bool array) {
    if (!value()) return false;
    if (open_.size() >= limits_.max_depth)
      return fail("JSON 嵌套超过 " + std::to_string(limits_.max_depth) + " 层");
    open_.push_back({array, 0});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  const JsonLimits& limits_;
  std::vector<Level> open_;
  std::size_t values_ = 0;
};

}  // namespace json_limits_detail

inline void check_json(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.max_bytes) throw JsonTooLargeError(limits.max_bytes);
  json_limits_detail::LimitCheck check(limits);
  Json::sax_parse(text, &check);
  if (!check.problem.empty()) throw JsonLimitError(check.problem);
  if (!check.syntax_error.empty())
    throw InputError("JSONDecodeError", check.syntax_error, "json.invalid",
                     Json{{"reason", check.syntax_error}});
}

inline Json parse_json(std::string_view text, const JsonLimits& limits) {
  check_json(text, limits);
  return Json::parse(text);
}

}  // namespace trevna::base
