/*
 * Checks how numbers become text for display: fixed decimals with grouping, six-digit general
 * notation, percentages, and table cells formatted by kind. Fixed-point output is tested against
 * hand-picked cases and then against the standard library's exact conversion over a large
 * repeatable sample. Two rules run through the tests: a value that rounds to zero carries no minus
 * sign, and a missing or non-finite value shows a dash.
 */
#include "schema/format.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace trevna::schema {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Format, FixedPointIsCorrectlyRoundedAndGrouped) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  // Rounding works on the stored binary value, and only a true tie goes to the even digit. So
  // 0.125 is exact and gives 0.12, while -0.05 is stored slightly beyond the tie and gives -0.1.
  const Case cases[] = {
      {-2.25, 1, "-2.2"},  // exact tie: to even
      {2.675, 2, "2.67"},  // 2.67499999... in binary
      {0.125, 2, "0.12"},
      {1234567.891, 1, "1,234,567.9"},
      {1234567.891, 2, "1,234,567.89"},
      {1234567.5, 0, "1,234,568"},
      {-1234567.0, 0, "-1,234,567"},
      {-123456.0, 0, "-123,456"},  // the sign is not a digit of the first group
      {999.96, 1, "1,000.0"},
      {100.0, 0, "100"},
      {0.00004, 4, "0.0000"},
      {-0.04, 1, "0.0"},  // rounds to zero: no sign
      {-0.0, 2, "0.00"},
      {-0.05, 1, "-0.1"},
      {-0.00004, 4, "0.0000"},
      {-0.049999999999999996, 1, "0.0"},  // a near-tie that rounds to zero: no sign either
      {-1e-12, 10, "0.0000000000"},
      {1e21, 0, "1,000,000,000,000,000,000,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_fixed(c.x, c.decimals), c.text) << c.x;
  // The last argument turns off the grouping commas; the value is again an exact tie, so 0.25 goes
  // down to the even 0.2.
  EXPECT_EQ(fmt_fixed(1234567.25, 1, false), "1234567.2");
}

// The exact decimal conversion of the standard library, sign of a zero dropped.
std::string reference_fixed(double x, int decimals) {
  // The longest text tested is -1e300 with six decimals: a sign, 301 digits, a point and 6 more
  // digits, 309 characters in all, so the buffer has room and the result needs no error check.
  std::array<char, 400> buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
  std::string text(buf.data(), res.ptr);
  // Drops the minus only when nothing but zeros and the point follow it: "-0.00" becomes "0.00",
  // while "-0.05" keeps its sign because of the 5.
  if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

TEST(Format, FixedPointAgreesWithTheExactConversionEverywhere) {
  // Exact ties and near-ties (to even on the stored value), zeros, large and tiny values.
  const double edges[] = {0.0,
                          -0.0,
                          0.05,
                          0.15,
                          0.25,
                          -0.25,
                          2.5,
                          1.005,
                          1.0049999999999999,
                          -0.04,
                          -0.05,
                          0.45,
                          1e15 + 0.5,
                          4503599627370495.5,
                          1e16,
                          123456.785,
                          1e-300,
                          -1e-300,
                          9.95,
                          99.995,
                          0.125,
                          0.375,
                          1e300,
                          -1e300};
  for (double x : edges)
    for (int d = 0; d <= 6; ++d) EXPECT_EQ(fmt_fixed(x, d, false), reference_fixed(x, d)) << x << " " << d;
  // Many values of every magnitude a payload shows.
  std::uint64_t state = 42;
  for (int i = 0; i < 200000; ++i) {
    // A generator with a fixed start and unsigned arithmetic that wraps at 64 bits, so every run
    // tests the same values and a failure can be repeated.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Dropping 11 bits leaves 53, as many as a double holds exactly; dividing by 2 to the 53rd
    // gives a number from 0 up to but not including 1.
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    // Subtracting a half gives both signs, and the exponent runs from -8 to 15. As 24 and 5 share
    // no factor, each magnitude meets each count of decimals from 0 to 4.
    const double x = (unit - 0.5) * std::pow(10.0, static_cast<double>(i % 24) - 8.0);
    const int d = i % 5;
    // Asserts rather than expects, so one error doesn't flood the output with thousands of
    // failures.
    ASSERT_EQ(fmt_fixed(x, d, false), reference_fixed(x, d)) << x << " " << d;
  }
}

TEST(Format, GeneralNotationUsesSixSignificantDigits) {
  EXPECT_EQ(fmt_general(7.000000000000001), "7");
  EXPECT_EQ(fmt_general(125.0), "125");
  EXPECT_EQ(fmt_general(268126.0445), "268126");
  // Rounding to six digits carries 999999.5 up to a seventh digit, which switches it to an
  // exponent. At the small end 0.0001 is still written out and 0.00001 isn't.
  EXPECT_EQ(fmt_general(999999.5), "1e+06");
  EXPECT_EQ(fmt_general(1e7), "1e+07");
  EXPECT_EQ(fmt_general(0.0001), "0.0001");
  EXPECT_EQ(fmt_general(0.00001), "1e-05");
  EXPECT_EQ(fmt_general(-1.5e-10), "-1.5e-10");
  EXPECT_EQ(fmt_general(0.0), "0");
}

TEST(Format, NumbersAndPercentagesShowADashWithoutAValue) {
  EXPECT_EQ(fmt_num(std::nullopt), "—");
  EXPECT_EQ(fmt_num(kNaN), "—");
  EXPECT_EQ(fmt_num(-kInf, 0), "—");
  EXPECT_EQ(fmt_num(131186.3, 0), "131,186");
  EXPECT_EQ(fmt_num(1.5), "1.50");
  EXPECT_EQ(fmt_pct(0.05), "5.00%");
  EXPECT_EQ(fmt_pct(0.1159), "11.59%");
  // Percentages are fractions times 100 and grouped like other numbers, so 12.5 means 1,250%.
  EXPECT_EQ(fmt_pct(12.5), "1,250.00%");
  EXPECT_EQ(fmt_pct(kNaN), "—");
  EXPECT_EQ(fmt_pct(-0.00001), "0.00%");
  EXPECT_EQ(fmt_num(-0.4, 0), "0");
  EXPECT_EQ(fmt_pct(std::nullopt, 1), "—");
}

TEST(Format, CellsFollowTheirKind) {
  struct Case {
    std::optional<double> value;
    const char* kind;
    const char* text;
  };
  // Zero is a dash for "op" but a digit for "int", which cuts toward zero: -2.9 gives -2, and -0.5
  // gives 0 without a sign. A kind that isn't recognised falls back to four decimals, as "other"
  // shows.
  const Case cases[] = {
      {0.0, "op", "—"},
      {1.0, "op", "1"},
      {kNaN, "op", "—"},
      {3.0, "int", "3"},
      {-2.9, "int", "-2"},
      {-0.5, "int", "0"},
      {0.0, "int", "0"},
      {std::nullopt, "f1", "—"},
      {kNaN, "f2", "—"},
      {kInf, "f4", "—"},
      {1234567.456, "f0", "1,234,567"},
      {1234567.456, "f1", "1,234,567.5"},
      {1234567.456, "f2", "1,234,567.46"},
      {-2.25, "f1", "-2.2"},
      {-0.03, "f1", "0.0"},
      {0.0475, "f2", "0.05"},
      {0.0475, "pct2", "4.75%"},  // the depreciation rate
      {kNaN, "pct2", "—"},
      {0.00004, "f4", "0.0000"},
      {1.23456, "other", "1.2346"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_cell(c.value, c.kind), c.text) << c.kind;
}

}  // namespace
}  // namespace trevna::schema
