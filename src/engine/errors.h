// One error family for bad input: a kind name and a Chinese message.
// Operations that handle input errors answer {"ok": false, "error": "<kind>: <message>"}.
#pragma once

#include <stdexcept>
#include <string>

namespace trevna {

class InputError : public std::runtime_error {
 public:
  InputError(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const noexcept { return kind_; }
  // "<kind>: <message>", the form an operation reports.
  std::string describe() const { return kind_ + ": " + what(); }

 private:
  std::string kind_;
};

}  // namespace trevna
