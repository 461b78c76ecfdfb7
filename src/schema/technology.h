// The words a technology changes: a wind project has one rated capacity, so
// its form, cards and tables use no peak-watt, DC or DC/AC words. The model's
// keys stay: the rated capacity is the yield capacity `cap_dc_mw`.
#pragma once

#include <span>
#include <string_view>

#include "schema/json_writer.h"
#include "schema/units.h"

namespace trevna::schema {

// The generation-type option of a wind project.
inline constexpr std::string_view kWindOption = "风电";
inline constexpr std::string_view kWindCode = "wind";

// The unit of a figure in a wind project: per W or kW of rated capacity
// where a solar project's is per peak watt or DC.
const UnitDef& rated_unit(const UnitDef& u);

struct TechnologyLabel {
  std::string_view key;
  std::string_view zh;
  std::string_view en;
};
// A wind project's own labels of form fields.
extern const std::span<const TechnologyLabel> WIND_LABELS;

// The capacity a formula's hint names ({capacity}): DC for solar, rated for wind.
struct CapacityWords {
  std::string_view zh;
  std::string_view en;
};
CapacityWords capacity_words(bool wind);

// {key, wind, labels, units, capacity}: what the page changes for a wind project.
void write_technology(JsonWriter& w);

}  // namespace trevna::schema
