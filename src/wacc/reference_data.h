// Embedded cost-of-capital reference data: risk-free rates, local currencies,
// the country risk table and the industry beta table. Rates are percent
// numbers (5.24 means 5.24 %). Constant data only; no file, no state.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace trevna::wacc {

// Mature-market equity risk premium, percent.
inline constexpr double MATURE_ERP = 4.23;

struct RiskFreeSnapshot {
  double usd10y;  // 10-year US Treasury yield, percent
  double rmb10y;  // 10-year Chinese government bond yield, percent
  std::string_view asof;
};
inline constexpr RiskFreeSnapshot RF_DB{5.24, 1.679, "2026-09-28"};

// A local currency with a known 10-year government yield.
struct LocalCurrency {
  std::string_view code;  // ISO 4217
  std::string_view cn;
  std::string_view en;
  double rf;  // percent
  std::string_view asof;
  std::string_view src;
};
extern const std::array<LocalCurrency, 13> LOCAL_CCY_DB;

struct CountryCurrency {
  std::string_view country;
  std::string_view code;
};
extern const std::array<CountryCurrency, 89> COUNTRY_CCY;

// Countries offered first in the country choice list, in this order.
extern const std::array<std::string_view, 14> COUNTRY_PRIORITY;

struct CountryName {
  std::string_view country;
  std::string_view cn;
};
extern const std::array<CountryName, 16> COUNTRY_CN;

// One row of the country risk table, keyed by the English name as the public
// table spells it. terp = MATURE_ERP + crp in every row.
struct CountryRisk {
  std::string_view name;
  std::string_view rating;  // "Aaa" … "C", or "NR"
  double ds;                // default spread, percent
  double crp;               // country risk premium, percent
  double terp;              // total equity risk premium, percent
  double tax;               // corporate tax rate, percent
};
extern const std::array<CountryRisk, 178> COUNTRY_DB;

// Unlevered beta of one industry, named as the public beta table spells it.
struct SectorBeta {
  std::string_view name;
  double beta_u;
};
extern const std::array<SectorBeta, 96> SECTOR_BU;

// Lookups by key; nullptr when the table has no such entry.
const LocalCurrency* find_local_ccy(std::string_view code);
const CountryRisk* find_country(std::string_view name);
const SectorBeta* find_sector(std::string_view name);
// The Chinese name of a country, empty when the table has none.
std::string_view country_cn(std::string_view country);

// A percent number as a decimal fraction: the double nearest to the decimal
// value (8.41 gives 0.0841, where 8.41 / 100 gives 0.08410000000000001).
double percent_to_fraction(double percent);

// ISO code of a country's local currency, empty when unknown.
std::string_view local_ccy_of(std::string_view country);
// The country's local 10-year yield in percent; nullopt when the country has no
// currency or the currency has no known yield (every euro country, for one).
std::optional<double> local_rf_of(std::string_view country);
// "<Chinese name> <key>（<rating>）": the Chinese name and the embedded rating
// only where the tables have them.
std::string country_label(std::string_view key);

}  // namespace trevna::wacc
