// Rating classes and the credit-spread rule: a sovereign rating and a minimum
// debt-service cover ratio give the credit spread over the risk-free rate.
// Spreads are percentage points.
#pragma once

#include <array>
#include <string_view>

#include "base/json.h"

namespace trevna::wacc {

// Investment grade and speculative grade ratings, best first. Every other
// rating ("B3" and below, "NR", empty, unrecognised) is frontier.
extern const std::array<std::string_view, 10> IG_RATINGS;
extern const std::array<std::string_view, 5> HY_RATINGS;

struct RatingClass {
  std::string_view key;    // "ig", "hy", "frontier"
  std::string_view label;  // shown in the cost-of-capital tables
  double adder;            // added to the credit spread, percentage points
};
extern const std::array<RatingClass, 3> RATING_CLASSES;

// The class of a rating, after stripping surrounding white space. Matching is
// exact and case-sensitive.
const RatingClass& rating_class(std::string_view rating);
std::string_view country_class(std::string_view rating);
double country_class_adder(std::string_view rating);
std::string_view country_class_label(std::string_view rating);

// The spread of the minimum-DSCR band: 1.00 when the DSCR is not above 0 (or
// not a number), 0.75 from 1.75, 2.25 from 1.25, 5.00 below 1.25.
double credit_spread_band(double dscr_min);
// The same for a value of any JSON type: a number, a numeric text or a boolean
// converts; anything else counts as 0.
double credit_spread_band(const Json& dscr_min);

// Band spread plus the rating class adder.
double credit_spread(double dscr_min, std::string_view rating);
double credit_spread(const Json& dscr_min, std::string_view rating);

}  // namespace trevna::wacc
