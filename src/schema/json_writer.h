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
  // A whole Json value.
  void value(const Json& v);

  // key(k) then the value.
  void member(std::string_view k, std::string_view s) { key(k), text(s); }
  void member(std::string_view k, const char* s) { key(k), text(s); }
  void member(std::string_view k, const std::string& s) { key(k), text(s); }
  void member_number(std::string_view k, double x) { key(k), number(x); }
  void member_integer(std::string_view k, std::int64_t x) { key(k), integer(x); }
  void member(std::string_view k, bool b) { key(k), boolean(b); }
  void member(std::string_view k, const Json& v) { key(k), value(v); }

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char c);
  void close(char c);
  void write_text(std::string_view s);

  std::string out_;
  // One entry per open container: whether it has a member yet.
  struct Level {
    bool first = true;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// The text of one value written by `write`.
template <typename Write>
std::string write_json(Write&& write, std::size_t reserve = 0) {
  JsonWriter w(reserve);
  write(w);
  return w.take();
}

}  // namespace trevna::schema
