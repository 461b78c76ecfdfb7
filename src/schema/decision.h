// The decision information table: the investment composition in a fixed
// bilingual template that always adds up to the model's total investment.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "schema/json_writer.h"

namespace trevna::schema {

struct DecisionItem {
  std::string_view label;      // Chinese; shown with its English form
  std::string_view param_key;  // unit price parameter, CNY per W of DC capacity
};

struct DecisionItemList {
  std::string_view gen_type;            // "pv" or "wind"
  std::span<const DecisionItem> items;  // the last one, 其他, names the balancing row's parameter
};
// The EPC items of each generation type.
extern const std::span<const DecisionItemList> DECISION_ITEMS;

struct DecItem {
  std::string letter;  // "a", "b", ...
  std::string label;   // Chinese, a space, English
  double price;        // CNY/W
  double amount;       // 10,000 CNY: price x dc x 100
  std::string note;
  std::string param_key;
};
// The EPC items of the parameter set's generation type with their prices and
// amounts. Throws InputError for a generation type without an item list.
std::vector<DecItem> dec_items(const engine::Params& p, double dc);

// The table map of type "decision". `money_scale` multiplies every amount
// shown; a `money_unit` switches the heads to the one-line form naming that
// unit (otherwise 万元 in three-line heads); `price_scale` multiplies the item
// prices and `price_prefix` names their currency in the price head.
Json build_decision(const engine::ModelResult& m, double money_scale = 1.0,
                    const std::optional<std::string>& money_unit = std::nullopt, double price_scale = 1.0,
                    std::string_view price_prefix = "元");
// The same table written to `w`.
void write_decision(JsonWriter& w, const engine::ModelResult& m, double money_scale = 1.0,
                    const std::optional<std::string>& money_unit = std::nullopt, double price_scale = 1.0,
                    std::string_view price_prefix = "元");

}  // namespace trevna::schema
