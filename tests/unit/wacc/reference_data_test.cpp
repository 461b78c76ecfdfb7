// The embedded reference tables and the spread rules.
#include "wacc/reference_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "wacc/fx_bands.h"
#include "wacc/spreads.h"

namespace trevna::wacc {
namespace {

// One step of the ladder, matched to a country row by rating text alone. The expected figures live
// here separately from COUNTRY_DB, so a slip in the embedded table shows up as a mismatch.
struct LadderStep {
  const char* rating;
  // On each step terp is 4.23 plus crp, so for B3 8.41 + 4.23 = 12.64. A change to crp must carry
  // through to terp.
  double ds, crp, terp;
};

// Spread ladder by rating level, percent.
constexpr LadderStep kLadder[] = {
    {"Aaa", 0.0, 0.0, 4.23},     {"Aa1", 0.23, 0.36, 4.59},   {"Aa2", 0.42, 0.64, 4.87},
    {"Aa3", 0.51, 0.78, 5.01},   {"A1", 0.6, 0.91, 5.14},     {"A2", 0.72, 1.1, 5.33},
    {"A3", 1.02, 1.55, 5.78},    {"Baa1", 1.36, 2.07, 6.3},   {"Baa2", 1.62, 2.46, 6.69},
    {"Baa3", 1.87, 2.85, 7.08},  {"Ba1", 2.13, 3.24, 7.47},   {"Ba2", 2.56, 3.9, 8.13},
    {"Ba3", 3.06, 4.66, 8.89},   {"B1", 3.83, 5.83, 10.06},   {"B2", 4.67, 7.12, 11.35},
    {"B3", 5.52, 8.41, 12.64},   {"Caa1", 6.37, 9.71, 13.94}, {"Caa2", 7.65, 11.66, 15.89},
    {"Caa3", 8.5, 12.95, 17.18}, {"Ca", 10.2, 15.54, 19.77},  {"C", 17.5, 26.66, 30.89},
};

// The ladder level of every unrated country.
const std::map<std::string, std::string> kUnratedLevels = {
    {"Algeria", "B1"},         {"Brunei", "Aa3"},   {"Gambia", "B2"},  {"Guinea", "Caa2"},
    {"Guinea-Bissau", "Caa1"}, {"Guyana", "Baa1"},  {"Haiti", "Caa3"}, {"Iran", "Caa1"},
    {"Korea, D.P.R.", "Ca"},   {"Liberia", "Caa2"}, {"Libya", "Ba2"},  {"Madagascar", "B3"},
    {"Malawi", "Caa3"},        {"Myanmar", "Ca"},   {"Russia", "Ba2"}, {"Sierra Leone", "B3"},
    {"Somalia", "Caa3"},       {"Sudan", "C"},      {"Syria", "Ca"},   {"Yemen, Republic", "Ca"},
    {"Zimbabwe", "Caa2"},
};

// Searches the ladder for an exact text match and returns a reference into kLadder, which stays
// valid for the whole run. "NR" is not a step, so the caller must swap it for a level first.
const LadderStep& step_of(std::string_view rating) {
  for (const LadderStep& step : kLadder) {
    if (rating == step.rating) return step;
  }
  // ADD_FAILURE marks the test failed but does not leave the function, which an ASSERT could not
  // do here because it returns no value. The first step is then returned just so the caller has a
  // valid reference.
  ADD_FAILURE() << "rating off the ladder: " << rating;
  return kLadder[0];
}

TEST(CountryTable, EveryRowFollowsTheLadderAndTheEquityPremiumInvariant) {
  ASSERT_EQ(COUNTRY_DB.size(), 178u);
  std::set<std::string_view> names;
  std::size_t unrated = 0;
  for (const CountryRisk& row : COUNTRY_DB) {
    // Names the country in each failure raised during this pass, those from step_of included.
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(names.insert(row.name).second) << "duplicate";
    // The sum of two binary doubles may differ from the stored decimal in its last digits, hence
    // the tolerance. The ladder figures below are compared exactly.
    EXPECT_NEAR(row.terp, MATURE_ERP + row.crp, 1e-9);
    EXPECT_GE(row.tax, 0.0);
    EXPECT_LE(row.tax, 36.0);
    // Its crp is 0.23 where the Aa1 step has 0.36. The skip comes after the name, premium and tax
    // checks, so those still cover this row.
    if (row.name == "United States") continue;  // the one rated row off the ladder
    std::string level(row.rating);
    if (row.rating == "NR") {
      ++unrated;
      // Stops the test on an unlisted country, since at() on the next line would throw for a
      // missing key.
      ASSERT_TRUE(kUnratedLevels.count(std::string(row.name)));
      level = kUnratedLevels.at(std::string(row.name));
    }
    const LadderStep& step = step_of(level);
    EXPECT_EQ(row.ds, step.ds);
    EXPECT_EQ(row.crp, step.crp);
    EXPECT_EQ(row.terp, step.terp);
  }
  // Each NR row was found in kUnratedLevels and names are unique, so equal counts mean that no
  // entry there is left over, such as one for a country that has since gained a rating.
  EXPECT_EQ(unrated, kUnratedLevels.size());
}

// Pins whole rows by value, including two the ladder check treats specially: the United States,
// and Russia, which keeps the rating "NR" while carrying the Ba2 figures 2.56, 3.9 and 8.13.
TEST(CountryTable, TellingRowsHoldTheirPublishedValues) {
  struct Row {
    const char* name;
    const char* rating;
    double ds, crp, terp, tax;
  };
  const Row rows[] = {
      {"China", "A1", 0.6, 0.91, 5.14, 25.0},           {"Kyrgyzstan", "B3", 5.52, 8.41, 12.64, 10.0},
      {"United States", "Aa1", 0.23, 0.23, 4.46, 25.0}, {"Australia", "Aaa", 0.0, 0.0, 4.23, 30.0},
      {"Russia", "NR", 2.56, 3.9, 8.13, 8.14},
  };
  for (const Row& expected : rows) {
    const CountryRisk* row = find_country(expected.name);
    // Must be an ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(row, nullptr) << expected.name;
    EXPECT_EQ(row->rating, expected.rating);
    EXPECT_EQ(row->ds, expected.ds);
    EXPECT_EQ(row->crp, expected.crp);
    EXPECT_EQ(row->terp, expected.terp);
    EXPECT_EQ(row->tax, expected.tax);
  }
  EXPECT_EQ(find_country("Atlantis"), nullptr);
}

TEST(SectorTable, HoldsNinetySixIndustriesWithTheTellingBetas) {
  ASSERT_EQ(SECTOR_BU.size(), 96u);
  std::set<std::string_view> names;
  // The starting values lie outside the expected range of 0.2 to 2.04, so both ends have to come
  // from actual rows.
  double low = 10, high = 0;
  for (const SectorBeta& row : SECTOR_BU) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    low = std::min(low, row.beta_u);
    high = std::max(high, row.beta_u);
  }
  EXPECT_EQ(low, 0.2);
  EXPECT_EQ(high, 2.04);
  EXPECT_EQ(SECTOR_BU.front().name, "Advertising");
  EXPECT_EQ(SECTOR_BU.back().name, "Total Market (without financials)");
  const std::pair<const char*, double> telling[] = {
      {"Green & Renewable Energy", 0.55},
      {"Power", 0.43},
      {"Utility (General)", 0.32},
      {"Total Market", 0.75},
      {"Banks (Regional)", 0.2},
      {"Semiconductor Equip", 2.04},
      {"Total Market (without financials)", 0.9},
  };
  for (auto [name, beta] : telling) {
    ASSERT_NE(find_sector(name), nullptr) << name;
    EXPECT_EQ(find_sector(name)->beta_u, beta);
  }
  EXPECT_NE(find_sector("Heathcare Information and Technology"), nullptr);  // spelt as the source spells it
}

// Bands of units per US dollar, by hand: a peg halves or doubles, a floating
// currency moves fivefold, a devaluing one may weaken fiftyfold, an inflating
// one a thousandfold, all within 1e-3…1e7.
TEST(ExchangeRateBands, FollowEachCurrencysDrift) {
  // Each pair of ends follows from one central rate. For BRL 5.8 / 5 = 1.16 and 5.8 * 50 = 290;
  // for TRY 35 / 5 = 7 and 35 * 1000 = 35000. IRR would reach 42000 * 1000 = 4.2e7 and is cut to
  // 1e7.
  const struct {
    const char* code;
    double lo, hi;
  } bands[] = {{"USD", 1.0, 1.0},    {"CNY", 3.6, 14.4},    {"EUR", 0.184, 4.6},  {"KWD", 0.1535, 0.614},
               {"BRL", 1.16, 290.0}, {"TRY", 7.0, 35000.0}, {"IRR", 8400.0, 1e7}, {"XAU", 1e-3, 1e7}};
  for (const auto& b : bands) {
    SCOPED_TRACE(b.code);
    EXPECT_DOUBLE_EQ(fx_band(b.code).lo, b.lo);
    EXPECT_DOUBLE_EQ(fx_band(b.code).hi, b.hi);
    // A code without a band of its own still gets the full limits from fx_band, so only
    // has_fx_band tells the two apart. The std::string makes this a comparison of text, not of
    // pointers.
    EXPECT_EQ(has_fx_band(b.code), b.code != std::string("XAU"));
  }
}

TEST(CurrencyTables, EveryMappedCountryIsInTheCountryTable) {
  ASSERT_EQ(COUNTRY_CCY.size(), 89u);
  ASSERT_EQ(LOCAL_CCY_DB.size(), 13u);
  std::set<std::string_view> countries;
  std::size_t euro = 0;
  for (const CountryCurrency& row : COUNTRY_CCY) {
    EXPECT_TRUE(countries.insert(row.country).second) << row.country;
    EXPECT_NE(find_country(row.country), nullptr) << row.country;
    // The comparison adds 1 for a euro country and 0 otherwise.
    euro += row.code == "EUR";
  }
  EXPECT_EQ(euro, 20u);
  for (std::string_view country : COUNTRY_PRIORITY) EXPECT_NE(find_country(country), nullptr) << country;
  for (const CountryName& row : COUNTRY_CN) EXPECT_NE(find_country(row.country), nullptr) << row.country;
  EXPECT_EQ(COUNTRY_PRIORITY.front(), "China");
  EXPECT_EQ(COUNTRY_PRIORITY.back(), "United States");
  EXPECT_EQ(find_local_ccy("KGS")->rf, 16.0);
  // EUR is mapped to twenty countries yet has no yield entry, so a code found in COUNTRY_CCY may
  // still give null here.
  EXPECT_EQ(find_local_ccy("EUR"), nullptr);
}

// The rate is reached in two steps, country to currency code and code to yield. A miss at either
// step gives nullopt, while a missing currency code is an empty string.
TEST(LocalRates, FollowTheCountryCurrency) {
  EXPECT_EQ(local_ccy_of("Kyrgyzstan"), "KGS");
  EXPECT_EQ(local_ccy_of("Germany"), "EUR");
  EXPECT_EQ(local_ccy_of("Atlantis"), "");
  EXPECT_EQ(local_rf_of("Kyrgyzstan"), 16.0);
  EXPECT_EQ(local_rf_of("China"), 1.679);
  EXPECT_EQ(local_rf_of("Germany"), std::nullopt);    // EUR has no yield entry
  EXPECT_EQ(local_rf_of("Abu Dhabi"), std::nullopt);  // no currency mapped
  EXPECT_EQ(local_rf_of("Atlantis"), std::nullopt);
}

TEST(PercentToFraction, GivesTheDoubleNearestTheDecimalFraction) {
  const std::pair<double, double> cases[] = {
      {8.41, 0.0841}, {4.23, 0.0423}, {1.679, 0.01679},         {16.0, 0.16}, {0.0, 0.0}, {-2.5, -0.025},
      {1e-7, 1e-9},   {1e300, 1e298}, {123456.789, 1234.56789},
  };
  // EXPECT_EQ allows no rounding slack, whereas EXPECT_DOUBLE_EQ would let a result a few units
  // off in the last place pass.
  for (auto [percent, fraction] : cases) EXPECT_EQ(percent_to_fraction(percent), fraction) << percent;
  // NaN never equals itself, so it cannot join the table above.
  EXPECT_TRUE(std::isnan(percent_to_fraction(NAN)));
}

// A country without a Chinese name starts with its key, and an unknown one comes back unchanged
// with no rating. Russia shows its stored "NR", not the ladder level used for its spreads.
TEST(CountryLabel, JoinsChineseNameKeyAndEmbeddedRating) {
  EXPECT_EQ(country_label("China"), "中国 China（A1）");
  EXPECT_EQ(country_label("Kyrgyzstan"), "吉尔吉斯斯坦 Kyrgyzstan（B3）");
  EXPECT_EQ(country_label("Abu Dhabi"), "Abu Dhabi（Aa2）");
  EXPECT_EQ(country_label("Russia"), "俄罗斯 Russia（NR）");
  EXPECT_EQ(country_label("Atlantis"), "Atlantis");
  EXPECT_EQ(country_label(""), "");
}

// The classes change between Baa3 and Ba1 and between B2 and B3. Surrounding spaces are ignored
// but case counts, and text that is no known rating, empty included, falls into the frontier class
// with the highest adder.
TEST(RatingClass, SortsRatingsIntoThreeClasses) {
  struct Case {
    const char* rating;
    const char* cls;
    const char* label;
    double adder;
  };
  const Case cases[] = {
      {"Aaa", "ig", "投资级", 0.0},      {"Baa3", "ig", "投资级", 0.0},    {" Baa3 ", "ig", "投资级", 0.0},
      {"Ba1", "hy", "投机级", 1.0},      {"B2", "hy", "投机级", 1.0},      {"B3", "frontier", "前沿", 2.0},
      {"Caa1", "frontier", "前沿", 2.0}, {"NR", "frontier", "前沿", 2.0},  {"", "frontier", "前沿", 2.0},
      {"baa3", "frontier", "前沿", 2.0}, {"AAA", "frontier", "前沿", 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rating);
    EXPECT_EQ(country_class(c.rating), c.cls);
    EXPECT_EQ(country_class_label(c.rating), c.label);
    EXPECT_EQ(country_class_adder(c.rating), c.adder);
  }
}

TEST(CreditSpread, BandsByMinimumDscr) {
  const std::pair<double, double> cases[] = {
      {0.0, 1.00},  {-1.0, 1.00}, {NAN, 1.00},    {1.75, 0.75},   {2.0, 0.75}, {INFINITY, 0.75},
      {1.25, 2.25}, {1.5, 2.25},  {1.7499, 2.25}, {1.2499, 5.00}, {0.5, 5.00},
  };
  for (auto [dscr, band] : cases) EXPECT_EQ(credit_spread_band(dscr), band) << dscr;
}

// Numeric strings are read with surrounding spaces ignored, and true counts as 1, which lies below
// 1.25 and gives 5.00. Null, arrays and unreadable text end up at the 1.00 of a zero ratio.
TEST(CreditSpread, ConvertsLooseValuesOrCountsThemAsZero) {
  const std::pair<Json, double> cases[] = {
      {Json(1.8), 0.75},   {Json(2), 0.75},       {Json("1.3"), 2.25}, {Json(" 1.8 "), 0.75},
      {Json("abc"), 1.00}, {Json(nullptr), 1.00}, {Json(true), 5.00},  {Json::array(), 1.00},
      {Json("nan"), 1.00}, {Json("-2"), 1.00},
  };
  for (const auto& [dscr, band] : cases) EXPECT_EQ(credit_spread_band(dscr), band) << dscr.dump();
}

// The result is the DSCR band plus the class adder: 0.75 + 2.0 = 2.75 for the first case, 2.25 +
// 1.0 = 3.25 for the second. An unreadable ratio with "NR" gives 1.00 + 2.0 = 3.00.
TEST(CreditSpread, AddsTheRatingClass) {
  EXPECT_DOUBLE_EQ(credit_spread(1.836, "B3"), 2.75);  // B3 is frontier, not speculative grade
  EXPECT_DOUBLE_EQ(credit_spread(1.5, "Ba1"), 3.25);
  EXPECT_DOUBLE_EQ(credit_spread(2.0, "Aaa"), 0.75);
  EXPECT_DOUBLE_EQ(credit_spread(Json("x"), "NR"), 3.00);
}

}  // namespace
}  // namespace trevna::wacc
