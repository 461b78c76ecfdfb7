// Every unit a figure may carry, in one table: a stable code, its quantity,
// and its Chinese and English patterns. A figure leaves the back end with a
// unit descriptor (code, and for money its currency and scale); the page and
// the workbooks render the descriptor from this table and the language packs,
// so no text is ever rewritten to change a unit or a currency.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::schema {

// What a unit measures. Money quantities take a currency; amounts (money,
// money per year, money per person-year) also take the scale "amounts in".
enum class Quantity {
  none,
  money,                      // an amount, in the amounts-in scale
  money_per_energy,           // a price per kWh or MWh
  money_per_power,            // a price per W or kW of capacity
  money_per_energy_capacity,  // a price per Wh of storage
  money_per_area,
  money_per_money,  // an exchange rate
  energy,
  power,
  hours,
  ratio,
  percent,
  points,  // percentage points: a difference of two percentages
  years,   // a duration
  calendar_year,
  months,
  days,
  area,
  count,
  staffing,
};

struct UnitDef {
  std::string_view code;
  Quantity quantity;
  std::string_view zh;  // pattern: {money} is the scaled currency, {price} the currency
  std::string_view en;
};

// One row a unit: X(constant, code, quantity, zh, en). Codes are ASCII-first
// and stable: files, answers and the packs refer to them.
// clang-format off
#define TREVNA_UNITS(X)                                                                              \
  X(kNone, "", none, "", "")                                                                           \
  /* amounts: the scale follows "amounts in" */                                                       \
  X(kMoney, "money", money, "{money}", "{money}")                                                      \
  X(kMoneyPerYear, "money/yr", money, "{money}/年", "{money}/yr")                                       \
  X(kMoneyPerPersonYear, "money/person-yr", money, "{money}/人·年", "{money}/person·yr")                 \
  /* prices: one unit of the currency per physical unit */                                             \
  X(kPricePerKwh, "price/kWh", money_per_energy, "{price}/kWh", "{price}/kWh")                          \
  X(kPricePerMwhYear, "price/MWh-yr", money_per_energy, "{price}/MWh·年", "{price}/MWh·yr")              \
  X(kPricePerW, "price/W", money_per_power, "{price}/W", "{price}/W")                                   \
  X(kPricePerWp, "price/Wp", money_per_power, "{price}/Wp", "{price}/Wp")                               \
  X(kPricePerWpDc, "price/Wp-dc", money_per_power, "{price}/Wp(DC)", "{price}/Wp (DC)")                 \
  X(kPricePerKw, "price/kW", money_per_power, "{price}/kW", "{price}/kW")                               \
  X(kPricePerKwp, "price/kWp", money_per_power, "{price}/kWp", "{price}/kW")                            \
  X(kPricePerKwpDc, "price/kWp-dc", money_per_power, "{price}/kWp(DC)", "{price}/kWp (DC)")             \
  X(kPricePerKwpYear, "price/kWp-yr", money_per_power, "{price}/kWp·年", "{price}/kW·yr")                \
  X(kPricePerKwYear, "price/kW-yr", money_per_power, "{price}/kW·年", "{price}/kW·yr")                   \
  X(kPricePerWh, "price/Wh", money_per_energy_capacity, "{price}/Wh", "{price}/Wh")                     \
  X(kPricePerM2, "price/m2", money_per_area, "{price}/平方米", "{price}/m²")                             \
  X(kPricePerHaYear, "price/ha-yr", money_per_area, "{price}/公顷·年", "{price}/ha·yr")                  \
  X(kPricePerUsd, "price/USD", money_per_money, "{price}/美元", "{price}/USD")                           \
  /* the rest */                                                                                       \
  X(kPercent, "%", percent, "%", "%")                                                                  \
  X(kPercentPerYear, "%/yr", percent, "%/年", "%/yr")                                                   \
  X(kPercentFinal, "%-final", percent, "%（末年末）", "% (final yr)")                                    \
  X(kPercentOfRevenue, "%-revenue", percent, "%（按发电收入）", "% of revenue")                           \
  X(kPoints, "pp", points, "个百分点", "pp")                                                            \
  X(kYears, "yr", years, "年", "yr")                                                                   \
  X(kCalendarYear, "year", calendar_year, "", "")                                                      \
  X(kMonths, "month", months, "月", "month")                                                           \
  X(kDays, "day", days, "天", "day")                                                                   \
  X(kDaysPerYear, "days/yr", days, "天/年", "days/yr")                                                  \
  X(kHours, "h", hours, "h", "h")                                                                      \
  X(kHoursPerYear, "h/yr", hours, "h/年", "h/yr")                                                       \
  X(kMegawatt, "MW", power, "MW", "MW")                                                                \
  X(kTenThousandKwh, "10MWh", energy, "万kWh", "10 MWh")                                                 \
  X(kHundredMillionKwh, "100GWh", energy, "亿kWh", "100 GWh")                                            \
  X(kHectare, "ha", area, "公顷", "ha")                                                                  \
  X(kStaff, "staff", staffing, "人", "persons")                                                         \
  X(kStaffPer50Mw, "staff/50MW", staffing, "人/50MW", "staff/50MW")                                      \
  X(kStaffPer100Mw, "staff/100MW", staffing, "人/100MW", "staff/100MW")                                  \
  X(kStaffPer100Mwh, "staff/100MWh", staffing, "人/100MWh", "staff/100MWh")                              \
  X(kMultiple, "x", ratio, "×", "×")                                                                   \
  X(kTimes, "times", ratio, "倍", "×")                                                                 \
  X(kCount, "count", count, "", "")
// The currency text of an amount at each scale: {ccy} is the currency's word.
#define TREVNA_MONEY_SCALES(X)                                     \
  X(1, "scale.1e0", "{ccy}", "{ccy}")                                 \
  X(1000, "scale.1e3", "千{ccy}", "k {ccy}")                         \
  X(10000, "scale.1e4", "万{ccy}", "10K {ccy}")                      \
  X(1000000, "scale.1e6", "百万{ccy}", "M {ccy}")                    \
  X(100000000, "scale.1e8", "亿{ccy}", "100M {ccy}")
// clang-format on

namespace unit {
#define TREVNA_UNIT_CONSTANT(name, code, quantity, zh, en) \
  inline constexpr UnitDef name{code, Quantity::quantity, zh, en};
TREVNA_UNITS(TREVNA_UNIT_CONSTANT)
#undef TREVNA_UNIT_CONSTANT
}  // namespace unit

struct MoneyScale {
  long long factor;
  std::string_view code;
  std::string_view zh;
  std::string_view en;
};

// The scales "amounts in" may choose: 万 (the model's own), thousands, millions.
inline constexpr long long kScaleWan = 10000;
bool is_amount_scale(long long factor);

// Every unit, in the order of the table; every money scale.
std::span<const UnitDef> unit_catalog();
std::span<const MoneyScale> money_scales();
const UnitDef* find_unit(std::string_view code);
const MoneyScale* find_scale(long long factor);

// Whether the unit takes a currency; whether it also takes the amounts' scale.
bool takes_currency(const UnitDef& u);
bool takes_scale(const UnitDef& u);

// A unit as data: its definition, and for money its currency (ISO code) and,
// for amounts, its scale.
struct Unit {
  const UnitDef* def = &unit::kNone;
  std::string ccy;
  long long scale = 1;

  bool empty() const { return def->code.empty(); }
  bool operator==(const Unit& other) const {
    return def->code == other.def->code && ccy == other.ccy && scale == other.scale;
  }
};

// The unit of a definition in a currency (ignored unless it takes one) and a
// scale (ignored unless it is an amount).
Unit unit_of(const UnitDef& def, std::string_view ccy = "CNY", long long scale = kScaleWan);

// The descriptor that travels: {"unit": code, "ccy": code, "scale": n}; the
// currency and scale only where the unit takes them. Null for no unit.
Json unit_json(const Unit& u);
// A descriptor read back; nullopt when it names no known unit.
std::optional<Unit> unit_from_json(const Json& j);

// The currency word of a code in a unit: Chinese uses the currency's own word
// ("元", "美元"), other languages the ISO code.
std::string currency_word(std::string_view ccy, bool chinese);

// The text of a Chinese and English pair in a language: Chinese as it is,
// another language through its pack (keyed by the Chinese text), else
// Chinese for a Chinese language and English for the others (Chinese where
// the pair has no English).
std::string_view pair_text_in(std::string_view zh, std::string_view en, std::string_view lang,
                              const Json& pack);

// The unit's text in Chinese or English, from the patterns above.
std::string unit_text(const Unit& u, bool english = false);
// The unit's text through a language pack (Chinese pattern -> translation;
// English where the pack has none): the same rule as the page's renderer.
std::string unit_text_in(const Unit& u, std::string_view lang, const Json& pack);

// How money figures leave for display: the model computes amounts in 万 of
// the model currency and prices in units of it; a view shows them in `ccy`
// (`rate` units of it per unit of the model currency) with amounts at `scale`.
// The defaults are the model's own figures: yuan, 万, rate 1.
struct Money {
  std::string ccy = "CNY";
  long long scale = kScaleWan;
  double rate = 1.0;

  // An amount the model holds in 万, as shown.
  double amount(double wan) const {
    return wan * rate * (static_cast<double>(kScaleWan) / static_cast<double>(scale));
  }
  // A price per physical unit, as shown.
  double price(double per_unit) const { return per_unit * rate; }
  // The factor amount() multiplies by.
  double amount_factor() const {
    return rate * (static_cast<double>(kScaleWan) / static_cast<double>(scale));
  }
  // The unit of a figure of `def` in this currency and scale.
  Unit unit(const UnitDef& def) const { return unit_of(def, ccy, scale); }
  // A model figure of unit `def`, as shown: amounts and prices converted, the rest as it is.
  double of(const UnitDef& def, double model_value) const {
    if (takes_scale(def)) return amount(model_value);
    return takes_currency(def) ? price(model_value) : model_value;
  }
};

// The catalog as the schema delivers it: code -> {q, zh, en}, and the money
// scales under "scale.<n>".
Json units_catalog_json();

}  // namespace trevna::schema
