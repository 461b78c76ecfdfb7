/*
 * Builds the unit and money-scale tables from the macros in the header and turns units into text
 * and JSON. A Unit is made by unit_of, travels through unit_json and unit_from_json, and becomes
 * text in render, which picks a pattern for the language and fills in the currency. takes_currency
 * and takes_scale decide at each of these steps whether the currency and scale count.
 */
#include "schema/units.h"

#include "base/static_index.h"
#include "base/template.h"
#include "schema/choices.h"
#include "schema/table_names.h"

namespace trevna::schema {
namespace {

#define TREVNA_UNIT_ROW(name, code, quantity, zh, en) unit::name,
constexpr UnitDef kUnits[] = {TREVNA_UNITS(TREVNA_UNIT_ROW)};
#undef TREVNA_UNIT_ROW

#define TREVNA_SCALE_ROW(factor, code, zh, en) MoneyScale{factor, code, zh, en},
constexpr MoneyScale kScales[] = {TREVNA_MONEY_SCALES(TREVNA_SCALE_ROW)};
#undef TREVNA_SCALE_ROW

// Indexed by the numeric value of Quantity, so the order must match the enum; a quantity added
// there needs its name at the same position here.
constexpr std::string_view kQuantityNames[] = {
    "none",
    "money",
    "money_per_energy",
    "money_per_power",
    "money_per_energy_capacity",
    "money_per_area",
    "money_per_money",
    "energy",
    "power",
    "hours",
    "ratio",
    "percent",
    "points",
    "years",
    "calendar_year",
    "months",
    "days",
    "area",
    "count",
    "staffing",
};

std::string_view quantity_name(Quantity q) {
  return kQuantityNames[static_cast<std::size_t>(q)];
}

// A pack's text for a key, or empty.
std::string_view pack_text(const Json& pack, std::string_view key) {
  if (!pack.is_object() || key.empty()) return {};
  auto it = pack.find(key);
  // The view points into the pack's own string, so it is valid only while the pack lives and is
  // unchanged.
  return it != pack.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                             : std::string_view();
}

std::string render(const Unit& u, std::string_view lang, const Json& pack) {
  std::string_view pattern = pair_text_in(u.def->zh, u.def->en, lang, pack);
  if (!takes_currency(*u.def)) return std::string(pattern);
  const bool chinese = is_chinese(lang);
  std::string word = currency_word(u.ccy, chinese);
  // Plain "zh" keeps the currency's own word; another Chinese variant may replace it through its
  // pack. Other languages keep the ISO code.
  if (std::string_view t = lang == "zh" ? std::string_view() : pack_text(pack, word); chinese && !t.empty())
    word = std::string(t);
  std::string money = word;
  // The scale wraps the word before the unit's pattern wraps the result: CNY at 10000 in English
  // gives "10K CNY", then "10K CNY/yr" for kMoneyPerYear. A factor with no row leaves the bare
  // currency word.
  if (const MoneyScale* scale = takes_scale(*u.def) ? find_scale(u.scale) : nullptr)
    money = base::fill_template(pair_text_in(scale->zh, scale->en, lang, pack), Json{{"ccy", word}});
  return base::fill_template(pattern, Json{{"money", money}, {"price", word}});
}

}  // namespace

std::string_view pair_text_in(std::string_view zh, std::string_view en, std::string_view lang,
                              const Json& pack) {
  if (lang == "zh") return zh;
  if (std::string_view t = pack_text(pack, zh); !t.empty()) return t;
  return is_chinese(lang) || en.empty() ? zh : en;
}

bool is_amount_scale(long long factor) {
  // Narrower than the scale table: 1 and 100000000 have texts but are not accepted here.
  return factor == 1000 || factor == kScaleWan || factor == 1000000;
}

std::span<const UnitDef> unit_catalog() {
  return kUnits;
}

std::span<const MoneyScale> money_scales() {
  return kScales;
}

const UnitDef* find_unit(std::string_view code) {
  static const base::StaticIndex<UnitDef> index(kUnits, &UnitDef::code);
  return index.find(code);
}

const MoneyScale* find_scale(long long factor) {
  for (const auto& s : kScales)
    if (s.factor == factor) return &s;
  return nullptr;
}

bool takes_currency(const UnitDef& u) {
  switch (u.quantity) {
    case Quantity::money:
    case Quantity::money_per_energy:
    case Quantity::money_per_power:
    case Quantity::money_per_energy_capacity:
    case Quantity::money_per_area:
    case Quantity::money_per_money:
      return true;
    // A new money quantity must be listed above, or its currency is dropped from units, JSON and
    // text.
    default:
      return false;
  }
}

bool takes_scale(const UnitDef& u) {
  return u.quantity == Quantity::money;
}

Unit unit_of(const UnitDef& def, std::string_view ccy, long long scale) {
  Unit u;
  u.def = &def;
  // Fields the unit does not take keep their defaults, so two percent units made with different
  // currencies still compare equal.
  if (takes_currency(def)) u.ccy = std::string(ccy);
  if (takes_scale(def)) u.scale = scale;
  return u;
}

Json unit_json(const Unit& u) {
  if (u.empty()) return nullptr;
  Json out = {{"unit", u.def->code}};
  if (takes_currency(*u.def)) out["ccy"] = u.ccy;
  if (takes_scale(*u.def)) out["scale"] = u.scale;
  return out;
}

std::optional<Unit> unit_from_json(const Json& j) {
  const Json& code = base::member(j, "unit");
  const UnitDef* def = code.is_string() ? find_unit(code.get<std::string>()) : nullptr;
  if (!def) return std::nullopt;
  const Json& ccy = base::member(j, "ccy");
  const Json& scale = base::member(j, "scale");
  // A missing or mistyped currency or scale falls back to CNY and 万; only an unknown unit code
  // rejects the descriptor.
  return unit_of(*def, ccy.is_string() ? ccy.get<std::string>() : std::string("CNY"),
                 scale.is_number_integer() ? scale.get<long long>() : kScaleWan);
}

std::string currency_word(std::string_view ccy, bool chinese) {
  if (!chinese) return std::string(ccy);
  const Currency* c = find_currency(ccy);
  return std::string(c ? c->prefix : ccy);
}

std::string unit_text(const Unit& u, bool english) {
  // The null pack has no texts, so English falls back to the pattern's own English.
  return render(u, english ? "en" : "zh", Json());
}

std::string unit_text_in(const Unit& u, std::string_view lang, const Json& pack) {
  return render(u, lang, pack);
}

Json units_catalog_json() {
  Json out = Json::object();
  // kNone has an empty code and is left out.
  for (const auto& u : kUnits)
    if (!u.code.empty()) out[u.code] = {{"q", quantity_name(u.quantity)}, {"zh", u.zh}, {"en", u.en}};
  for (const auto& s : kScales) out[s.code] = {{"q", "scale"}, {"zh", s.zh}, {"en", s.en}};
  return out;
}

}  // namespace trevna::schema
