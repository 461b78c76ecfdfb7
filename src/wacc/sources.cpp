/*
 * Turns environment settings into the addresses to fetch. The settings are read into one struct,
 * the url functions append a fixed path to its bases, and access_forms expands such an address
 * into the direct form and three relayed ones.
 */
#include "wacc/sources.h"

#include "base/environment.h"

namespace trevna::wacc {

// The url functions add paths that start with "/", so a base must not end in one.
SourceSettings source_settings() {
  return SourceSettings{
      base::service_base("TREVNA_FRED_BASE", "https://fred.stlouisfed.org"),
      base::service_base("TREVNA_DATALIB_BASE",
                         "https://pages.stern.nyu.edu/~adamodar/New_Home_Page/datafile"),
      base::service_base("TREVNA_RELAY_RAW", "https://api.allorigins.win"),
      base::service_base("TREVNA_RELAY_CORS", "https://corsproxy.io"),
      base::service_base("TREVNA_RELAY_READER", "https://r.jina.ai"),
  };
}

std::string url_fred(const SourceSettings& settings) {
  return settings.fred_base + "/graph/fredgraph.csv?id=DGS10";
}
std::string url_ctry(const SourceSettings& settings) {
  return settings.datalib_base + "/ctryprem.html";
}
std::string url_beta(const SourceSettings& settings) {
  return settings.datalib_base + "/BetasGlobal.html";
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes; ":" (0x3A) becomes
// "%3A".
std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
    // into hex.
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  return out;
}

// The first two relays take the target in their query, so it is encoded to keep its own "?" and
// "=" apart from theirs. The reader relay takes it unencoded after the slash.
std::array<std::string, 4> access_forms(std::string_view url, const SourceSettings& settings) {
  const std::string encoded = percent_encode(url);
  return {
      std::string(url),
      settings.relay_raw + "/raw?url=" + encoded,
      settings.relay_cors + "/?" + encoded,
      settings.relay_reader + "/" + std::string(url),
  };
}

}  // namespace trevna::wacc
