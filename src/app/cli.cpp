#include "app/cli.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "app/api.h"
#include "app/app_info.h"
#include "engine/errors.h"
#include "engine/model.h"

namespace trevna::app {
namespace {

constexpr Command kCommands[] = {
    {"", "trevna", print_headline},
    {"model", "trevna model < overrides.json", run_model},
    {"call", "trevna call OP [JSON-ARG ...]", run_call},
};

std::string dump(const Json& value) {
  // Non-finite numbers become null; invalid UTF-8 is replaced rather than fatal.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void print_usage() {
  std::cerr << "用法：\n";
  for (const auto& c : kCommands) std::cerr << "  " << c.usage << '\n';
}

}  // namespace

const std::span<const Command> COMMANDS{kCommands};

int run_cli(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "";
  const std::string_view name = argc > 1 ? argv[1] : "";
  const std::span<char* const> rest(argv + std::min(argc, 2), argv + argc);
  for (const auto& c : kCommands)
    if (c.name == name) return c.run(argv0, rest);
  std::cerr << "未知命令：" << name << '\n';
  print_usage();
  return 2;
}

int print_headline(const char* /*argv0*/, std::span<char* const> /*args*/) {
  const auto m = engine::compute(Json::object());
  std::printf("Trevna — %s\n", m.p.project_name.c_str());
  for (const auto& f : engine::metric_fields())
    std::printf("  %-20s %s\n", std::string(f.name).c_str(), engine::number_json(m.metrics.*(f.member)).dump().c_str());
  return 0;
}

int run_model(const char* /*argv0*/, std::span<char* const> /*args*/) {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  try {
    Json overrides = Json::object();
    if (input.find_first_not_of(" \t\r\n") != std::string::npos) overrides = Json::parse(input);
    std::cout << dump(engine::record_to_json(engine::compute(overrides))) << '\n';
    return 0;
  } catch (const InputError& e) {
    std::cerr << e.describe() << '\n';
  } catch (const Json::exception& e) {
    std::cerr << "JSON 格式错误：" << e.what() << '\n';
  }
  return 2;
}

int run_call(const char* argv0, std::span<char* const> args) {
  if (args.empty()) {
    std::cerr << "用法：trevna call OP [JSON-ARG ...]\n";
    return 2;
  }
  const std::string op = args[0];
  Json arguments = Json::array();
  for (std::size_t i = 1; i < args.size(); ++i) {
    Json value = Json::parse(args[i], nullptr, false);
    if (value.is_discarded()) {
      std::cerr << "第 " << i << " 个参数不是有效的 JSON：" << args[i] << '\n';
      return 2;
    }
    arguments.push_back(std::move(value));
  }
  try {
    Api api(asset_base_folder(argv0));
    const Json result = api.call(op, arguments);
    std::cout << dump(result) << '\n' << std::flush;
    return 0;
  } catch (const InputError& e) {
    std::cerr << e.describe() << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 2;
}

}  // namespace trevna::app
