#include "schema/json_writer.h"

#include <charconv>
#include <cmath>

#include "base/utf8.h"

namespace trevna::schema {
namespace {

// Whether `s` can be copied into a JSON string as it is: valid UTF-8 without
// control characters, quotes or backslashes (the common case of our texts).
bool plain_text(std::string_view s) {
  unsigned seen = 0;  // the bits of every byte: ASCII when the top bit stays clear
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '"' || c == '\\') return false;
    seen |= c;
  }
  return (seen & 0x80U) == 0 || base::valid_utf8(s);
}

}  // namespace

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!levels_.empty()) {
    if (!levels_.back().first) out_.push_back(',');
    levels_.back().first = false;
  }
}

void JsonWriter::open(char c) {
  before_value();
  out_.push_back(c);
  levels_.push_back({true});
}

void JsonWriter::close(char c) {
  levels_.pop_back();
  out_.push_back(c);
}

void JsonWriter::begin_object() {
  open('{');
}
void JsonWriter::end_object() {
  close('}');
}
void JsonWriter::begin_array() {
  open('[');
}
void JsonWriter::end_array() {
  close(']');
}

void JsonWriter::key(std::string_view k) {
  if (!levels_.back().first) out_.push_back(',');
  levels_.back().first = false;
  write_text(k);
  out_.push_back(':');
  after_key_ = true;
}

void JsonWriter::write_text(std::string_view s) {
  if (plain_text(s)) {
    out_.push_back('"');
    out_.append(s);
    out_.push_back('"');
    return;
  }
  // Escapes and replacement characters exactly as the JSON library writes them.
  out_.append(base::dump_json(Json(std::string(s))));
}

void JsonWriter::text(std::string_view s) {
  before_value();
  write_text(s);
}

void JsonWriter::number(double x) {
  before_value();
  if (!std::isfinite(x)) {
    out_.append("null");
    return;
  }
  char buffer[64];
  char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, x);
  out_.append(buffer, end);
}

void JsonWriter::integer(std::int64_t x) {
  before_value();
  char buffer[24];
  auto res = std::to_chars(buffer, buffer + sizeof buffer, x);
  out_.append(buffer, res.ptr);
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

void JsonWriter::value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      end_object();
      break;
    case Json::value_t::array:
      begin_array();
      for (const Json& element : v) value(element);
      end_array();
      break;
    case Json::value_t::string:
      text(v.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      boolean(v.get<bool>());
      break;
    case Json::value_t::number_integer:
      integer(v.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned: {
      before_value();
      char buffer[24];
      auto res = std::to_chars(buffer, buffer + sizeof buffer, v.get<std::uint64_t>());
      out_.append(buffer, res.ptr);
      break;
    }
    case Json::value_t::number_float:
      number(v.get<double>());
      break;
    default:
      // null, and the binary and discarded kinds, which our answers never hold
      null();
      break;
  }
}

}  // namespace trevna::schema
