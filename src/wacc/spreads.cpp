/*
 * Computes a credit spread as the sum of two independent parts: a step function of the minimum
 * debt cover and an adder looked up from the rating class. JSON input is first reduced to a double
 * and then follows the same numeric path, so both overloads share one set of thresholds.
 */
#include "wacc/spreads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>

#include "base/text.h"

namespace trevna::wacc {

using base::trim;

const std::array<std::string_view, 10> IG_RATINGS{"Aaa", "Aa1", "Aa2",  "Aa3",  "A1",
                                                  "A2",  "A3",  "Baa1", "Baa2", "Baa3"};
const std::array<std::string_view, 5> HY_RATINGS{"Ba1", "Ba2", "Ba3", "B1", "B2"};

// clang-format off
const std::array<RatingClass, 3> RATING_CLASSES{{
    {"ig", "投资级", 0.0},
    {"hy", "投机级", 1.0},
    {"frontier", "前沿", 2.0},
}};
// clang-format on

namespace {

bool contains(std::span<const std::string_view> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A numeric text as a number: surrounding blanks and a leading "+" allowed,
// "inf" and "nan" accepted; anything else gives 0.
double text_to_number(std::string_view text) {
  text = trim(text);
  // std::from_chars rejects a leading "+", so it is removed first. "+-5" keeps its plus and
  // therefore fails to parse, giving 0.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "1.5x" gives 0, not 1.5, and so does a number out of range
  // for a double.
  if (ec != std::errc{} || end != text.data() + text.size()) return 0.0;
  return value;
}

}  // namespace

// Classes are picked by position, so the order of RATING_CLASSES must stay ig, hy, frontier. The
// reference points into that constant array and stays valid after the call.
const RatingClass& rating_class(std::string_view rating) {
  rating = trim(rating);
  if (contains(IG_RATINGS, rating)) return RATING_CLASSES[0];
  if (contains(HY_RATINGS, rating)) return RATING_CLASSES[1];
  return RATING_CLASSES[2];
}

std::string_view country_class(std::string_view rating) {
  return rating_class(rating).key;
}
double country_class_adder(std::string_view rating) {
  return rating_class(rating).adder;
}
std::string_view country_class_label(std::string_view rating) {
  return rating_class(rating).label;
}

double credit_spread_band(double dscr_min) {
  // Written as a negated comparison so that NaN, which fails every ordering test, also lands here.
  if (!(dscr_min > 0.0)) return 1.00;
  if (dscr_min >= 1.75) return 0.75;
  if (dscr_min >= 1.25) return 2.25;
  return 5.00;
}

// The text "1.30" becomes 1.3 and gives 2.25; true counts as 1.0 and gives 5.00; null stays 0 and
// gives 1.00.
double credit_spread_band(const Json& dscr_min) {
  double value = 0.0;
  if (dscr_min.is_number()) {
    value = dscr_min.get<double>();
  } else if (dscr_min.is_boolean()) {
    value = dscr_min.get<bool>() ? 1.0 : 0.0;
  } else if (dscr_min.is_string()) {
    value = text_to_number(dscr_min.get_ref<const std::string&>());
  }
  return credit_spread_band(value);
}

// A cover of 1.30 with "Ba1" gives 2.25 + 1.0 = 3.25.
double credit_spread(double dscr_min, std::string_view rating) {
  return credit_spread_band(dscr_min) + country_class_adder(rating);
}

double credit_spread(const Json& dscr_min, std::string_view rating) {
  return credit_spread_band(dscr_min) + country_class_adder(rating);
}

}  // namespace trevna::wacc
