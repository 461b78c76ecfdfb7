#include "schema/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace trevna::schema {
namespace {

// Largest finite double in fixed point: 309 integer digits; decimals are capped.
constexpr int kMaxDecimals = 40;
constexpr double kHuge = 1e308;
using Buffer = std::array<char, 400>;

// `plain` (a fixed-point number) with a comma before every third integer digit
// from the point, in one allocation (none for short texts).
std::string group_thousands(std::string_view plain) {
  const std::size_t start = (!plain.empty() && plain.front() == '-') ? 1 : 0;
  std::size_t point = plain.find('.');
  if (point == std::string_view::npos) point = plain.size();
  const std::size_t digits = point - start;
  std::string out(plain.size() + (digits > 0 ? (digits - 1) / 3 : 0), '\0');
  char* o = out.data();
  if (start) *o++ = '-';
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) *o++ = ',';
    *o++ = plain[start + i];
  }
  std::copy(plain.begin() + static_cast<std::ptrdiff_t>(point), plain.end(), o);
  return out;
}

// Fixed point without the general decimal conversion, when it can be told
// exactly: y = x·10^decimals carries an error of at most half a unit in its
// last place, so when y lies more than two such units away from a half, the
// integer nearest to y is the one nearest to the exact x·10^decimals. Other
// values (near a tie, too large, not finite) return nullopt for the general path.
std::optional<std::string_view> fixed_fast(double x, int decimals, Buffer& buf) {
  static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  static constexpr std::uint64_t kIntPow10[] = {1,      10,      100,      1000,     10000,
                                                100000, 1000000, 10000000, 100000000};
  if (decimals >= static_cast<int>(std::size(kPow10))) return std::nullopt;
  const double y = x * kPow10[decimals];
  if (!(std::fabs(y) < 0x1p52)) return std::nullopt;
  const double r = std::nearbyint(y);
  const double ulp = std::nextafter(std::fabs(y), kHuge) - std::fabs(y);
  if (!(std::fabs(std::fabs(y - r) - 0.5) > 2.0 * ulp)) return std::nullopt;
  const auto digits = static_cast<std::uint64_t>(std::fabs(r));
  char* out = buf.data();
  if (digits != 0 && x < 0) *out++ = '-';  // a value that rounds to zero has no sign
  const std::uint64_t scale = kIntPow10[decimals];
  out = std::to_chars(out, buf.data() + buf.size(), digits / scale).ptr;
  if (decimals > 0) {
    *out++ = '.';
    std::uint64_t fraction = digits % scale;
    for (int i = decimals - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out += decimals;
  }
  return std::string_view(buf.data(), static_cast<std::size_t>(out - buf.data()));
}

bool finite(std::optional<double> x) {
  return x && std::isfinite(*x);
}

}  // namespace

std::string fmt_fixed(double x, int decimals, bool grouped) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  Buffer buf;
  if (const auto fast = fixed_fast(x, decimals, buf))
    return grouped ? group_thousands(*fast) : std::string(*fast);
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
  std::string_view plain(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  // A value that rounds to zero is zero: no "-0.0" for a residue of -0.04.
  if (plain.starts_with('-') && plain.find_first_not_of("0.", 1) == std::string_view::npos)
    plain.remove_prefix(1);
  return grouped ? group_thousands(plain) : std::string(plain);
}

std::string fmt_general(double x, int significant) {
  Buffer buf;
  // to_chars in general notation with a precision is printf's %.Ng.
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::general,
                           std::clamp(significant, 1, kMaxDecimals));
  return std::string(buf.data(), res.ptr);
}

std::string fmt_shortest(double x) {
  Buffer buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  return std::string(buf.data(), res.ptr);
}

std::string fmt_int(double x) {
  // Adding 0.0 turns a truncated -0.0 into 0.0.
  return fmt_fixed(std::trunc(x) + 0.0, 0, false);
}

std::string fmt_num(std::optional<double> x, int decimals) {
  if (!finite(x)) return std::string(DASH);
  return fmt_fixed(*x, decimals);
}

std::string fmt_pct(std::optional<double> x, int decimals) {
  if (!finite(x)) return std::string(DASH);
  return fmt_fixed(*x * 100.0, decimals) + "%";
}

std::string fmt_cell(std::optional<double> value, std::string_view kind) {
  // Year counters first; a counter without a finite value has nothing to show either.
  if (kind == "op" || kind == "int") {
    if (!finite(value)) return std::string(DASH);
    if (kind == "op" && *value == 0.0) return std::string(DASH);
    return fmt_int(*value);
  }
  if (!finite(value)) return std::string(DASH);
  if (kind == "f0") return fmt_fixed(*value, 0);
  if (kind == "f1") return fmt_fixed(*value, 1);
  if (kind == "f2") return fmt_fixed(*value, 2);
  if (kind == "pct2") return fmt_pct(*value, 2);  // a yearly rate held as a fraction
  return fmt_fixed(*value, 4);
}

}  // namespace trevna::schema
