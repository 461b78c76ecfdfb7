// The decision information table: the investment composition in a fixed
// template that always adds up to the model's total investment. Its words are
// (Chinese, English) label pairs and message codes, its figures carry their
// unit descriptors; the page and the workbooks write them in their languages.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "schema/json_writer.h"
#include "schema/units.h"

namespace trevna::schema {

struct DecisionItem {
  std::string_view label;      // Chinese; its English form comes from the dictionary
  std::string_view param_key;  // unit price parameter, model currency per W of capacity
};

struct DecisionItemList {
  std::string_view gen_type;            // "pv" or "wind"
  std::span<const DecisionItem> items;  // the last one, 其他, names the balancing row's parameter
};
// The EPC items of each generation type.
extern const std::span<const DecisionItemList> DECISION_ITEMS;

struct DecItem {
  std::string letter;    // "a", "b", ...
  std::string label;     // Chinese
  std::string label_en;  // English
  double price;          // model currency per W
  double amount;         // 万 of the model currency: price x capacity x 100
  std::string param_key;
};
// The EPC items of the parameter set's generation type with their prices and
// amounts over `capacity_mw`. Throws InputError for a generation type without
// an item list.
std::vector<DecItem> dec_items(const engine::Params& p, double capacity_mw);

// The table map of type "decision", its money shown as `money` says (amounts
// at its scale, prices and amounts in its currency). Item prices are editable
// on the page only while they are the model's own (rate 1).
Json build_decision(const engine::ModelResult& m, const Money& money = {});
// The same table written to `w`.
void write_decision(JsonWriter& w, const engine::ModelResult& m, const Money& money = {});

}  // namespace trevna::schema
