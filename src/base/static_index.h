// A look-up index over a constant table: key → the first row with that key.
// Built once, on first use, as a function-local static (thread-safe):
//
//   const Limit* find_limit(std::string_view key) {
//     static const StaticIndex<Limit> index(kLimits, &Limit::key);
//     return index.find(key);
//   }
#pragma once

#include <functional>
#include <string_view>
#include <unordered_map>

namespace trevna::base {

template <class Row>
class StaticIndex {
 public:
  // Every row of `rows` under the key `key_of` gives it (a member pointer or a
  // function of the row).
  template <class Rows, class KeyOf>
  StaticIndex(const Rows& rows, KeyOf key_of) {
    for (const Row& row : rows) add(std::invoke(key_of, row), row);
  }
  StaticIndex() = default;

  // A row under `key`, unless the key already has one (the first row wins).
  void add(std::string_view key, const Row& row) { rows_.emplace(key, &row); }

  // The row under `key`, or nullptr.
  const Row* find(std::string_view key) const {
    auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const Row*> rows_;
};

}  // namespace trevna::base
