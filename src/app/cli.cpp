/*
 * Picks a command by the first argument and runs it with the arguments after it. Results go to
 * stdout and error messages to stderr; bad usage or refused input gives exit code 2. The headline
 * and model commands call the engine directly, while call and export build an Api on the asset
 * folder found from argv0. The self-check returns its own code.
 */
#include "app/cli.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/api.h"
#include "app/app_info.h"
#include "app/files.h"
#include "app/selftest.h"
#include "engine/errors.h"
#include "engine/model.h"

namespace trevna::app {
namespace {

// Serves both the lookup in run_cli and the usage text, which lists the entries in this order.
constexpr Command kCommands[] = {
    {"headline", "trevna headline", print_headline},
    {"model", "trevna model < overrides.json", run_model},
    {"call", "trevna call OP [JSON-ARG ...]", run_call},
    {"export",
     "trevna export --values FILE|- [--lang CODE] [--tables NAME,...] [--langs CODE,...] --out PATH",
     run_export},
    {"--selftest", "trevna --selftest", run_selftest},
};

std::string dump(const Json& value) {
  // Non-finite numbers become null; invalid UTF-8 is replaced rather than fatal.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void print_usage() {
  std::cerr << "用法：\n"
               "  trevna                          （打开窗口）\n"
               "  trevna --serve [--port N] [--open]\n"
               "  trevna --smoke [--screenshot FILE]\n";
  for (const auto& c : kCommands) std::cerr << "  " << c.usage << '\n';
}

}  // namespace

// The extern declaration in cli.h gives this const object external linkage; without that header it
// would be local to this file.
const std::span<const Command> COMMANDS{kCommands};

int run_cli(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "";
  // Scans every argument before the lookup, so "--selftest" wins even behind another command or as
  // an option's value.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--selftest") return run_selftest(argv0, {});
  const std::string_view name = argc > 1 ? argv[1] : "";
  // The min keeps the start inside argv when there is no command: argc 1 gives an empty span, argc
  // 3 gives one argument.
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
  // The temporary strings behind c_str() live until printf returns, so they must stay inside the
  // call.
  for (const auto& f : engine::metric_fields())
    std::printf("  %-20s %s\n", std::string(f.name).c_str(),
                engine::number_json(m.metrics.*(f.member)).dump().c_str());
  return 0;
}

int run_model(const char* /*argv0*/, std::span<char* const> /*args*/) {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  try {
    Json overrides = Json::object();
    // Blank input keeps the empty object and so computes the default model; parsing it would be an
    // error.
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
    // With exceptions off, bad text comes back as a discarded value. Each argument must be JSON,
    // so a string needs its own quotes inside the shell's.
    Json value = Json::parse(args[i], nullptr, false);
    if (value.is_discarded()) {
      // Counts from 1 after OP: in "trevna call OP 1 {" the argument reported is number 2.
      std::cerr << "第 " << i << " 个参数不是有效的 JSON：" << args[i] << '\n';
      return 2;
    }
    arguments.push_back(std::move(value));
  }
  try {
    Api api(asset_base_folder(argv0));
    const Json result = api.call(op, arguments);
    std::cout << dump(result) << '\n' << std::flush;
    // Means that the call returned; an "ok" false inside the result does not change the exit code.
    return 0;
  } catch (const InputError& e) {
    std::cerr << e.describe() << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 2;
}

int run_selftest(const char* argv0, std::span<char* const> /*args*/) {
  return selftest(asset_base_folder(argv0), std::cout, std::cerr);
}

namespace {

// Splits at commas and drops empty items, without trimming spaces: "a,,b," gives "a" and "b",
// while "a, b" gives "a" and " b". At the last item find returns npos, which is cut to the text's
// length, so start moves one past the end and the loop stops.
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// The form values of a project file, a profile or a plain map of form texts.
Json form_values(const std::string& source) {
  Json data;
  if (source == "-") {
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    try {
      data = Json::parse(input);
    } catch (const Json::parse_error& e) {
      // Rethrown as InputError so that run_export reports it through describe(), like other
      // refused input.
      throw InputError("JSONDecodeError", e.what());
    }
  } else {
    data = read_json_file(path_of(source));
  }
  // A "values" object is unwrapped and the rest of the file is ignored. Otherwise the whole object
  // is taken as the map of form texts.
  if (data.is_object() && data.contains("values") && data["values"].is_object()) return data["values"];
  if (!data.is_object()) throw InputError("ValueError", "表单取值应为 JSON 对象");
  return data;
}

}  // namespace

int run_export(const char* argv0, std::span<char* const> args) {
  std::string values, out, lang = "bi";
  // Null stands for an option that was not given; split_list makes an array, which is empty for a
  // value such as ",".
  Json tables = nullptr, langs = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    // Every option takes a value, so a last argument without one is refused before its name is
    // checked. The value is taken as it stands, even if it starts with "--", and a repeated option
    // keeps its last value.
    if (i + 1 >= args.size()) {
      std::cerr << "选项 " << flag << " 缺少取值\n";
      return 2;
    }
    const std::string value = args[++i];
    if (flag == "--values") {
      values = value;
    } else if (flag == "--out") {
      out = value;
    } else if (flag == "--lang") {
      lang = value;
    } else if (flag == "--tables") {
      tables = split_list(value);
    } else if (flag == "--langs") {
      langs = split_list(value);
    } else {
      std::cerr << "未知选项：" << flag << '\n';
      return 2;
    }
  }
  if (values.empty() || out.empty()) {
    std::cerr << "用法：trevna export --values FILE|- [--lang CODE] [--tables NAME,...] [--langs CODE,...] "
                 "--out PATH\n";
    return 2;
  }
  try {
    Api api(asset_base_folder(argv0));
    // Has to come before export_to on the same Api: export_to is handed no form values, only the
    // path, language and lists.
    const Json computed = api.compute(form_values(values));
    // The Api can report a failure in its answer instead of throwing; a missing "ok" counts as
    // one.
    if (computed.value("ok", false) != true) {
      std::cerr << computed.value("error", "") << '\n';
      return 2;
    }
    const Json written = api.export_to(path_of(out), lang, tables, langs);
    if (written.value("ok", false) != true) {
      std::cerr << written.value("error", "") << '\n';
      return 2;
    }
    std::cout << dump(written) << '\n' << std::flush;
    return 0;
  } catch (const InputError& e) {
    std::cerr << e.describe() << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 2;
}

}  // namespace trevna::app
