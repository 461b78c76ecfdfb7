#include "shell/bridge.h"

#include <exception>

#include "base/errors.h"

namespace trevna::shell {

CallOutcome run_call(const BridgeCall& call, std::string_view op, const Json& args) {
  if (!args.is_array()) return {CallOutcome::Status::refused, "请求格式错误：参数必须是 JSON 数组"};
  try {
    return {CallOutcome::Status::ok, call(op, args)};
  } catch (const InputError& e) {
    return {CallOutcome::Status::refused, e.describe()};
  } catch (const std::exception& e) {
    return {CallOutcome::Status::failed, e.what()};
  } catch (...) {
    return {CallOutcome::Status::failed, "未知错误"};
  }
}

}  // namespace trevna::shell
