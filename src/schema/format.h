// Numbers to text. Fixed point is correctly rounded from the stored binary
// value (exact ties to even), never computed as round(x * 10^n) / 10^n.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevna::schema {

// Shown wherever a value is missing or not a finite number.
inline constexpr std::string_view DASH = "—";

// `x` with `decimals` decimals and, when `grouped`, comma thousands
// separators: fmt_fixed(-1234567.25, 1) is "-1,234,567.2". A value that rounds
// to zero has no sign ("0.0", never "-0.0"). `x` must be finite.
std::string fmt_fixed(double x, int decimals, bool grouped = true);

// General notation: rounded to `significant` digits; fixed point when the
// decimal exponent of the rounded value lies in [-4, significant), otherwise
// mantissa and exponent ("1e+07"); trailing zeros and a trailing point dropped.
std::string fmt_general(double x, int significant = 6);

// The shortest text that reads back as the same double ("0.1", "2027", "1e+300").
std::string fmt_shortest(double x);

// The integer part of `x` (truncated toward zero) without separators.
std::string fmt_int(double x);

// Thousands separators and `decimals` decimals, or the dash for a missing or
// non-finite value.
std::string fmt_num(std::optional<double> x, int decimals = 2);
// x * 100 with thousands separators and `decimals` decimals, then "%".
std::string fmt_pct(std::optional<double> x, int decimals = 2);

// One cell of an annual table by cell kind: "op" (operating year: "—" for 0),
// "int", "f0", "f1", "f2", and four decimals for any other kind ("f4").
std::string fmt_cell(std::optional<double> value, std::string_view kind);

}  // namespace trevna::schema
