// The unit conversions of the annual model. Money is kept in 万元 and energy in
// 万kWh; capacities come in MW and unit prices per W, per kW or per kWh.
#pragma once

namespace trevna::engine {

// 万 (ten thousand): 元 → 万元, kWh → 万kWh, 万kWh → 亿kWh.
inline constexpr double kWan = 10000.0;
// MW → kW.
inline constexpr double kKwPerMw = 1000.0;
// kW → W; 元/kW divided by this → 元/W.
inline constexpr double kWPerKw = 1000.0;
// MW → W, MWh → Wh.
inline constexpr double kWPerMw = 1'000'000.0;
// MW × 元/W → 万元 (10^6 W × 元/W ÷ 10^4); the same for MWh × 元/Wh.
inline constexpr double kWanPerMwYuanPerW = 100.0;
// MW × 元/kW → 万元, divided by this (10^3 kW × 元/kW ÷ 10^4); also 万元/MW → 元/kW.
inline constexpr double kMwYuanPerKwPerWan = 10.0;
// A fraction → per cent.
inline constexpr double kPercent = 100.0;

}  // namespace trevna::engine
