// Keyed lookups into the embedded tables.
#include "wacc/reference_data.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <span>
#include <unordered_map>

namespace trevna::wacc {
namespace {

// Index of a table by one string field, built once per table.
template <typename Row, typename Key>
std::unordered_map<std::string_view, const Row*> index_by(std::span<const Row> rows, Key key) {
  // The index copies no rows: keys view the text inside the table and values point at its
  // elements, so the table must outlive the index. The embedded arrays have static storage and do.
  std::unordered_map<std::string_view, const Row*> index;
  index.reserve(rows.size());
  // emplace keeps the first entry, so if two rows shared a key the earlier one would answer.
  for (const Row& row : rows) index.emplace(row.*key, &row);
  return index;
}

template <typename Row>
const Row* lookup(const std::unordered_map<std::string_view, const Row*>& index, std::string_view key) {
  auto it = index.find(key);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

const LocalCurrency* find_local_ccy(std::string_view code) {
  // Built on the first call and kept for the rest of the run; C++ guarantees one initialisation
  // even when threads arrive together. Row is spelled out because the compiler cannot deduce it
  // from an array passed as a span.
  static const auto index = index_by<LocalCurrency>(LOCAL_CCY_DB, &LocalCurrency::code);
  return lookup(index, code);
}

const CountryRisk* find_country(std::string_view name) {
  static const auto index = index_by<CountryRisk>(COUNTRY_DB, &CountryRisk::name);
  return lookup(index, name);
}

const SectorBeta* find_sector(std::string_view name) {
  static const auto index = index_by<SectorBeta>(SECTOR_BU, &SectorBeta::name);
  return lookup(index, name);
}

std::string_view country_cn(std::string_view country) {
  static const auto index = index_by<CountryName>(COUNTRY_CN, &CountryName::country);
  const CountryName* row = lookup(index, country);
  return row ? row->cn : std::string_view{};
}

double percent_to_fraction(double percent) {
  // The text of inf or nan has no exponent to shift, and zero needs no correction.
  if (!std::isfinite(percent) || percent == 0.0) return percent / 100.0;
  // Shift the decimal exponent of the shortest exact text by two places.
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text - 8, percent, std::chars_format::scientific);
  if (ec != std::errc{}) return percent / 100.0;
  std::string_view digits(text, static_cast<std::size_t>(end - text));
  std::size_t e = digits.find('e');
  // With 8.41 the text is "8.41e+00": the exponent 0 becomes -2, and "8.41e-2" reads back as the
  // double nearest 0.0841.
  int exponent = std::atoi(std::string(digits.substr(e + 1)).c_str()) - 2;
  std::string shifted = std::string(digits.substr(0, e)) + "e" + std::to_string(exponent);
  // The plain quotient is the fallback, since from_chars leaves its target unchanged when it
  // fails, as on underflow.
  double fraction = percent / 100.0;
  std::from_chars(shifted.data(), shifted.data() + shifted.size(), fraction);
  return fraction;
}

std::string_view local_ccy_of(std::string_view country) {
  static const auto index = index_by<CountryCurrency>(COUNTRY_CCY, &CountryCurrency::country);
  const CountryCurrency* row = lookup(index, country);
  return row ? row->code : std::string_view{};
}

std::optional<double> local_rf_of(std::string_view country) {
  // Two steps, country to code and code to yield; either may miss, and both misses give nullopt.
  std::string_view code = local_ccy_of(country);
  if (code.empty()) return std::nullopt;
  const LocalCurrency* ccy = find_local_ccy(code);
  if (!ccy) return std::nullopt;
  return ccy->rf;
}

std::string country_label(std::string_view key) {
  std::string label;
  if (std::string_view cn = country_cn(key); !cn.empty()) {
    label.append(cn);
    label += ' ';
  }
  label.append(key);
  if (const CountryRisk* row = find_country(key); row && !row->rating.empty()) {
    label += "（";
    label.append(row->rating);
    label += "）";
  }
  return label;
}

}  // namespace trevna::wacc
