// A streaming JSON writer: large answers are written as text, in key order,
// without a tree of dynamic nodes. Its output is exactly what dumping the same
// value as a Json gives (compact, non-ASCII unescaped, invalid UTF-8 replaced
// by U+FFFD, NaN and infinities as null), so the two paths can be compared
// byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace trevna::schema {

class JsonWriter {
 public:
  // A rewrite of text values (not keys): the new text, or nullopt to keep it.
  using TextPass = std::function<std::optional<std::string>(std::string_view)>;

  explicit JsonWriter(std::size_t reserve = 0) { out_.reserve(reserve); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the open object.
  void key(std::string_view k);

  void text(std::string_view s);
  // A double as Json dumps it ("2.0", "0.1", "1e+300"); null when not finite.
  void number(double x);
  void integer(std::int64_t x);
  void boolean(bool b);
  void null();
  // A whole Json value, with the text pass applied to its texts.
  void value(const Json& v);

  // key(k) then the value.
  void member(std::string_view k, std::string_view s) { key(k), text(s); }
  void member(std::string_view k, const char* s) { key(k), text(s); }
  void member(std::string_view k, const std::string& s) { key(k), text(s); }
  void member_number(std::string_view k, double x) { key(k), number(x); }
  void member_integer(std::string_view k, std::int64_t x) { key(k), integer(x); }
  void member(std::string_view k, bool b) { key(k), boolean(b); }
  void member(std::string_view k, const Json& v) { key(k), value(v); }

  // Text values pass through `pass` except below a member named "unit" or
  // "unit_en" (units keep their own words); an empty pass writes them as they are.
  void set_text_pass(TextPass pass) { pass_ = std::move(pass); }
  // Switches the pass off (false) for the values written until it is switched on again.
  void enable_text_pass(bool on) { pass_on_ = on; }

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char c);
  void close(char c);
  void write_text(std::string_view s);
  bool passing() const { return pass_ && pass_on_ && kept_depth_ == 0 && !kept_next_; }

  std::string out_;
  // One entry per open container: whether it has a member yet, and whether
  // it is the value of a kept ("unit") member.
  struct Level {
    bool first = true;
    bool kept = false;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
  bool kept_next_ = false;  // the next value belongs to a kept member
  int kept_depth_ = 0;
  TextPass pass_;
  bool pass_on_ = true;
};

// The text of one value written by `write`.
template <typename Write>
std::string write_json(Write&& write, std::size_t reserve = 0) {
  JsonWriter w(reserve);
  write(w);
  return w.take();
}

}  // namespace trevna::schema
