// The trevna program's command line, run as a separate process.
#include "cli/cli.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/app_info.h"
#include "export/reader.h"
#include "schema/coerce.h"
#include "unit/app/app_testing.h"
#include "unit/app/limit_cases.h"
#include "unit/cli/cli_testing.h"

// trevna finds web/ in the source tree of its build.

namespace trevna::cli {
namespace {

using namespace app;
using namespace app::testing;
using namespace cli::testing;

TEST(CommandLine, CallPrintsTheResultAsJson) {
  // What follows the operation's name is read as JSON, so the scenario is passed with its own
  // double quotes; the bare word is refused as invalid JSON in
  // FailedCallsExitTwoWithTheMessageOnStderr.
  const Outcome r = run({"call", "preset", "\"乐观\""});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json answer = Json::parse(r.out);
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["values"]["scenario"], "乐观");
  EXPECT_NE(r.out.find("乐观"), std::string::npos);  // UTF-8, not escaped

  // An answer that is not ok is a failed call: the answer on stdout, its message on stderr, status 2.
  const Outcome handled = run({"call", "preset", "\"x\""});
  EXPECT_EQ(handled.status, 2);
  EXPECT_EQ(Json::parse(handled.out)["error"], "未知情景：x");
  EXPECT_EQ(handled.err, "未知情景：x\n");
}

// The exit status of each kind of outcome and a word of what it prints
// (README, "Command line"; "trevna --help"): 0 done, 1 a well-posed goal seek
// without an answer, 2 bad arguments or input.
TEST(CommandLine, EachOutcomeHasItsExitStatus) {
  TempDir folder;
  const std::string refused = (folder.path() / "refused.json").string();
  // The file is well-formed JSON, so the solve row that reads it fails on the range rule and not
  // on parsing.
  write_file(refused, R"({"cap_dc_mw":"-1"})");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string word;  // on stdout for status 0, on stderr otherwise
  };
  // 5e-324 is the smallest positive double, so a check for "greater than zero" would let it
  // through; 0.001 is the lower limit itself and must pass. The two rows together pin the border
  // as inclusive.
  const Case cases[] = {
      {{"call", "compute", R"({"cap_dc_mw":"5e-324"})"},
       2,
       "「直流装机（DC）」超出允许范围（0.001–100,000 MW）：5e-324"},
      {{"call", "compute", R"({"debt_ratio":"150"})"}, 2, "「债务占比」超出允许范围（0–100 %）：150"},
      {{"call", "sensitivity", R"({"tax_rate":"abc"})"}, 2, "不是有效数字：abc"},
      {{"call", "compute", R"({"cap_dc_mw":"0.001"})"}, 0, "\"ok\":true"},
      {{"solve", "--target", "equity_irr=0.12", "--vary", "gen_type"}, 2, "「gen_type」不能作为求解变量"},
      {{"solve", "--values", refused, "--target", "equity_irr=0.12", "--vary", "benchmark_tariff"},
       2,
       "「直流装机（DC）」超出允许范围"},
      {{"solve", "--target", "project_irr=0.9", "--vary", "debt_rate"}, 1, "没有任何「债务利率」取值"},
      {{"model", "--fast"}, 2, "未知选项：--fast"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back() << ": " << r.err;
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.word), std::string::npos) << c.args.back() << ": " << text.substr(0, 300);
  }
  // The refusal of a near-zero capacity is the range rule's, with its code and field.
  const Json tiny = Json::parse(run({"call", "compute", R"({"cap_dc_mw":"5e-324"})"}).out);
  EXPECT_EQ(tiny["code"], "out_of_range");
  EXPECT_EQ(tiny["key"], "cap_dc_mw");
}

// "trevna COMMAND --help" prints that command's lines of "trevna --help" and exits 0.
TEST(CommandLine, EachCommandsHelpIsItsLinesOfTheHelp) {
  const std::string help = run({"--help"}).out;
  // Goes through the program's own command table, so a new command is held to the same help layout
  // without a change here.
  for (const auto& command : COMMANDS) {
    // --selftest anywhere runs the self-check, and --help is the whole help.
    if (command.name == "--selftest" || command.name == "--help") continue;
    // The layout is part of the check: the usage is indented by two spaces and the summary stands
    // on the next line, indented by six.
    const std::string lines =
        "  " + std::string(command.usage) + "\n      " + std::string(command.summary) + "\n";
    ASSERT_NE(help.find(lines), std::string::npos) << command.name;
    const Outcome r = run({std::string(command.name), "--help"});
    EXPECT_EQ(r.status, 0) << command.name << ": " << r.err;
    EXPECT_EQ(r.out, "用法 / usage:\n" + lines) << command.name;
    EXPECT_EQ(r.err, "") << command.name;
  }
  // Wherever it stands among the command's arguments.
  EXPECT_EQ(run({"export", "--values", "x.json", "--help"}).status, 0);
}

// Driver sensitivity of a partial form runs each left-out field at its default:
// "{}" gives exactly the rows of the defaults written out.
TEST(CommandLine, SensitivityOfAnEmptyFormIsThatOfTheDefaults) {
  const Outcome defaults = run({"call", "defaults"});
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  const Outcome empty = run({"call", "sensitivity", "{}"});
  // The defaults are taken from the program and fed back to it, so the comparison keeps holding
  // when a default changes.
  const Outcome full = run({"call", "sensitivity", Json::parse(defaults.out)["values"].dump()});
  ASSERT_EQ(empty.status, 0) << empty.err;
  ASSERT_EQ(full.status, 0) << full.err;
  const Json rows = Json::parse(empty.out)["rows"];
  // The fixed count keeps the next comparison from passing on two answers that both lack rows.
  EXPECT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows, Json::parse(full.out)["rows"]);
}

TEST(CommandLine, NonFiniteNumbersPrintAsValidJson) {
  // Without debt there is no debt service: the DSCR is infinite, written
  // "inf" as `trevna model` writes it, not null (no value).
  const Outcome r = run({"call", "term_sensitivity", R"({"debt_ratio":"0"})"});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json answer = Json::parse(r.out);
  EXPECT_EQ(answer["rows"][0]["dscr"], "inf") << r.out.substr(0, 300);
  // Only the ratio that divides by the debt service becomes infinite; the other figure in the same
  // row must remain a plain number.
  EXPECT_TRUE(answer["rows"][0]["pirr"].is_number());
}

TEST(CommandLine, FailedCallsExitTwoWithTheMessageOnStderr) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // One row for each stage at which a call can stop: looking up the operation, counting its
  // arguments, parsing an argument. The loop labels failures with args[1], so each row needs at
  // least two arguments.
  const Case cases[] = {
      {{"call", "launch"}, "AttributeError: 未知操作：launch\n"},
      {{"call", "compute"}, "TypeError: compute(raw) 缺少参数 raw\n"},
      {{"call", "preset", "乐观"}, "第 1 个参数不是有效的 JSON：乐观\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    // Nothing goes to stdout because no operation ran; compare the unknown scenario in
    // CallPrintsTheResultAsJson, where the operation did answer and its answer is printed.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_EQ(run({"call"}).status, 2);
  EXPECT_EQ(run({"bogus"}).status, 2);
}

TEST(CommandLine, ExportWritesTheWorkbookOfAProjectFile) {
  TempDir folder;
  write_file(folder.path() / "p.trevnamodel", R"({"app":"x","values":{"cap_ac_mw":"80"}})");
  // Tables are picked by their Chinese names whatever --lang says; the language changes the
  // workbook, as the English sheet names further down show.
  const Outcome r = run({"export", "--values", (folder.path() / "p.trevnamodel").string(), "--lang", "en",
                         "--tables", "核心指标,损益表", "--out", (folder.path() / "book").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The named path as given: no ".xlsx" added.
  const auto book = folder.path() / "book";
  EXPECT_EQ(Json::parse(r.out), (Json{{"ok", true}, {"path", book.string()}, {"lang", "en"}}));
  EXPECT_TRUE(std::filesystem::exists(book));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "book.xlsx"));

  const Outcome bad = run({"export", "--values", (folder.path() / "p.trevnamodel").string(), "--tables", "甲",
                           "--out", (folder.path() / "b2").string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "未知表格：甲\n");
  // Leaves out --values, so this is a usage error.
  EXPECT_EQ(run({"export", "--out", "x"}).status, 2);

  // --comparisons runs them first, so their sheets follow.
  const Outcome compared =
      run({"export", "--values", (folder.path() / "p.trevnamodel").string(), "--tables",
           "核心指标,情景对比,敏感性分析", "--comparisons", "--out", (folder.path() / "c.xlsx").string()});
  EXPECT_EQ(compared.status, 0) << compared.err;
  EXPECT_EQ(xport::read_workbook(folder.path() / "c.xlsx").sheet_names(),
            (std::vector<std::string>{"Key Metrics", "Scenarios", "Sensitivity"}));

  // --ccy CNY: a project shown in dollars gives yuan figures under yuan labels.
  write_file(folder.path() / "usd.json", R"({"display_ccy":"美元 USD","fx_user_rate":"7.2"})");
  // Exports usd.json with the extra options appended and returns the label and number of row 5 in
  // the metrics sheet. Each call overwrites u.xlsx, so the workbook is read back before the next
  // one.
  const auto head = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"export",   "--values", (folder.path() / "usd.json").string(),
                                     "--lang",   "en",       "--tables",
                                     "核心指标", "--out",    (folder.path() / "u.xlsx").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome done = run(args);
    EXPECT_EQ(done.status, 0) << done.err;
    const xport::ReadWorkbook read = xport::read_workbook(folder.path() / "u.xlsx");
    const xport::ReadSheet& s = *read.sheet("Key Metrics");
    return std::pair{s.cell("A5")->text, s.cell("B5")->number};
  };
  const auto [usd_label, usd] = head({});
  const auto [cny_label, cny] = head({"--ccy", "CNY"});
  EXPECT_EQ(usd_label, "Project NPV (k USD)");
  EXPECT_EQ(cny_label, "Project NPV (k CNY)");
  // At the project's own rate of 7.2, an NPV of 1,000 k USD has to read about 7,200 k CNY. The
  // tolerance is absolute, in the thousands of yuan that the sheet shows.
  EXPECT_NEAR(cny, usd * 7.2, 0.05);

  // Amounts in millions, chosen for the project: every variant shows them so.
  write_file(folder.path() / "m.json", R"({"amount_scale":"以百万计"})");
  write_file(folder.path() / "w.json", R"({})");
  const auto npv = [&](const char* values, const char* lang) {
    const Outcome done = run({"export", "--values", (folder.path() / values).string(), "--lang", lang,
                              "--tables", "核心指标", "--out", (folder.path() / "m.xlsx").string()});
    EXPECT_EQ(done.status, 0) << done.err;
    const xport::ReadWorkbook read = xport::read_workbook(folder.path() / "m.xlsx");
    // Takes the sheet by position, because its name changes with the language; only one table is
    // exported, so the first sheet is the right one.
    const xport::ReadSheet& s = *read.sheet(read.sheet_names().front());
    return std::pair{s.cell("A5")->text, s.cell("B5")->number};
  };
  // The empty form gives the reference figure in the default unit, 万元. A million is 100 万, so
  // 5,000 there must read 50 in the exports below. The allowed 0.006 is just over half a unit of
  // the second decimal.
  const auto [wan_label, wan] = npv("w.json", "zh");
  for (const char* lang : {"zh", "en"}) {
    const auto [label, millions] = npv("m.json", lang);
    EXPECT_NE(label.find(std::string_view(lang) == "zh" ? "百万元" : "M CNY"), std::string::npos) << label;
    EXPECT_NEAR(millions, wan / 100.0, 0.006) << wan_label;
  }
}

TEST(CommandLine, ExportRefusesWhatIsNotAProjectAndNeverWritesBesideTheNamedTarget) {
  TempDir folder;
  const auto project = folder.path() / "p.trevnamodel";
  write_file(project, R"({"app":"x","values":"abc"})");
  const Outcome text_values =
      run({"export", "--values", project.string(), "--out", (folder.path() / "b").string()});
  EXPECT_EQ(text_values.status, 2);
  EXPECT_EQ(text_values.err, "ValueError: 项目文件的 values 应为 JSON 对象\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "b.xlsx"));

  // Rewrites the same file as a valid project, so that what follows depends on the target alone.
  write_file(project, R"({"app":"x","values":{"cap_ac_mw":"80"}})");
  // A folder gets the default name inside it, never a hidden ".xlsx".
  const auto out = folder.path() / "out";
  std::filesystem::create_directories(out);
  const Outcome into_folder = run({"export", "--values", project.string(), "--out", out.string() + "/"});
  ASSERT_EQ(into_folder.status, 0) << into_folder.err;
  // The default name is not spelled out here; the path in the printed answer tells which file was
  // written, and the checks below only bound its place and form.
  const std::string written = Json::parse(into_folder.out)["path"];
  EXPECT_EQ(std::filesystem::path(written).parent_path(), out);
  EXPECT_TRUE(written.ends_with(".xlsx") &&
              !std::filesystem::path(written).filename().string().starts_with("."));
  EXPECT_FALSE(std::filesystem::exists(out / ".xlsx"));

  // A device is refused, and nothing is created beside it.
  const Outcome device = run({"export", "--values", project.string(), "--out", "/dev/null"});
  EXPECT_EQ(device.status, 2);
  EXPECT_EQ(device.err, "导出失败：/dev/null 不是普通文件\n");
  EXPECT_FALSE(std::filesystem::exists("/dev/null.xlsx"));
}

TEST(CommandLine, DeeplyNestedOrHugeJsonIsRefusedWithoutACrash) {
  // The helper hands the whole command to the shell through popen as one argument. These 120,000
  // bytes stay below the 131,072 that Linux allows for a single argument; a much deeper text would
  // fail before the program starts.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  const Outcome call = run({"call", "compute", deep});
  EXPECT_EQ(call.status, 2);
  EXPECT_EQ(call.err, "第 1 个参数不是有效的 JSON：JSON 嵌套超过 32 层\n");

  TempDir folder;
  // Puts the same nesting in a file, which takes the other way in: here the message carries the
  // error's type in front instead of the number of the argument.
  write_file(folder.path() / "deep.json",
             "{\"values\":" + std::string(60000, '[') + std::string(60000, ']') + "}");
  const Outcome file = run({"export", "--values", (folder.path() / "deep.json").string(), "--out",
                            (folder.path() / "b").string()});
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err, "JSONDecodeError: JSON 嵌套超过 32 层\n");
}

TEST(CommandLine, SelftestSwitchAnywhereButNotWithAValue) {
  // The switch stands after a command that would otherwise read overrides from stdin, so the
  // self-check must win over the command before it.
  const Outcome r = run({"model", "--selftest"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("SELFTEST OK IRR=")) << r.out;
  EXPECT_EQ(run({"--selftest=1"}).status, 2);
}

TEST(CommandLine, ModelCommandStillReadsOverridesFromStdin) {
  // The helper redirects stdin from an empty file, so the program meets the end of input at once
  // instead of waiting for a terminal.
  const Outcome r = run({"model"});  // empty input: the defaults
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Json::parse(r.out).contains("metrics"));
}

TEST(CommandLine, VersionAndHelpNameEveryDoorAndTheExitCodes) {
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compares only the start, which leaves room for more text after the version number.
  EXPECT_TRUE(version.out.starts_with("trevna " + std::string(APP_VERSION))) << version.out;

  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const auto& command : COMMANDS)
    EXPECT_NE(help.out.find(command.usage), std::string::npos) << command.usage;
  // These lines are spelled out here, so a change to their wording in the help has to be made in
  // both places.
  for (const std::string_view door : {"trevna [FILE.trevnamodel]", "trevna --serve [--port N] [--open]",
                                      "trevna --smoke [--screenshot FILE]", "退出码 / exit codes"})
    EXPECT_NE(help.out.find(door), std::string::npos) << door;
}

TEST(CommandLine, WindowDoorsAreTheShellProgramsAndEverythingElseStaysHere) {
  TempDir folder;
  const auto project = folder.path() / "p.json";
  write_file(project, "{}");
  const std::string existing = project.string();
  struct Case {
    std::vector<std::string> args;
    bool shell;
  };
  // p.json goes to the shell because it exists, and missing.trevnamodel because of its extension
  // although it does not. missing.json has neither on its side and stays here, as do an unknown
  // switch and an empty argument.
  const Case cases[] = {
      {{}, true},          {{"--serve", "--port", "0"}, true}, {{"--smoke"}, true},
      {{existing}, true},  {{"missing.trevnamodel"}, true},    {{"model"}, false},
      {{"--help"}, false}, {{"missing.json"}, false},          {{"--serve-x"}, false},
      {{""}, false},
  };
  for (const auto& c : cases) {
    // Holds the arguments alone, without the program name and the closing null that main receives.
    // The pointers borrow from c.args, which outlives the call.
    std::vector<char*> argv;
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(opens_shell(argv), c.shell) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  // A project file that cannot be opened is reported before any window.
  const Outcome r = run({(folder.path() / "missing.trevnamodel").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("读取失败："), std::string::npos) << r.err;
  // The file holds {}, which is valid JSON and which export accepts as a form, but opening it as a
  // project is refused.
  const Outcome not_a_project = run({existing});
  EXPECT_EQ(not_a_project.status, 2);
  EXPECT_NE(not_a_project.err.find("不是本模型的项目文件"), std::string::npos) << not_a_project.err;
}

TEST(CommandLine, BatchAnswersEveryLineInOrderAndGoesOnAfterABadOne) {
  // Seven input lines, the third of them blank. The pieces are adjacent literals because a raw
  // string does not turn \n into a line break.
  const std::string input = R"({"id":"a","debt_ratio":0.6})"
                            "\n"
                            "not json\n"
                            "\n"
                            R"({"id":7,"overrides":{"construct_period":2}})"
                            "\n"
                            R"({"id":"v","values":{"cap_ac_mw":"80"}})"
                            "\n"
                            R"({"id":"both","values":{},"overrides":{}})"
                            "\n"
                            R"({"debt_ratio":"x"})"
                            "\n";
  const Outcome r = run({"batch", "--threads", "2"}, input);
  EXPECT_EQ(r.status, 1) << r.err;  // some lines failed
  std::vector<Json> lines;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
  ASSERT_EQ(lines.size(), 6u) << r.out;
  const Json ids = {"a", nullptr, 7, "v", "both", nullptr};
  const std::vector<int> numbers = {1, 2, 4, 5, 6, 7};
  const std::vector<bool> ok = {true, false, true, true, false, false};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["id"], ids[i]) << i;
    EXPECT_EQ(lines[i]["line"], numbers[i]) << i;
    EXPECT_EQ(lines[i]["ok"], ok[i]) << lines[i].dump();
    EXPECT_EQ(lines[i].contains("metrics"), ok[i]) << i;
  }
  EXPECT_EQ(lines[1]["error"], "JSONDecodeError: 不是有效的 JSON");
  EXPECT_EQ(lines[4]["error"], "ValueError: “values”与“overrides”只能给出一个");
  // A bare key on a line is an engine override, which must already be a number; only the start of
  // the message is compared.
  EXPECT_TRUE(lines[5]["error"].get<std::string>().starts_with("TypeError")) << lines[5].dump();

  // The same metrics as the model command for the same overrides.
  const Outcome model = run({"model"}, R"({"debt_ratio":0.6})");
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_EQ(lines[0]["metrics"], Json::parse(model.out)["metrics"]);

  const Outcome full = run({"batch", "--full"}, R"({"id":1})");
  EXPECT_EQ(full.status, 0) << full.err;
  // The id is not a model parameter, so a line with nothing else must give the record of a run on
  // the defaults.
  EXPECT_EQ(Json::parse(full.out)["record"], Json::parse(run({"model"}).out));
  EXPECT_EQ(run({"batch", "--threads", "0"}).status, 2);
  EXPECT_EQ(run({"batch", "--fast"}).status, 2);
}

// The range rules hold for engine overrides as for the form: each limit just
// inside gives a model record, just outside the form's message on stderr.
TEST(CommandLine, ModelRefusesValuesOutsideTheRangeRules) {
  for (const auto& c : kLimitCases) {
    for (const bool inside : {true, false}) {
      // The cases are written as form text while model reads engine values, so both parts are
      // converted first; a form's debt ratio of 60, for example, is 0.6 to the engine.
      Json overrides = schema::coerce_params(Json::parse(c.context));
      // The tested key is merged last, so that it wins if the context sets the same key.
      overrides.update(schema::coerce_params(Json{{c.key, inside ? c.inside : c.outside}}));
      const Outcome r = run({"model"}, overrides.dump());
      if (inside) {
        EXPECT_EQ(r.status, 0) << c.key << " " << c.inside << ": " << r.err;
      } else {
        EXPECT_EQ(r.status, 2) << c.key << " " << c.outside;
        EXPECT_NE(r.err.find("超出允许范围"), std::string::npos) << c.key << ": " << r.err;
      }
    }
  }
  const Outcome tenor = run({"model"}, R"({"debt_tenor":40})");
  EXPECT_EQ(tenor.err, "ValueError: 「借款期限」超出允许范围（1–25 年）：40\n");
}

// Integer inputs at the edge of int: a clear refusal, never a crash.
TEST(CommandLine, ModelRefusesOverflowingIntegersAndNonFiniteResults) {
  for (const char* key : {"debt_tenor", "construct_period", "oper_period", "dep_life", "subsidy_years",
                          "warranty_years", "other_asset_life", "vat_exempt_years", "start_year"}) {
    // These are the largest and smallest 32-bit int: one more or one less no longer fits, so the
    // refusal has to come before any arithmetic on the value.
    for (const char* value : {"2147483647", "-2147483648"}) {
      // The raw pieces supply the quotes and the colon, which makes for example
      // {"debt_tenor":2147483647}.
      const Outcome r = run({"model"}, std::string(R"({")") + key + R"(":)" + value + "}");
      EXPECT_EQ(r.status, 2) << key << "=" << value << ": " << r.err;
      EXPECT_NE(r.err.find("超出允许范围"), std::string::npos) << key << ": " << r.err;
    }
  }
  // 1e308 is still a finite double, so it parses, but doubling it already gives infinity; the
  // range rule must stop it before the model multiplies.
  const Outcome huge = run({"model"}, R"({"cap_dc_mw":1e308})");
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.err.find("「直流装机（DC）」超出允许范围"), std::string::npos) << huge.err;
}

TEST(CommandLine, UnknownKeysWarnWithTheNearestKnownKeyAndStrictRefuses) {
  const Outcome warned = run({"model"}, R"({"loan_tenor":12,"debt_ratio":0.6})");
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.err, "警告：未知参数「loan_tenor」，是否想用「debt_tenor」？\n");
  // The suggestion is only printed: the 12 is not carried over to debt_tenor, which keeps its
  // default of 10.
  EXPECT_EQ(Json::parse(warned.out)["p"]["debt_tenor"], 10);

  // Strict mode gives the same sentence with 错误 in place of 警告, and no record at all.
  const Outcome strict = run({"model", "--strict"}, R"({"loan_tenor":12})");
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.err, "错误：未知参数「loan_tenor」，是否想用「debt_tenor」？\n");

  // The j delimiter is needed because the text contains a closing parenthesis followed by a quote,
  // which would end a plain raw string early.
  const Outcome call = run({"call", "compute", R"j({"cap_dc":"100","ui_lang":"中文 (zh)"})j"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.err, "警告：未知参数「cap_dc」，是否想用「cap_dc_mw」？\n");
  EXPECT_EQ(Json::parse(call.out)["ok"], true);
  EXPECT_EQ(run({"call", "compute", "--strict", R"({"cap_dc":"100"})"}).status, 2);
  // A key the model computes itself (storage_hours = cycling days × duration)
  // sets nothing: it is named, and refused when strict; the run keeps its own value.
  const Outcome derived = run({"model"}, R"({"storage_hours":4})");
  EXPECT_EQ(derived.status, 0);
  EXPECT_EQ(derived.err, "警告：参数「storage_hours」由模型计算得出，输入的取值不起作用\n");
  const Json p = Json::parse(derived.out)["p"];
  // Checks against the product of the two fields in the same record, so the 4 that was sent cannot
  // have reached the result.
  EXPECT_EQ(p["storage_hours"].get<double>(),
            p["storage_days"].get<double>() * p["storage_duration"].get<double>());
  EXPECT_EQ(run({"model", "--strict"}, R"({"storage_invest":1})").status, 2);  // written by the run
  // Known keys alone stay silent, strict or not.
  const Outcome clean = run({"model", "--strict"}, R"j({"debt_tenor":12,"ui_lang":"中文 (zh)"})j");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
}

TEST(CommandLine, SolveFindsTheDriverValueOrExitsOneWithTheReason) {
  const Outcome r = run({"solve", "--target", "equity_irr=0.12", "--vary", "benchmark_tariff"});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json answer = Json::parse(r.out);
  EXPECT_EQ(answer["ok"], true);
  // This is the metric the found tariff really yields, not the target repeated, hence a tolerance
  // instead of equality.
  EXPECT_NEAR(answer["achieved"].get<double>(), 0.12, 1e-10);
  EXPECT_FALSE(answer.contains("payload"));  // only with --payload

  const Outcome out_of_reach = run({"solve", "--target", "project_irr=0.9", "--vary", "debt_rate"});
  // The question is well formed but has no answer, which is status 1; the malformed ones at the
  // end of this test get 2.
  EXPECT_EQ(out_of_reach.status, 1);
  EXPECT_TRUE(out_of_reach.err.starts_with("在 0% 至 100% 之间，没有任何「债务利率」取值"))
      << out_of_reach.err;
  // The answer is still printed on stdout, so a script can read the code instead of matching the
  // sentence.
  EXPECT_EQ(Json::parse(out_of_reach.out)["code"], "solve.no_bracket");

  // The target lacks its "=" and value.
  EXPECT_EQ(run({"solve", "--target", "equity_irr", "--vary", "benchmark_tariff"}).status, 2);
  // An unknown metric or driver is a usage error, like a malformed target.
  EXPECT_EQ(run({"solve", "--target", "payback=5", "--vary", "benchmark_tariff"}).status, 2);
  EXPECT_EQ(run({"solve", "--target", "equity_irr=0.12", "--vary", "gen_type"}).status, 2);
  EXPECT_EQ(run({"solve", "--target", "equity_irr=x", "--vary", "benchmark_tariff"}).status, 2);
}

}  // namespace
}  // namespace trevna::cli
