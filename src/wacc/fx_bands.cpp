/*
 * Works out the range in which a currency's rate against the dollar is believable, starting from a
 * fixed table of reference rates. A lookup finds the currency's entry, its drift class gives two
 * factors, and dividing by one and multiplying by the other gives the band, cut to the general
 * limits. The dollar is answered before the table is searched, because it has no entry there. The
 * functions read only constants, so they need no set-up and no order of calls.
 */
#include "wacc/fx_bands.h"

#include <algorithm>
#include <array>

namespace trevna::wacc {
namespace {

// How far a currency's rate may stray from its rate of 2025: down by the
// first factor (the currency strengthens), up by the second (it weakens).
enum class Drift { kPegged, kFloating, kDevaluing, kInflating };

// The size of the table below is written out, so a new currency needs the count raised with it:
// too small a count does not compile, and too large a one leaves a blank entry with an empty code
// and a rate of 0.
struct Reference {
  std::string_view code;
  double per_usd;  // units per US dollar, 2025
  Drift drift;
};

constexpr std::pair<double, double> factors(Drift drift) {
  switch (drift) {
    case Drift::kPegged:
      return {2.0, 2.0};
    case Drift::kFloating:
      return {5.0, 5.0};
    case Drift::kDevaluing:
      return {5.0, 50.0};
    // Room for weakening is far wider than for strengthening: TRY at 35 gets 7 to 35000.
    case Drift::kInflating:
      return {5.0, 1000.0};
  }
  // Reached only by a value outside the enumerators. As the switch has no default label, compilers
  // can warn when a new Drift value lacks a case.
  return {5.0, 5.0};
}

// clang-format off
constexpr std::array<Reference, 73> kReferences{{
    {"CNY", 7.2, Drift::kPegged},      {"HKD", 7.8, Drift::kPegged},      {"TWD", 32.0, Drift::kFloating},
    {"MOP", 8.0, Drift::kPegged},      {"JPY", 150.0, Drift::kFloating},  {"KRW", 1400.0, Drift::kFloating},
    {"MNT", 3400.0, Drift::kDevaluing}, {"SGD", 1.35, Drift::kFloating},  {"MYR", 4.5, Drift::kFloating},
    {"THB", 35.0, Drift::kFloating},   {"IDR", 16000.0, Drift::kFloating}, {"PHP", 57.0, Drift::kFloating},
    {"VND", 25000.0, Drift::kFloating}, {"MMK", 2100.0, Drift::kInflating}, {"KHR", 4000.0, Drift::kFloating},
    {"LAK", 21000.0, Drift::kInflating}, {"BND", 1.35, Drift::kFloating}, {"KZT", 480.0, Drift::kDevaluing},
    {"KGS", 87.0, Drift::kDevaluing},  {"UZS", 12800.0, Drift::kDevaluing}, {"TJS", 10.9, Drift::kDevaluing},
    {"TMT", 3.5, Drift::kDevaluing},   {"INR", 85.0, Drift::kFloating},   {"PKR", 280.0, Drift::kDevaluing},
    {"BDT", 120.0, Drift::kDevaluing}, {"LKR", 300.0, Drift::kDevaluing}, {"NPR", 135.0, Drift::kFloating},
    {"AED", 3.6725, Drift::kPegged},   {"SAR", 3.75, Drift::kPegged},     {"QAR", 3.64, Drift::kPegged},
    {"KWD", 0.307, Drift::kPegged},    {"BHD", 0.376, Drift::kPegged},    {"OMR", 0.385, Drift::kPegged},
    {"ILS", 3.7, Drift::kFloating},    {"TRY", 35.0, Drift::kInflating},  {"IRR", 42000.0, Drift::kInflating},
    {"IQD", 1310.0, Drift::kDevaluing}, {"JOD", 0.709, Drift::kPegged},   {"LBP", 89500.0, Drift::kInflating},
    {"EUR", 0.92, Drift::kFloating},   {"GBP", 0.79, Drift::kFloating},   {"CHF", 0.88, Drift::kFloating},
    {"RUB", 95.0, Drift::kDevaluing},  {"UAH", 41.0, Drift::kDevaluing},  {"PLN", 4.0, Drift::kFloating},
    {"CZK", 23.0, Drift::kFloating},   {"HUF", 380.0, Drift::kFloating},  {"RON", 4.6, Drift::kFloating},
    {"BGN", 1.8, Drift::kFloating},    {"RSD", 108.0, Drift::kFloating},  {"SEK", 10.5, Drift::kFloating},
    {"NOK", 10.8, Drift::kFloating},   {"DKK", 6.9, Drift::kFloating},    {"ISK", 138.0, Drift::kFloating},
    {"CAD", 1.38, Drift::kFloating},   {"MXN", 20.0, Drift::kFloating},   {"BRL", 5.8, Drift::kDevaluing},
    {"ARS", 1000.0, Drift::kInflating}, {"CLP", 950.0, Drift::kFloating}, {"COP", 4100.0, Drift::kFloating},
    {"PEN", 3.7, Drift::kFloating},    {"UYU", 43.0, Drift::kFloating},   {"AUD", 1.55, Drift::kFloating},
    {"NZD", 1.7, Drift::kFloating},    {"FJD", 2.25, Drift::kFloating},   {"PGK", 3.9, Drift::kFloating},
    {"ZAR", 18.0, Drift::kFloating},   {"EGP", 50.0, Drift::kDevaluing},  {"NGN", 1550.0, Drift::kDevaluing},
    {"KES", 129.0, Drift::kDevaluing}, {"MAD", 10.0, Drift::kFloating},   {"TZS", 2500.0, Drift::kDevaluing},
    {"GHS", 15.0, Drift::kDevaluing},
}};
// clang-format on

const Reference* find_reference(std::string_view code) {
  // The match is exact, so a lower-case code is not found. The pointer refers to the constant
  // table and stays valid.
  const auto it = std::find_if(kReferences.begin(), kReferences.end(),
                               [code](const Reference& r) { return r.code == code; });
  return it == kReferences.end() ? nullptr : &*it;
}

}  // namespace

FxBand fx_band(std::string_view code) {
  if (code == "USD") return {1.0, 1.0};
  const Reference* ref = find_reference(code);
  // The default members of FxBand supply the general band, so the result alone does not show that
  // a code is unlisted; has_fx_band tells.
  if (!ref) return {};
  const auto [down, up] = factors(ref->drift);
  // CNY, pegged at 7.2, gets 3.6 to 14.4. The upper cut matters for weak currencies: LBP at 89500
  // times 1000 would reach 89.5 million and stops at 1e7.
  return {std::max(MIN_FX_RATE, ref->per_usd / down), std::min(MAX_FX_RATE, ref->per_usd * up)};
}

// Must accept the same codes that fx_band treats specially, so change the two together.
bool has_fx_band(std::string_view code) {
  return code == "USD" || find_reference(code) != nullptr;
}

}  // namespace trevna::wacc
