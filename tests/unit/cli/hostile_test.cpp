// Hostile input at every door: each row is what an attacker or a careless user
// gives a door (a command of the program, an operation of the bridge) and the
// refusal it must get. A refused row writes nothing and loses nothing.
//
// Rows for another door's input go into its table; a new door gets a table.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "app/api.h"
#include "app/files.h"
#include "unit/app/app_testing.h"
#include "unit/cli/cli_testing.h"

namespace trevna::cli {
namespace {

using namespace app;
using namespace app::testing;
using namespace cli::testing;

// The names in a folder, to tell that a refused row wrote nothing there.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.insert(entry.path().filename().string());
  return names;
}

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// A valid project record of `bytes` bytes and more: a long project name.
std::string large_project(std::size_t bytes) {
  return R"({"app":"x","values":{"project_name":")" + std::string(bytes, 'a') + "\"}}";
}

TEST(HostileInput, CommandLineDoorsRefuseAndWriteNothing) {
  TempDir folder;
  const std::filesystem::path dir = folder.path();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  write_file(dir / "large.trevnamodel", large_project(300 << 10));
  write_file(dir / "deep.json", "{\"values\":" + nested(60000) + "}");
  write_file(dir / "stdin_large", std::string(700 << 10, ' ') + "{}");
  write_file(dir / "stdin_deep", nested(60000));
  write_file(dir / "stdin_huge_int", R"({"debt_tenor": 18446744073709551615})");
  const std::string out = (dir / "book.xlsx").string();
  const std::string fifo = (dir / "fifo").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::filesystem::path stdin_path;  // empty: nothing on stdin
    int status;
    std::string word;  // on stderr
  };
  const Case cases[] = {
      // JSON beyond the bounds: refused before anything is built, at any depth.
      {"options nested 15,000 deep",
       {"risk", "--options", "{\"a\":" + nested(15000) + "}"},
       {},
       2,
       "JSON 嵌套超过 32 层"},
      {"options that are not an object", {"risk", "--options", "[1]"}, {}, 2, "--options 应为 JSON 对象"},
      {"model overrides nested deep", {"model"}, dir / "stdin_deep", 2, "JSON 嵌套超过 32 层"},
      {"a deep project file",
       {"export", "--values", (dir / "deep.json").string(), "--out", out},
       {},
       2,
       "JSON 嵌套超过 32 层"},
      {"a deep target value",
       {"solve", "--target", "equity_irr=" + nested(5000), "--vary", "debt_rate"},
       {},
       2,
       "目标值不是有效数字"},
      // Files only when regular, never beyond the cap.
      {"values from /dev/zero", {"risk", "--values", "/dev/zero"}, {}, 2, "/dev/zero 不是普通文件"},
      {"values from a FIFO", {"export", "--values", fifo, "--out", out}, {}, 2, "fifo 不是普通文件"},
      {"solve values from a FIFO",
       {"solve", "--values", fifo, "--target", "equity_irr=0.12", "--vary", "benchmark_tariff"},
       {},
       2,
       "fifo 不是普通文件"},
      {"a project of 300 kB",
       {"export", "--values", (dir / "large.trevnamodel").string(), "--out", out},
       {},
       2,
       "文件过大（超过 256 KB）"},
      {"values on an endless stdin",
       {"export", "--values", "-", "--out", out},
       "/dev/zero",
       2,
       "标准输入过大（超过 256 KB）"},
      {"model overrides on an endless stdin", {"model"}, "/dev/zero", 2, "标准输入过大（超过 640 KB）"},
      {"model overrides of 700 kB", {"model"}, dir / "stdin_large", 2, "标准输入过大（超过 640 KB）"},
      // Integers checked before any cast; the refusal shows what was typed.
      {"runs beyond an int",
       {"risk", "--runs", "4294967306"},
       {},
       2,
       "选项 --runs 应为 1 到 1,000,000 之间的整数：4294967306"},
      {"runs of 1e308", {"risk", "--runs", "1e308"}, {}, 2, "：1e308"},
      {"options' runs beyond an int",
       {"risk", "--options", R"({"runs":4294967306})"},
       {},
       2,
       "模拟次数须为 1 到 1,000,000 之间的整数：4294967306"},
      {"options' negative seed", {"risk", "--options", R"({"seed":-1})"}, {}, 2, "随机种子须为非负整数：-1"},
      {"options' fractional threads",
       {"risk", "--options", R"({"threads":2.5})"},
       {},
       2,
       "线程数必须是 0 到 1024 之间的整数：2.5"},
      {"fractional runs", {"risk", "--runs", "2.5"}, {}, 2, "：2.5"},
      {"a negative seed",
       {"risk", "--seed", "-1"},
       {},
       2,
       "选项 --seed 应为 0 到 9,007,199,254,740,991 之间的整数：-1"},
      {"a tenor beyond an unsigned 64-bit", {"model"}, dir / "stdin_huge_int", 2, "18446744073709551615"},
      {"an own scenario's tenor beyond an int",
       {"call", "scenarios", "{}",
        R"([{"name":"长","changes":[{"key":"debt_tenor","op":"set","value":4294967306}]}])"},
       {},
       2,
       "自定义情景「长」中「借款期限」的取值超出范围：4294967306"},
      {"an own scenario's tenor of 1e308",
       {"call", "scenarios", "{}",
        R"([{"name":"长","changes":[{"key":"debt_tenor","op":"set","value":1e308}]}])"},
       {},
       2,
       "的取值超出范围：1e+308"},
      // Names from the page: no control character.
      {"a NUL in a picture's name",
       {"call", "save_picture", R"("a\u0000b")", "[137,80,78,71,13,10,26,10]"},
       {},
       2,
       "名称不能包含控制字符"},
      {"a line break in an opened file's name",
       {"call", "open_project_text", R"("a\nb.trevnamodel")", R"("{\"values\":{}}")"},
       {},
       2,
       "名称不能包含控制字符"},
  };
  const std::set<std::string> before = names_in(dir);
  for (const auto& c : cases) {
    const Outcome r = c.stdin_path.empty() ? run(c.args) : run_with_stdin(c.args, c.stdin_path);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.substr(0, 300);
    EXPECT_NE(r.err.find(c.word), std::string::npos) << c.what << ": " << r.err.substr(0, 300);
    EXPECT_EQ(names_in(dir), before) << c.what << " wrote into the folder";
  }
}

// A batch line beyond a request body's cap is its own error line; the lines
// after it are answered as usual.
TEST(HostileInput, BatchRefusesALineBeyondTheCapAndGoesOn) {
  const Outcome r = run({"batch"}, std::string(700 << 10, 'a') + "\n{\"id\":\"b\"}\n");
  EXPECT_EQ(r.status, 1);
  const auto newline = r.out.find('\n');
  ASSERT_NE(newline, std::string::npos) << r.out.substr(0, 300);
  const Json first = Json::parse(r.out.substr(0, newline));
  EXPECT_EQ(first["code"], "json.too_large");
  EXPECT_EQ(first["args"], (Json{{"kb", 640}}));
  const Json second = Json::parse(r.out.substr(newline + 1));
  EXPECT_EQ(second["id"], "b");
  EXPECT_EQ(second["ok"], true);
}

// The bridge's operations that write: a record that reading would refuse
// (beyond 256 kB, or beyond the JSON bounds) is refused before anything is
// written, and the record already there stays as it was.
TEST(HostileInput, BridgeWritesRefuseWhatReadsWouldRefuseAndKeepTheOldRecord) {
  TempDir assets;
  Api api(assets.path());
  const Json small = {{"project_name", "keep"}};
  ASSERT_EQ(api.save_profile("kept", small, true)["ok"], true);
  ASSERT_EQ(api.autosave(small)["ok"], true);
  const std::set<std::string> before = names_in(profile_dir());
  const std::string kept_profile = trevna::testing::read_file(profile_dir() / "kept.json");
  const std::string kept_session = trevna::testing::read_file(profile_dir() / "_last_session.json");

  const Json large = {{"project_name", std::string(300 << 10, 'a')}};
  Json deep = Json::array();
  for (int i = 0; i < 31; ++i) deep = Json::array({deep});
  const Json nested_values = {{"project_name", deep}};
  struct Case {
    const char* what;
    std::string op;
    Json args;
    std::string code;         // of the answer
    std::string reason_code;  // of the answer's reason
  };
  const Case cases[] = {
      {"a profile of 300 kB",
       "save_profile",
       {"kept", large, true},
       "file.save_unreadable",
       "json.too_large"},
      {"a new profile of 300 kB",
       "save_profile",
       {"new", large, true},
       "file.save_unreadable",
       "json.too_large"},
      {"a profile nested too deep",
       "save_profile",
       {"kept", nested_values, true},
       "file.save_unreadable",
       "json.beyond_limits"},
      {"an autosave of 300 kB", "autosave", {large}, "file.save_unreadable", "json.too_large"},
      {"a download of 300 kB", "project_download", {large}, "project.write_failed", "file.save_unreadable"},
      {"a picture named with a NUL",
       "save_picture",
       {std::string("a\0b", 3), {137, 80, 78, 71, 13, 10, 26, 10}},
       "profile.name_control",
       ""},
      {"an opened file named with a line break",
       "open_project_text",
       {"a\nb", R"({"values":{}})"},
       "profile.name_control",
       ""},
  };
  for (const auto& c : cases) {
    const Json answer = api.call(c.op, c.args);
    EXPECT_EQ(answer["ok"], false) << c.what;
    EXPECT_EQ(answer["code"], c.code) << c.what << ": " << answer.dump().substr(0, 300);
    if (!c.reason_code.empty()) {
      EXPECT_EQ(answer["args"]["reason"]["code"], c.reason_code)
          << c.what << ": " << answer.dump().substr(0, 300);
    }
  }
  EXPECT_EQ(names_in(profile_dir()), before);
  EXPECT_EQ(trevna::testing::read_file(profile_dir() / "kept.json"), kept_profile);
  EXPECT_EQ(trevna::testing::read_file(profile_dir() / "_last_session.json"), kept_session);
  EXPECT_EQ(api.load_profile("kept")["values"], small);
}

}  // namespace
}  // namespace trevna::cli
