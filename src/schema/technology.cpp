/*
 * Gives the words and units that differ for a wind project, and writes them as one JSON object.
 * rated_unit and write_technology read the same swap table, so a row added there changes both the
 * lookup and the delivered map.
 */
#include "schema/technology.h"

namespace trevna::schema {
namespace {

struct UnitSwap {
  const UnitDef* solar;
  const UnitDef* wind;
};
constexpr UnitSwap kRatedUnits[] = {
    {&unit::kPricePerWp, &unit::kPricePerW},           {&unit::kPricePerWpDc, &unit::kPricePerW},
    {&unit::kPricePerKwp, &unit::kPricePerKw},         {&unit::kPricePerKwpDc, &unit::kPricePerKw},
    {&unit::kPricePerKwpYear, &unit::kPricePerKwYear},
};

constexpr TechnologyLabel kWindLabels[] = {
    {"cap_dc_mw", "额定容量", "Rated Capacity"},
};

}  // namespace

const std::span<const TechnologyLabel> WIND_LABELS{kWindLabels};

const UnitDef& rated_unit(const UnitDef& u) {
  // Matches by address, not by code: pass the unit:: constant itself, since an equal copy falls
  // through and comes back unchanged. kPricePerWp gives kPricePerW; kPercent has no row and stays.
  for (const auto& swap : kRatedUnits)
    if (swap.solar == &u) return *swap.wind;
  return u;
}

CapacityWords capacity_words(bool wind) {
  return wind ? CapacityWords{"额定容量", "rated capacity"} : CapacityWords{"直流容量", "DC capacity"};
}

void write_technology(JsonWriter& w) {
  w.begin_object();
  w.member("key", "gen_type");
  w.member("wind", kWindOption);
  w.key("labels");
  w.begin_object();
  for (const auto& l : kWindLabels) {
    w.key(l.key);
    w.begin_object();
    w.member("label", l.zh);
    w.member("label_en", l.en);
    w.end_object();
  }
  w.end_object();
  w.key("units");
  w.begin_object();
  // Maps code to code, for example "price/Wp" to "price/W".
  for (const auto& swap : kRatedUnits) w.member(swap.solar->code, swap.wind->code);
  w.end_object();
  w.key("capacity");
  w.begin_object();
  for (const bool wind : {false, true}) {
    const CapacityWords words = capacity_words(wind);
    w.key(wind ? "wind" : "solar");
    w.begin_object();
    w.member("zh", words.zh);
    w.member("en", words.en);
    w.end_object();
  }
  w.end_object();
  w.end_object();
}

}  // namespace trevna::schema
