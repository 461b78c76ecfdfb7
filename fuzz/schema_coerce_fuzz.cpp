// Fuzz target for coerce_params: no crash, no hang, and every failure an
// InputError. Valid JSON objects are coerced as they are; other inputs are
// read as a stream of (key, value) records so that the fuzzer reaches every
// field kind quickly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "schema/choices.h"
#include "schema/coerce.h"
#include "schema/fields.h"

namespace {

using trevna::Json;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t byte() { return done() ? 0 : data_[pos_++]; }
  template <typename T>
  T value() {
    T v{};
    std::size_t n = std::min(sizeof(T), size_ - pos_);
    std::memcpy(&v, data_ + pos_, n);
    pos_ += n;
    return v;
  }
  std::string text(std::size_t len) {
    len = std::min(len, size_ - pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Each record: a key byte (the form's keys plus two keys outside the form), a
// mode byte, then a text, a double, an integer or a choice label.
Json records(const std::uint8_t* data, std::size_t size) {
  using trevna::schema::KNOWN_KEYS;
  Reader in(data, size);
  Json raw = Json::object();
  while (!in.done()) {
    const std::size_t k = in.byte() % (KNOWN_KEYS.size() + 2);
    const std::string key = k < KNOWN_KEYS.size()    ? std::string(KNOWN_KEYS[k])
                            : k == KNOWN_KEYS.size() ? "tariff"
                                                     : "dt_pv_module";
    const std::uint8_t mode = in.byte();
    switch (mode >> 6) {
      case 0:
        raw[key] = in.text(mode & 0x3F);
        break;
      case 1:
        raw[key] = in.value<double>();
        break;
      case 2:
        raw[key] = in.value<std::int64_t>();
        break;
      default: {
        const auto* choice = trevna::schema::find_choice(key);
        if (choice && !choice->options.empty())
          raw[key] = std::string(choice->options[(mode & 0x3F) % choice->options.size()].label);
        else
          raw[key] = nullptr;
      }
    }
  }
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Json raw = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (!raw.is_object()) raw = records(data, size);
  try {
    const Json out = trevna::schema::coerce_params(raw);
    // The result holds only supplied form keys, and it must serialise.
    for (const auto& [key, value] : out.items()) {
      if (!raw.contains(key) || !trevna::schema::is_known_key(key)) std::abort();
      if (value.is_number_float() && !std::isfinite(value.get<double>())) std::abort();
    }
    (void)out.dump();
  } catch (const trevna::InputError&) {
    // Rejected input is the expected outcome for most of the space.
  }
  return 0;
}
