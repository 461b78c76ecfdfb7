// Where the market data come from. The service hosts are settings, read from
// the environment at each fetch, with the public services as defaults:
//   TREVNA_FRED_BASE     FRED service host           (https://fred.stlouisfed.org)
//   TREVNA_DATALIB_BASE  data library's data-file folder
//   TREVNA_RELAY_RAW     raw-content relay base      (https://api.allorigins.win)
//   TREVNA_RELAY_CORS    cross-origin relay base     (https://corsproxy.io)
//   TREVNA_RELAY_READER  reader relay base           (https://r.jina.ai)
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace trevna::wacc {

struct SourceSettings {
  std::string fred_base;
  std::string datalib_base;
  std::string relay_raw;
  std::string relay_cors;
  std::string relay_reader;
};

// The settings from the environment; an unset or empty variable takes the
// default. Trailing slashes are dropped.
SourceSettings source_settings();

std::string url_fred(const SourceSettings& settings);  // the DGS10 series as CSV
std::string url_ctry(const SourceSettings& settings);  // ctryprem.html
std::string url_beta(const SourceSettings& settings);  // BetasGlobal.html

// Every byte except ASCII letters, digits, "-", ".", "_" and "~" as %XX.
std::string percent_encode(std::string_view text);

// The four ways to reach an address, in the order they are tried: directly,
// through the raw-content relay, the cross-origin relay and the reader relay.
std::array<std::string, 4> access_forms(std::string_view url, const SourceSettings& settings);

}  // namespace trevna::wacc
