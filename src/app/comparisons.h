// What the comparisons vary: the preset scenarios side by side, the drivers
// and factors of the driver sensitivity and the tenors of the loan-term
// sensitivity. The schema answer sends their sizes to the page.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace trevna::app {

struct SensDriver {
  std::string_view label;
  std::string_view label_en;
  std::string_view key;
};
// The twelve drivers of the driver sensitivity, in order.
extern const std::span<const SensDriver> SENS_DRIVERS;
// The loan tenors of the loan-term sensitivity, years.
inline constexpr std::array<int, 7> TERM_LEVELS{5, 8, 10, 12, 15, 18, 20};
// Factors of the driver sensitivity and their labels.
inline constexpr std::array<double, 3> SENS_FACTORS{0.9, 1.0, 1.1};
inline constexpr std::array<std::string_view, 3> SENS_LEVELS{"−10%", "基准 Base", "+10%"};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SENS_LEVEL_NAMES{
    {{"−10%", "−10%"}, {"基准", "Base"}, {"+10%", "+10%"}}};
// The scenarios compared side by side; the first is the base case the form
// starts from.
inline constexpr std::array<std::string_view, 3> SCENARIO_NAMES{"基准", "保守", "乐观"};
inline constexpr std::string_view kBaseScenario = SCENARIO_NAMES[0];

}  // namespace trevna::app
