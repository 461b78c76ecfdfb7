/*
 * Builds the refusal and failure notices for market data, each holding a finished Chinese sentence
 * together with a code and arguments that carry the same facts. Nearly all go through one helper
 * that fixes the message shape. The functions that take another Problem put its text inside their
 * own sentence and its message inside their own arguments, so nested reasons form a tree that
 * mirrors the sentence. No state is kept between calls.
 */
#include "wacc/problems.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "base/errors.h"

namespace trevna::wacc {
namespace {

// The default gives messages without arguments an empty object, so "args" is present and an object
// in each of them.
Problem make(std::string text, std::string_view code, Json args = Json::object()) {
  return {std::move(text), Json{{"code", code}, {"args", std::move(args)}}};
}

// One table in two forms: the words for the Chinese sentence and the code for the message.
struct TableName {
  const char* zh;
  const char* code;
};
// Whatever is not kCountry gets the beta names, so a further enumerator needs its own branch here.
TableName table_name(MarketTable table) {
  return table == MarketTable::kCountry ? TableName{"国家风险表", "market.country_table"}
                                        : TableName{"行业贝塔表", "market.beta_table"};
}
// The table travels as a nested message rather than as its Chinese name, so the arguments stay
// free of fixed wording.
Json table_ref(MarketTable table) {
  return Json{{"code", table_name(table).code}, {"args", Json::object()}};
}

// std::exception is polymorphic, so typeid yields the class actually thrown, not the static type
// of the reference.
std::string type_name(const std::exception& failure) {
  std::string name = typeid(failure).name();
#if defined(__GNUG__)
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  // When demangling fails, the raw name stays in use.
  if (status == 0 && demangled) name = demangled.get();
#endif
  // Keeps what follows the last "::", so "std::runtime_error" becomes "runtime_error".
  if (std::size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace

Problem no_yield() {
  return make("无法取得 10 年期国债收益率", "market.no_yield");
}

Problem yield_no_data() {
  return make("10 年期国债收益率页面没有数据", "market.yield_no_data");
}

// A rate of 0.255 reads "25.50%". The same buffer feeds sentence and argument, so their rounding
// cannot differ.
Problem yield_implausible(double rate) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f%%", rate * 100.0);
  return make("10 年期国债收益率 " + std::string(buffer) + " 超出合理范围", "market.yield_implausible",
              {{"rate", buffer}});
}

// With 0.142, 0.04 and 0.10 the texts are "14.20%", "4.00%" and "10"; %g drops the trailing zeros
// of the limit.
Problem yield_moved(double rate, double held, double points) {
  char fresh[64], before[64], move[32];
  std::snprintf(fresh, sizeof fresh, "%.2f%%", rate * 100.0);
  std::snprintf(before, sizeof before, "%.2f%%", held * 100.0);
  std::snprintf(move, sizeof move, "%g", points * 100.0);
  return make("10 年期国债收益率 " + std::string(fresh) + " 较此前的 " + before + " 变动超过 " + move +
                  " 个百分点，未采用，仍用 " + before,
              "market.yield_moved", {{"rate", fresh}, {"held", before}, {"points", move}});
}

Problem no_country_table() {
  return make("无法取得国家风险表", "market.no_country_table");
}

Problem no_beta_table() {
  return make("无法取得行业贝塔表", "market.no_beta_table");
}

Problem table_not_table(MarketTable table) {
  return make(std::string(table_name(table).zh) + "不是表格", "market.table_not_table",
              {{"table", table_ref(table)}});
}

// Counts enter the arguments as decimal text, like the other figures here, not as JSON numbers.
Problem table_too_many(MarketTable table, std::size_t rows, std::size_t max_rows) {
  return make(
      std::string(table_name(table).zh) + "有 " + std::to_string(rows) + " 行，超过上限 " +
          std::to_string(max_rows) + " 行",
      "market.table_too_many",
      {{"table", table_ref(table)}, {"rows", std::to_string(rows)}, {"max", std::to_string(max_rows)}});
}

Problem table_too_few(MarketTable table, std::size_t kept, std::size_t min_rows) {
  return make(
      std::string(table_name(table).zh) + "只有 " + std::to_string(kept) + " 行通过检查，少于 " +
          std::to_string(min_rows) + " 行",
      "market.table_too_few",
      {{"table", table_ref(table)}, {"kept", std::to_string(kept)}, {"min", std::to_string(min_rows)}});
}

Problem refresh_cancelled() {
  return make("已取消", "market.cancelled");
}

Problem deadline_passed(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return make("超过 " + std::string(buffer) + " 秒的时限", "market.deadline", {{"seconds", buffer}});
}

// Only the message is moved out of the by-value parameter; the text stays intact, so the
// evaluation order of the arguments does not matter.
Problem not_updated(Problem reason) {
  return make("市场数据未更新：" + reason.text, "market.not_updated",
              {{"reason", std::move(reason.message)}});
}

Problem and_then(Problem first, Problem next) {
  return make(first.text + "；" + next.text, "market.and",
              {{"first", std::move(first.message)}, {"next", std::move(next.message)}});
}

// The type name and what() appear both in the sentence and as separate arguments.
Problem refresh_failed(const std::exception& failure) {
  const std::string type = type_name(failure);
  return make("联网失败：" + type + ": " + failure.what(), "market.refresh_failed",
              {{"type", type}, {"reason", failure.what()}});
}

// The sentence is built before the message is moved. An empty file name selects the code without a
// "file" argument, so the longer code always comes with one.
Problem cache_damaged(Problem reason, std::string_view file) {
  std::string text = "市场数据缓存已损坏（" + reason.text + "），已改用内置数据";
  if (file.empty())
    return make(std::move(text), "market.cache_damaged", {{"reason", std::move(reason.message)}});
  text += "；原文件已另存为 " + std::string(file);
  return make(std::move(text), "market.cache_damaged_moved",
              {{"reason", std::move(reason.message)}, {"file", std::string(file)}});
}

Problem cache_too_large() {
  return make("文件过大", "market.cache_too_large");
}

Problem cache_not_market_data() {
  return make("内容不是市场数据", "market.cache_not_market");
}

// An InputError with a code passes through under that code, with non-object arguments replaced by
// an empty object. Any other failure, including an InputError with an empty code, is wrapped as
// "message" with its what() text as the argument.
Problem cache_unreadable(const std::exception& failure) {
  if (const auto* input = dynamic_cast<const InputError*>(&failure); input && !input->code().empty())
    return {failure.what(), Json{{"code", input->code()},
                                 {"args", input->args().is_object() ? input->args() : Json::object()}}};
  return make(failure.what(), "message", {{"message", failure.what()}});
}

}  // namespace trevna::wacc
