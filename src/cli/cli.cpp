#include "cli/cli.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/app_info.h"
#include "app/files.h"
#include "app/risk_op.h"
#include "base/bounded_read.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "cli/batch.h"
#include "cli/hand_over.h"
#include "cli/selftest.h"
#include "engine/model.h"
#include "schema/fields.h"
#include "schema/limits.h"
#include "schema/messages.h"

namespace trevna::cli {

// The doors are written in the bridge's own terms.
using namespace app;
namespace {

constexpr Command kCommands[] = {
    {"headline", "trevna headline", "打印默认模型的主要指标 / prints the default model's headline metrics",
     print_headline},
    {"model", "trevna model [--strict] < overrides.json",
     "标准输入读一个引擎参数 JSON 对象，输出完整的模型结果记录 / one JSON object of engine overrides on "
     "stdin "
     "-> the full model result record; unknown keys and keys the model computes warn on stderr (--strict: "
     "refused)",
     run_model},
    {"batch", "trevna batch [--threads N] [--full] < projects.jsonl",
     "每行一个项目（可带 \"id\"；\"values\" 为表单取值，\"overrides\" "
     "或整行为引擎参数），按输入顺序每行输出其主要"
     "指标或错误；--full 输出完整记录 / one project per line (optional \"id\"; \"values\" form values, "
     "\"overrides\" or the line itself engine overrides) -> one line each, in input order, with its headline "
     "metrics or its error; --full the whole record",
     run_batch_command},
    {"call", "trevna call OP [--strict] [JSON-ARG ...]",
     "在新的桥接对象上运行一个操作并输出其 JSON 结果 / runs one bridge operation and prints its JSON result",
     run_call},
    {"export",
     "trevna export --values FILE|- [--lang CODE] [--tables NAME,...] [--langs CODE,...] [--ccy CODE] "
     "[--comparisons] [--risk] --out PATH",
     "计算项目文件、方案或表单取值并写出工作簿（无对话框）；--comparisons 另运行情景对比与敏感性分析并写入，"
     "--risk 另以默认设置运行风险分析并写入；--ccy CNY 以人民币（模型货币）写出结果，默认为计价货币 / "
     "computes the form values of a project file, profile or JSON map and writes the workbook; --comparisons "
     "also runs the scenario comparison and the sensitivities and writes their sheets, --risk a risk "
     "analysis "
     "with the default settings; --ccy CNY writes the results in yuan (the model currency) instead of the "
     "display "
     "currency",
     run_export},
    {"solve", "trevna solve [--values FILE|-] --target METRIC=VALUE --vary KEY [--payload]",
     "目标求解：求使指标达到目标值的表单参数取值 / goal seek: the value of one form field that brings a "
     "metric "
     "to its target",
     run_solve},
    {"risk",
     "trevna risk [--values FILE|-] [--runs N] [--seed S] [--hurdle PCT] [--covenant X] [--options JSON]",
     "蒙特卡洛风险分析：各指标的均值、标准差与 P10/P50/P90/P99 / Monte Carlo risk analysis: mean, standard "
     "deviation and P10/P50/P90/P99 of each metric",
     run_risk_command},
    {"--selftest", "trevna --selftest",
     "检查整条链路（无窗口），输出 SELFTEST OK / checks the whole chain "
     "without a window and prints SELFTEST OK",
     run_selftest},
    {"--help", "trevna --help", "本说明 / this help", print_help},
    {"--version", "trevna --version", "版本 / the version", print_version},
};

// The doors the shell program serves (see hand_over.h).
struct ShellDoor {
  std::string_view usage;
  std::string_view summary;
};
constexpr ShellDoor kShellDoors[] = {
    {"trevna [FILE.trevnamodel]",
     "打开窗口（给出项目文件时打开该项目）；没有显示器时提示改用 --serve / opens the window (on the project "
     "file when one is given); without a display it points to --serve"},
    {"trevna --serve [--port N] [--open]",
     "仅在 127.0.0.1 上提供页面与接口，输出带令牌的地址；--open 打开浏览器 / serves the page and the bridge "
     "on "
     "127.0.0.1 only and prints the address with its token; --open starts the browser"},
    {"trevna --smoke [--screenshot FILE]",
     "打开窗口，页面显示首次计算结果后退出 0（30 秒未显示则非 0）/ opens the window and exits 0 once the "
     "page "
     "shows its first computed result (non-zero after 30 s)"},
};

constexpr std::string_view kExitCodes =
    "退出码 / exit codes:\n"
    "  0  成功 / success\n"
    "  1  自检未通过；没有显示器或冒烟运行失败；batch 中有行出错；solve 无解 / self-check failed; no display "
    "or "
    "failed smoke run; batch: one or more lines gave an error line; solve: no value meets the target\n"
    "  2  参数或输入有误，操作失败，或找不到窗口程序 / bad arguments or input, a failed operation, or the "
    "window "
    "program is missing\n";

// One door as the help lists it: its usage, and its summary below.
void write_door(std::ostream& out, std::string_view usage, std::string_view summary) {
  out << "  " << usage << "\n      " << summary << '\n';
}

// "trevna COMMAND --help": the command's own lines of the help.
int print_command_help(const Command& c) {
  std::cout << "用法 / usage:\n";
  write_door(std::cout, c.usage, c.summary);
  return 0;
}

bool asks_for_help(std::span<char* const> args) {
  return std::any_of(args.begin(), args.end(),
                     [](const char* arg) { return std::string_view(arg) == "--help"; });
}

void print_usage() {
  std::cerr << "用法 / usage:\n";
  for (const auto& door : kShellDoors) std::cerr << "  " << door.usage << '\n';
  for (const auto& c : kCommands) std::cerr << "  " << c.usage << '\n';
}

bool is_command(std::string_view name) {
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&](const Command& c) { return c.name == name; });
}

// Edit distance between two keys (insertions, deletions, substitutions).
std::size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known key closest to `key`: fewest edits, then a shared word ("loan_tenor"
// and "debt_tenor" share "tenor"), then list order.
template <typename Keys>
std::string_view nearest_key(std::string_view key, const Keys& keys) {
  auto shares_word = [&](std::string_view known) {
    std::size_t start = 0;
    while (start < key.size()) {
      const std::size_t end = std::min(key.find('_', start), key.size());
      const std::string_view word = key.substr(start, end - start);
      if (word.size() >= 3 && known.find(word) != std::string_view::npos) return true;
      start = end + 1;
    }
    return false;
  };
  std::string_view best;
  std::size_t best_score = std::numeric_limits<std::size_t>::max();
  for (std::string_view known : keys) {
    const std::size_t score = distance(key, known) * 2 + (shares_word(known) ? 0 : 1);
    if (score < best_score) {
      best_score = score;
      best = known;
    }
  }
  return best;
}

// One line per key of `values` that `known` does not accept, with the nearest
// known key; true when there was any.
template <typename Known, typename Keys>
bool report_unknown_keys(const Json& values, Known known, const Keys& keys, bool strict) {
  if (!values.is_object()) return false;
  bool any = false;
  for (const auto& [key, value] : values.items()) {
    if (known(key)) continue;
    any = true;
    std::cerr << (strict ? "错误" : "警告") << "：未知参数「" << key << "」";
    if (const std::string_view near = nearest_key(key, keys); !near.empty())
      std::cerr << "，是否想用「" << near << "」？";
    std::cerr << '\n';
  }
  return any;
}

// One line per key of `overrides` that the model computes itself (a derived
// or run key): its value would be overwritten, so it sets nothing. True when
// there was any.
bool report_computed_keys(const Json& overrides, bool strict) {
  if (!overrides.is_object()) return false;
  bool any = false;
  for (const auto& [key, value] : overrides.items()) {
    const engine::ParamField* field = engine::find_param(key);
    if (!field || field->role == engine::ParamRole::Input || field->role == engine::ParamRole::Engine)
      continue;
    any = true;
    std::cerr << (strict ? "错误" : "警告") << "：参数「" << key << "」由模型计算得出，输入的取值不起作用\n";
  }
  return any;
}

std::vector<std::string_view> engine_keys() {
  std::vector<std::string_view> keys;
  for (const auto& f : engine::param_fields()) keys.push_back(f.name);
  return keys;
}

// Removes "--strict" from the arguments; true when it was there.
bool take_strict(std::vector<std::string>& args);

// A short value of an option as JSON within the bounds of every outside
// input; discarded when it is not JSON or goes beyond them.
Json parse_or_discarded(std::string_view text) {
  try {
    return base::parse_json(text);
  } catch (const InputError&) {
    return Json(Json::value_t::discarded);
  }
}

bool take_strict(std::vector<std::string>& args) {
  const auto it = std::remove(args.begin(), args.end(), "--strict");
  const bool found = it != args.end();
  args.erase(it, args.end());
  return found;
}

// Standard input, all of it, when it holds at most `cap` bytes; throws
// InputError (code "input.too_large") otherwise, whatever the input is (a
// device, a pipe that never ends).
std::string read_stdin(std::size_t cap) {
  base::BoundedRead read = base::read_stream(std::cin, cap);
  if (read.outcome == base::BoundedRead::Outcome::too_large)
    throw schema::message_error("ValueError", schema::msg::kInputTooLarge, {{"kb", cap >> 10}});
  if (!read.ok())
    throw schema::message_error("OSError", schema::msg::kFileReadFailed,
                                {{"path", "-"}, {"reason", std::strerror(read.error)}});
  return std::move(read.text);
}

// Runs one command's work and turns a thrown failure into its message on
// stderr and exit status 2, the same for every command door.
template <class Work>
int exit_status_of(Work&& work) {
  try {
    return work();
  } catch (const InputError& e) {
    std::cerr << schema::form_words(e) << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 2;
}

// Prints an answer of the bridge: its JSON on stdout when it succeeded (0),
// its error on stderr otherwise (2).
int print_answer(const Json& answer) {
  if (answer.value("ok", false) != true) {
    std::cerr << answer.value("error", "") << '\n';
    return 2;
  }
  std::cout << base::dump_json(answer) << '\n' << std::flush;
  return 0;
}

}  // namespace

const std::span<const Command> COMMANDS{kCommands};

bool opens_shell(std::span<char* const> args) {
  if (args.empty()) return true;
  const std::string_view first = args.front();
  if (first == "--serve" || first == "--smoke") return true;
  if (first.empty() || first.front() == '-' || is_command(first)) return false;
  // A project file, as a file manager passes it.
  const std::filesystem::path file = path_of(first);
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) || file.extension() == ".trevnamodel";
}

int run_cli(int argc, char** argv) {
  const char* argv0 = argc > 0 ? argv[0] : "";
  const std::span<char* const> args(argv + std::min(argc, 1), argv + argc);
  for (const std::string_view arg : args)
    if (arg == "--selftest") return run_selftest(argv0, {});
  if (opens_shell(args)) return hand_over_to_shell(argv);
  const std::string_view name = args.front();
  for (const auto& c : kCommands) {
    if (c.name != name) continue;
    // "--help" among a command's arguments asks for that command's usage.
    if (c.run != print_help && asks_for_help(args.subspan(1))) return print_command_help(c);
    return c.run(argv0, args.subspan(1));
  }
  std::cerr << "未知命令：" << name << '\n';
  print_usage();
  return 2;
}

int print_help(const char* /*argv0*/, std::span<char* const> /*args*/) {
  std::cout << "Trevna " << APP_VERSION
            << " — 可再生能源项目财务模型 / financial model of a renewable power project\n\n用法 / usage:\n";
  for (const auto& door : kShellDoors) write_door(std::cout, door.usage, door.summary);
  for (const auto& c : kCommands) write_door(std::cout, c.usage, c.summary);
  std::cout << '\n' << kExitCodes;
  return 0;
}

int print_version(const char* argv0, std::span<char* const> /*args*/) {
  std::cout << "trevna " << APP_VERSION;
  if (const std::string stamp = build_stamp(asset_base_folder(argv0)); !stamp.empty())
    std::cout << " (" << stamp << ')';
  std::cout << '\n';
  return 0;
}

int run_batch_command(const char* argv0, std::span<char* const> args) {
  unsigned threads = 0;
  bool full = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (flag == "--full") {
      full = true;
    } else if (flag == "--threads" && i + 1 < args.size()) {
      const std::string_view text = args[++i];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
      if (error != std::errc() || end != text.data() + text.size() || threads == 0 || threads > 1024) {
        std::cerr << "线程数必须是 1 到 1024 之间的整数：" << text << '\n';
        return 2;
      }
    } else {
      std::cerr << "未知选项：" << flag << "\n用法：trevna batch [--threads N] [--full] < projects.jsonl\n";
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  const BatchRunner runner(asset_base_folder(argv0), full);
  const BatchTotals totals = run_batch(std::cin, std::cout, runner, threads);
  if (std::cin.bad()) {
    std::cerr << "读取标准输入失败\n";
    return 2;
  }
  return totals.failed > 0 ? 1 : 0;
}

int print_headline(const char* /*argv0*/, std::span<char* const> /*args*/) {
  const auto m = engine::compute(Json::object());
  std::printf("Trevna — %s\n", m.p.project_name.c_str());
  for (const auto& f : engine::metric_fields())
    std::printf("  %-20s %s\n", std::string(f.name).c_str(),
                engine::number_json(m.metrics.*(f.member)).dump().c_str());
  return 0;
}

int run_model(const char* /*argv0*/, std::span<char* const> args) {
  std::vector<std::string> options(args.begin(), args.end());
  const bool strict = take_strict(options);
  if (!options.empty()) {
    std::cerr << "未知选项：" << options.front() << "\n用法：trevna model [--strict] < overrides.json\n";
    return 2;
  }
  try {
    const std::string input = read_stdin(MAX_INPUT_BYTES);
    Json overrides = Json::object();
    if (input.find_first_not_of(" \t\r\n") != std::string::npos) {
      try {
        overrides = base::parse_json(input);
      } catch (const InputError& e) {
        std::cerr << "JSON 格式错误：" << e.what() << '\n';
        return 2;
      }
    }
    // Page-only keys (languages, display currency) ride along in a parameter set too.
    auto known = [](std::string_view key) { return engine::find_param(key) || schema::is_known_key(key); };
    const bool unknown = report_unknown_keys(overrides, known, engine_keys(), strict);
    const bool computed = report_computed_keys(overrides, strict);
    if (strict && (unknown || computed)) return 2;
    std::cout << base::dump_json(engine::record_to_json(engine::compute(overrides))) << '\n';
    return 0;
  } catch (const InputError& e) {
    std::cerr << schema::form_words(e) << '\n';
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
  std::vector<std::string> texts(args.begin() + 1, args.end());
  const bool strict = take_strict(texts);
  Json arguments = Json::array();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    try {
      arguments.push_back(base::parse_json(texts[i]));
    } catch (const InputError& e) {
      const std::string_view arg = texts[i];
      std::cerr << "第 " << i + 1 << " 个参数不是有效的 JSON："
                << (arg.size() <= 80 ? arg : std::string_view(e.what())) << '\n';
      return 2;
    }
  }
  // The operations that take form values: keys outside the form are dropped there without a word.
  if (op == "compute" || op == "scenarios" || op == "sensitivity" || op == "term_sensitivity") {
    auto known = [](std::string_view key) { return schema::is_known_key(key); };
    if (!arguments.empty() && report_unknown_keys(arguments[0], known, schema::KNOWN_KEYS, strict) && strict)
      return 2;
  }
  return exit_status_of([&] {
    Api api(asset_base_folder(argv0), RatesFetch::in_call);
    const std::string text = api.call_text(op, arguments);
    std::cout << text << '\n' << std::flush;
    // An answer {"ok": false, ...} (a refused input, a failure the operation
    // handled) is a failed call: its message on stderr too, exit status 2.
    const Json answer = Json::parse(text, nullptr, false);
    if (!answer.is_object() || answer.value("ok", true) != false) return 0;
    if (const std::string error = answer.value("error", ""); !error.empty()) std::cerr << error << '\n';
    return 2;
  });
}

int run_selftest(const char* argv0, std::span<char* const> /*args*/) {
  return selftest(asset_base_folder(argv0), std::cout, std::cerr);
}

namespace {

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

// A flag that stands alone and sets its switch.
struct Switch {
  std::string_view flag;
  bool* on;
};

// Reads a command's options: each of `switches` stands alone and sets its
// switch; every other flag takes the argument after it, handed to
// `take(flag, value)`, which answers false for a flag it does not know. A
// missing value or an unknown flag is reported on stderr and answers false.
bool read_options(std::span<char* const> args, std::initializer_list<Switch> switches,
                  const std::function<bool(std::string_view flag, const std::string& value)>& take) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    const auto sw = std::ranges::find(switches, flag, &Switch::flag);
    if (sw != switches.end()) {
      *sw->on = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      std::cerr << "选项 " << flag << " 缺少取值\n";
      return false;
    }
    if (!take(flag, args[++i])) {
      std::cerr << "未知选项：" << flag << '\n';
      return false;
    }
  }
  return true;
}

// The form values of a project file, a profile or a plain map of form texts.
Json form_values(const std::string& source) {
  Json data;
  if (source == "-") {
    // Held to the cap of the files it stands for.
    data = base::parse_json(read_stdin(MAX_JSON_FILE_BYTES));
  } else {
    data = read_json_file(path_of(source));
  }
  if (!data.is_object()) throw InputError("ValueError", "表单取值应为 JSON 对象");
  if (auto it = data.find("values"); it != data.end()) {
    // A project file or profile: its values, which must be form values.
    if (!it->is_object()) throw InputError("ValueError", "项目文件的 values 应为 JSON 对象");
    return *it;
  }
  return data;
}

}  // namespace

int run_export(const char* argv0, std::span<char* const> args) {
  std::string values, out, lang = "bi";
  Json tables = nullptr, langs = nullptr, ccy = nullptr;
  bool comparisons = false, risk = false;
  const bool read = read_options(args, {{"--comparisons", &comparisons}, {"--risk", &risk}},
                                 [&](std::string_view flag, const std::string& value) {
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
                                   } else if (flag == "--ccy") {
                                     ccy = value;
                                   } else {
                                     return false;
                                   }
                                   return true;
                                 });
  if (!read) return 2;
  if (values.empty() || out.empty()) {
    std::cerr << "用法：trevna export --values FILE|- [--lang CODE] [--tables NAME,...] [--langs CODE,...] "
                 "[--ccy CODE] [--comparisons] [--risk] --out PATH\n";
    return 2;
  }
  return exit_status_of([&] {
    Api api(asset_base_folder(argv0), RatesFetch::in_call);
    const Json form = form_values(values);
    const Json computed = api.compute(form);
    if (computed.value("ok", false) != true) {
      std::cerr << computed.value("error", "") << '\n';
      return 2;
    }
    std::vector<Json> answers;
    if (comparisons) answers = {api.scenarios(form), api.sensitivity(form), api.term_sensitivity(form)};
    if (risk) answers.push_back(api.risk(form));
    for (const Json& answer : answers)
      if (answer.value("ok", false) != true) {
        std::cerr << answer.value("error", "") << '\n';
        return 2;
      }
    return print_answer(api.export_to(path_of(out), lang, tables, langs, ccy));
  });
}

// Prints the solve answer (without the compute payload unless --payload is
// given); exit status 0 when solved, 1 when no value of the driver meets the
// target, 2 for a usage error (an unknown metric or driver, or form values
// the form refuses, among them).
int run_solve(const char* argv0, std::span<char* const> args) {
  constexpr std::string_view usage =
      "用法：trevna solve [--values FILE|-] --target METRIC=VALUE --vary KEY [--payload]\n";
  std::string values, target, driver;
  bool with_payload = false;
  const bool read = read_options(args, {{"--payload", &with_payload}},
                                 [&](std::string_view flag, const std::string& value) {
                                   if (flag == "--values") {
                                     values = value;
                                   } else if (flag == "--target") {
                                     target = value;
                                   } else if (flag == "--vary") {
                                     driver = value;
                                   } else {
                                     return false;
                                   }
                                   return true;
                                 });
  if (!read) return 2;
  const std::size_t equals = target.find('=');
  if (equals == std::string::npos || driver.empty()) {
    std::cerr << usage;
    return 2;
  }
  const std::string metric = target.substr(0, equals);
  const Json value = parse_or_discarded(target.substr(equals + 1));
  if (value.is_discarded() || !value.is_number()) {
    std::cerr << "目标值不是有效数字：" << target.substr(equals + 1) << '\n';
    return 2;
  }
  return exit_status_of([&] {
    Api api(asset_base_folder(argv0), RatesFetch::in_call);
    const Json form = values.empty() ? Json::object() : form_values(values);
    // Form values the form refuses are bad input, not a question without an
    // answer: every run of the search would be refused.
    const schema::FormCheck checked = schema::check_form(form);
    Json answer = checked.ok() ? api.solve(form, metric, value, driver) : input_failure(checked.problems);
    if (!with_payload) answer.erase("payload");
    std::cout << base::dump_json(answer) << '\n' << std::flush;
    if (answer.value("ok", false)) return 0;
    std::cerr << answer.value("error", "") << '\n';
    // Only a well-posed question without an answer exits 1; a metric, driver,
    // target value or form value the operation does not take is a usage error.
    const std::string code = answer.value("code", "");
    const bool no_solution = code == "solve.no_bracket" || code == "solve.no_value" || code == "solve.jump" ||
                             code == "solve.crossed";
    return no_solution ? 1 : 2;
  });
}

int run_risk_command(const char* argv0, std::span<char* const> args) {
  constexpr const char* kUsage =
      "用法：trevna risk [--values FILE|-] [--runs N] [--seed S] [--hurdle PCT] [--covenant X] "
      "[--options JSON]\n";
  std::string values;
  Json options = Json::object();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (i + 1 >= args.size()) {
      std::cerr << "选项 " << flag << " 缺少取值\n" << kUsage;
      return 2;
    }
    const std::string value = args[++i];
    if (flag == "--values") {
      values = value;
    } else if (flag == "--options") {
      Json given;
      try {
        given = base::parse_json(value);
      } catch (const InputError& e) {
        std::cerr << schema::form_words(e) << '\n';
        return 2;
      }
      if (!given.is_object()) {
        std::cerr << "--options 应为 JSON 对象：" << value << '\n';
        return 2;
      }
      for (auto& [key, v] : given.items()) options[key] = std::move(v);
    } else if (flag == "--runs" || flag == "--seed") {
      // Whole numbers, checked here against the text the user typed.
      const bool runs = flag == "--runs";
      const double low = runs ? 1.0 : 0.0;
      const double high = runs ? static_cast<double>(kRiskMaxRuns) : 9007199254740991.0;
      const Json number = parse_or_discarded(value);
      if (!number.is_number() || !(number.get<double>() >= low && number.get<double>() <= high) ||
          number.get<double>() != std::floor(number.get<double>())) {
        std::cerr << schema::message_text(schema::msg::kOptionNotInteger,
                                          {{"flag", flag},
                                           {"min", runs ? "1" : "0"},
                                           {"max", runs ? "1,000,000" : "9,007,199,254,740,991"},
                                           {"value", value}})
                  << '\n';
        return 2;
      }
      options[std::string(flag.substr(2))] = number;
    } else if (flag == "--hurdle" || flag == "--covenant") {
      Json number = parse_or_discarded(value);
      if (!number.is_number()) {
        std::cerr << "选项 " << flag << " 应为数字：" << value << '\n';
        return 2;
      }
      options[std::string(flag.substr(2))] = number;
    } else {
      std::cerr << "未知选项：" << flag << '\n' << kUsage;
      return 2;
    }
  }
  return exit_status_of([&] {
    Api api(asset_base_folder(argv0), RatesFetch::in_call);
    const Json raw = values.empty() ? Json::object() : form_values(values);
    return print_answer(api.risk(raw, options));
  });
}

}  // namespace trevna::cli
