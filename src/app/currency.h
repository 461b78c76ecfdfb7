// Money units in the display currency and the text passes over a payload: the
// engine works in 万元 and 元/unit; the page may show any display currency in
// one or two interface languages.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace trevna::app {

struct UnitEnglish {
  std::string_view unit;
  std::string_view en;
};
// English field units that the dictionary lacks (used by the schema).
extern const std::span<const UnitEnglish> UNIT_EN_FALLBACK;
// English forms of whole unit texts (the unit map and the English unit pass).
extern const std::span<const UnitEnglish> UNIT_EN_EXACT;
// The English of a whole unit text, or empty.
std::string_view unit_en_exact(std::string_view unit);
std::string_view unit_en_fallback(std::string_view unit);

// A money unit: not empty, without "美元", beginning with "万元" or "元/".
bool is_money_unit(std::string_view u);
// A card unit for a Chinese interface: "万元..." becomes `wan`, the first "元/"
// becomes prefix + "/".
std::string ccy_unit(std::string_view u, std::string_view wan, bool usd = true,
                     std::string_view prefix = "美元");
// A card unit for any other interface, from the dictionary's English.
std::string ccy_unit_en(std::string_view u, std::string_view wan_en, bool usd = true,
                        std::string_view prefix = "美元", std::string_view code = "USD");

// Every unit the page may look up: the field units of the form and a fixed
// set, sorted by code point.
const std::vector<std::string>& all_units();

// The unit map with the language packs given: unit -> {main, sub}.
Json unit_map_with_packs(const std::vector<std::string>& units, std::string_view lang, std::string_view lang2,
                         std::string_view code, std::string_view cur_cn, const Json& main_pack,
                         const Json& sub_pack);
// The same, reading the packs of both languages from web/i18n under the asset base.
Json build_unit_map(const std::filesystem::path& asset_base, const std::vector<std::string>& units,
                    std::string_view lang, std::string_view lang2, std::string_view code,
                    std::string_view cur_cn);

// The currency text pass: money units and currency words rewritten for the
// display currency, in place. Map keys and the values under "unit" and
// "unit_en" are kept. Nothing changes for "CNY".
void localize_money(Json& obj, std::string_view code, std::string_view cn_prefix, std::string_view munit,
                    std::string_view munit_en, std::string_view lang = "zh");
// The currency text pass prepared for one display currency and language:
// the rewritten text, or nullopt when a text stays as it is.
class MoneyText {
 public:
  MoneyText(std::string_view code, std::string_view cn_prefix, std::string_view munit,
            std::string_view munit_en, std::string_view lang = "zh");
  std::optional<std::string> operator()(std::string_view text) const;

 private:
  struct Replacement {
    std::string from;
    std::string to;
  };
  std::vector<Replacement> table_;
  std::string prefix_;
};

// The currency text pass over one text (the scan of localize_money).
std::string localize_money_text(std::string_view text, std::string_view code, std::string_view cn_prefix,
                                std::string_view munit, std::string_view munit_en,
                                std::string_view lang = "zh");

// The English unit pass, in place: a text that is (after trimming) a unit of
// UNIT_EN_EXACT becomes its English; every other text stays whole.
void localize_units_en(Json& obj);

}  // namespace trevna::app
