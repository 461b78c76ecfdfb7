// One error family for bad input: a kind name and a Chinese message, and for
// the errors a caller renders itself a stable code with its arguments.
// Operations that handle input errors answer {"ok": false, "error": "<kind>: <message>"}.
#pragma once

#include <stdexcept>
#include <string>

#include "base/json.h"

namespace trevna::base {

class InputError : public std::runtime_error {
 public:
  InputError(std::string kind, const std::string& message, std::string code = {}, Json args = nullptr)
      : std::runtime_error(message), kind_(std::move(kind)), code_(std::move(code)), args_(std::move(args)) {}
  const std::string& kind() const noexcept { return kind_; }
  // A stable name of the problem ("out_of_range", "not_a_number", ...); empty
  // for errors that only carry their message.
  const std::string& code() const noexcept { return code_; }
  // The problem's arguments (an object; null when there are none).
  const Json& args() const noexcept { return args_; }
  // "<kind>: <message>", the form an operation reports.
  std::string describe() const { return kind_ + ": " + what(); }

 private:
  std::string kind_;
  std::string code_;
  Json args_;
};

}  // namespace trevna::base

// Named in every module as trevna::InputError.
namespace trevna {
using base::InputError;
}  // namespace trevna
