// Command-line front doors of Trevna.
//   trevna          prints the default model's headline metrics
//   trevna model    JSON engine overrides on stdin -> the model result record on stdout
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/errors.h"
#include "engine/model.h"

namespace {

int run_model() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  try {
    trevna::Json overrides = trevna::Json::object();
    if (input.find_first_not_of(" \t\r\n") != std::string::npos) overrides = trevna::Json::parse(input);
    const auto result = trevna::engine::compute(overrides);
    std::cout << trevna::engine::record_to_json(result).dump(-1, ' ', false, trevna::Json::error_handler_t::replace)
              << '\n';
    return 0;
  } catch (const trevna::InputError& e) {
    std::cerr << e.describe() << '\n';
  } catch (const trevna::Json::exception& e) {
    std::cerr << "JSON 格式错误：" << e.what() << '\n';
  }
  return 2;
}

int print_headline() {
  const auto m = trevna::engine::compute(trevna::Json::object());
  std::printf("Trevna — %s\n", m.p.project_name.c_str());
  for (const auto& f : trevna::engine::metric_fields())
    std::printf("  %-20s %s\n", std::string(f.name).c_str(),
                trevna::engine::number_json(m.metrics.*(f.member)).dump().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "model") return run_model();
  if (command.empty()) return print_headline();
  std::cerr << "用法：trevna [model]\n";
  return 2;
}
