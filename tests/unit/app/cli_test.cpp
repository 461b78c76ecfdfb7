// The trevna program's command line, run as a separate process.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "unit/app/app_testing.h"

// trevna finds web/ in the source tree of its build.

namespace trevna::app::testing {
namespace {

// status is the exit code, or -1 when the shell did not exit normally.
struct Outcome {
  int status;
  std::string out, err;
};

// A single quote cannot be escaped inside single quotes, so it closes the text, adds an escaped
// quote and opens the text again: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the program through the shell and waits for it to end. popen gives only stdout, so stderr
// goes to a file in a folder that lives until the return. Stdin is /dev/null, so a command that
// reads it sees an empty input at once instead of waiting for a terminal.
Outcome run(const std::vector<std::string>& args) {
  TempDir folder;
  const auto err_file = folder.path() / "stderr";
  std::string command = shell_quoted(TREVNA_PROGRAM);
  for (const auto& a : args) command += " " + shell_quoted(a);
  command += " </dev/null 2>" + shell_quoted(err_file.string());
  Outcome r{};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  char buffer[4096];
  // Stdout is read to its end before pclose, since a child still writing would otherwise meet a
  // closed pipe.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, when the program has finished writing.
  std::ifstream in(err_file);
  std::stringstream text;
  text << in.rdbuf();
  r.err = text.str();
  return r;
}

TEST(CommandLine, CallPrintsTheResultAsJson) {
  // The argument is JSON, so the text carries its own double quotes inside the shell's single
  // ones.
  const Outcome r = run({"call", "preset", "\"乐观\""});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json answer = Json::parse(r.out);
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["values"]["scenario"], "乐观");
  EXPECT_NE(r.out.find("乐观"), std::string::npos);  // UTF-8, not escaped

  // An operation's own failure is still an answer: it goes to stdout with exit code 0.
  const Outcome handled = run({"call", "preset", "\"x\""});
  EXPECT_EQ(handled.status, 0);
  EXPECT_EQ(Json::parse(handled.out)["error"], "未知情景：x");
}

TEST(CommandLine, NonFiniteNumbersPrintAsNull) {
  // Without debt there is no debt service and so no DSCR.
  const Outcome r = run({"call", "term_sensitivity", R"({"debt_ratio":"0"})"});
  EXPECT_EQ(r.status, 0) << r.err;
  const Json answer = Json::parse(r.out);
  EXPECT_TRUE(answer["rows"][0]["dscr"].is_null()) << r.out.substr(0, 300);
  EXPECT_TRUE(answer["rows"][0]["pirr"].is_number());
}

TEST(CommandLine, FailedCallsExitTwoWithTheMessageOnStderr) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The third case passes the text of the first test without its JSON quotes, so it does not
  // parse.
  const Case cases[] = {
      {{"call", "launch"}, "AttributeError: 未知操作：launch\n"},
      {{"call", "compute"}, "TypeError: compute(raw) 缺少参数 raw\n"},
      {{"call", "preset", "乐观"}, "第 1 个参数不是有效的 JSON：乐观\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_EQ(run({"call"}).status, 2);
  EXPECT_EQ(run({"bogus"}).status, 2);
}

TEST(CommandLine, ExportWritesTheWorkbookOfAProjectFile) {
  TempDir folder;
  write_text(folder.path() / "p.trevnamodel", R"({"app":"x","values":{"cap_ac_mw":"80"}})");
  // The --out name has no extension; the answer and the disk must both show .xlsx added.
  const Outcome r = run({"export", "--values", (folder.path() / "p.trevnamodel").string(), "--lang", "en",
                         "--tables", "核心指标,损益表", "--out", (folder.path() / "book").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto book = folder.path() / "book.xlsx";
  EXPECT_EQ(Json::parse(r.out), (Json{{"ok", true}, {"path", book.string()}, {"lang", "en"}}));
  EXPECT_TRUE(std::filesystem::exists(book));

  const Outcome bad = run({"export", "--values", (folder.path() / "p.trevnamodel").string(), "--tables", "甲",
                           "--out", (folder.path() / "b2").string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "未知表格：甲\n");
  // Without --values there is no project to export, which is refused like other bad arguments.
  EXPECT_EQ(run({"export", "--out", "x"}).status, 2);
}

TEST(CommandLine, SelftestSwitchAnywhereButNotWithAValue) {
  const Outcome r = run({"model", "--selftest"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("SELFTEST OK IRR=")) << r.out;
  // Only the bare switch is taken; with a value it is refused with the same exit code as an
  // unknown command.
  EXPECT_EQ(run({"--selftest=1"}).status, 2);
}

TEST(CommandLine, ModelCommandStillReadsOverridesFromStdin) {
  const Outcome r = run({"model"});  // empty input: the defaults
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Json::parse(r.out).contains("metrics"));
}

}  // namespace
}  // namespace trevna::app::testing
