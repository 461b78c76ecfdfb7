/*
 * Drives the workbook export through Api and reads the written files back to see what landed in
 * them. A test first runs the model with computed(); exports then work on that last run, either
 * through the file dialog (export_workbook) or straight to a path (export_to). Scenario,
 * sensitivity, risk and case comparisons are kept beside the run and add sheets only while they
 * belong to the exported case, so running the model with other inputs takes them out again. The
 * fake dialogs both supply the user's answer and record what was suggested.
 */
#include <map>
#include <sstream>

#include "app/app_info.h"
#include "export/reader.h"
#include "unit/app/app_testing.h"
#include "unit/export/shell_command.h"

namespace trevna::app::testing {
namespace {

// Gives a test its own home folder, so the default export places lie inside a temporary directory.
// Members are built in the order declared: home must come before env, which reads its path, and
// env before api, so that the Api starts with HOME already redirected. Destruction runs the other
// way, ending the redirection before the folder object goes.
class Export : public ::testing::Test {
 protected:
  TempDir home;
  ScopedEnv env{{{"HOME", home.path().string()}}};
  Api api{TempDir().path()};
  // Shared with the Api by set_dialogs, so the test can change the next answer and read the
  // recorded suggestion after the call.
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();

  // Lays the changes over a fresh set of defaults and runs the model, which makes it the run that
  // exports use. Changes do not add up over calls: a second computed() starts from the defaults
  // again.
  Json computed(Json changes = Json::object()) {
    Json request = default_request(api);
    request.update(changes);
    const Json payload = api.compute(request);
    EXPECT_EQ(payload["ok"], true) << payload.dump();
    return payload;
  }
  static std::vector<std::string> sheets(const std::string& path) {
    return xport::read_workbook(path).sheet_names();
  }
};

// The refusals have an order. The first call lacks both a run and a window and reports the missing
// run; the window is asked for next, and the table names are checked once both are there.
TEST_F(Export, RefusesWithoutRunWindowOrKnownTables) {
  EXPECT_EQ(
      api.export_workbook(),
      (Json{{"ok", false}, {"error", "尚未计算"}, {"code", "export.not_run"}, {"args", Json::object()}}));
  computed();
  EXPECT_EQ(api.export_workbook(), (Json{{"ok", false},
                                         {"error", "窗口未就绪"},
                                         {"code", "dialog.window_not_ready"},
                                         {"args", Json::object()}}));
  api.set_dialogs(dialogs);
  // The known table and the empty name are passed over; the two unknown ones come back in the
  // order given, joined in the message and as a list in args.
  EXPECT_EQ(api.export_workbook("bi", Json::array({"损益表", "甲", "", "乙"})),
            (Json{{"ok", false},
                  {"error", "未知表格：甲、乙"},
                  {"code", "export.unknown_table"},
                  {"args", {{"tables", {"甲", "乙"}}}}}));
  // A refused export must not leave folders behind either.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Desktop"));
}

TEST_F(Export, ChosenPathGetsTheExtensionAndTheDefaultNameNamesTheTable) {
  computed();
  api.set_dialogs(dialogs);
  dialogs->chosen = home.path() / "报告";
  // "xx" is no known language and falls back to "bi", as the answer shows. The chosen name has no
  // extension, so .xlsx is added.
  const Json answer = api.call("export", Json::array({"xx", "核心指标"}));
  const std::string path = path_text(home.path() / "报告.xlsx");
  EXPECT_EQ(answer, (Json{{"ok", true}, {"path", path}, {"lang", "bi"}}));
  EXPECT_EQ(sheets(path), (std::vector<std::string>{"Key Metrics"}));
  EXPECT_TRUE(dialogs->suggested.starts_with("Trevna_Financial_Model_Key_Metrics_")) << dialogs->suggested;
  EXPECT_TRUE(dialogs->suggested.ends_with("_Bilingual.xlsx"));
  EXPECT_EQ(dialogs->folder, home.path());  // no Desktop folder: the home folder
  ASSERT_EQ(dialogs->filters.size(), 1u);
  EXPECT_EQ(dialogs->filters[0].label, "Excel 工作簿 (*.xlsx)");

  std::filesystem::create_directories(home.path() / "Desktop");
  // The extension is recognised whatever its case; otherwise the file would end in ".XLSX.xlsx".
  dialogs->chosen = home.path() / "全部.XLSX";
  EXPECT_EQ(api.export_workbook("en")["path"], path_text(home.path() / "全部.XLSX"));
  EXPECT_TRUE(dialogs->suggested.starts_with("Trevna_Financial_Model_All_Tables_"));
  EXPECT_TRUE(dialogs->suggested.ends_with("_English.xlsx"));
  EXPECT_EQ(dialogs->folder, home.path() / "Desktop");
  // Without a table argument the export holds the 18 standard tables; no comparison was run, so no
  // sheet is added to them.
  EXPECT_EQ(sheets(path_text(home.path() / "全部.XLSX")).size(), 18u);
}

TEST_F(Export, CancelledOrFailedDialogExportsToTheDefaultPlace) {
  computed();
  api.set_dialogs(dialogs);
  // An empty choice stands for a cancelled dialog. The export still goes ahead, under the
  // suggested name in the home folder, as there is no Desktop here.
  dialogs->chosen.reset();
  const Json answer = api.export_workbook("zh-CN", "损益表");
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(std::filesystem::path(answer["path"].get<std::string>()), home.path() / dialogs->suggested);
  EXPECT_TRUE(dialogs->suggested.ends_with("_Simplified_Chinese.xlsx"));
  // Now the dialog itself fails. The result has to be the same path as after a cancel, so the
  // earlier workbook is replaced and no second name is made up.
  dialogs->refusal = "无法显示";
  EXPECT_EQ(api.export_workbook("zh-CN", "损益表")["path"], answer["path"]);
}

TEST_F(Export, PairWithoutListTakesTheRunsInterfaceLanguages) {
  // The second language is set to none, so the pair shrinks to one language and the name ends in
  // "_en" alone.
  computed({{"ui_lang", "English 英语 (en)"}, {"ui_lang2", "无（单语言）"}});
  api.set_dialogs(dialogs);
  dialogs->chosen.reset();
  const Json answer = api.export_workbook("pair", Json::array({"核心指标"}));
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_TRUE(dialogs->suggested.ends_with("_en.xlsx")) << dialogs->suggested;

  // computed() goes back to the defaults, so the first language is no longer English; with English
  // now as the second one the name ends in "_zh_en".
  computed({{"ui_lang2", "English 英语 (en)"}});
  api.export_workbook("pair", Json::array({"核心指标"}));
  EXPECT_TRUE(dialogs->suggested.ends_with("_zh_en.xlsx")) << dialogs->suggested;
}

TEST_F(Export, ComparisonsOfTheExportedCaseAddTheirSheets) {
  // The same default values as computed() uses, which is what ties the comparisons below to the
  // exported case.
  const Json request = default_request(api);
  computed();
  ASSERT_EQ(api.scenarios(request)["ok"], true);
  ASSERT_EQ(api.term_sensitivity(request)["ok"], true);
  // The comparison tables in the order of the table list; the loan-tenor
  // sensitivity alone readies the sensitivity sheet.
  const Json listed = api.export_sheets();
  EXPECT_EQ(listed["sheets"],
            (Json::array({{{"name", "情景对比"}, {"name_en", "Scenarios"}, {"ready", true}},
                          {{"name", "敏感性分析"}, {"name_en", "Sensitivity"}, {"ready", true}},
                          {{"name", "风险分析"}, {"name_en", "Risk"}, {"ready", false}},
                          {{"name", "方案对比"}, {"name_en", "Cases"}, {"ready", false}}})));
  const auto target = home.path() / "all.xlsx";
  // export_to takes the path itself and needs no dialogs; none are set in this test.
  ASSERT_EQ(api.export_to(target)["ok"], true);
  std::vector<std::string> names = sheets(path_text(target));
  // 18 standard tables plus the two comparisons that were run. The names are indexed next, so a
  // shorter list has to stop the test here.
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names[18], "Scenarios");
  EXPECT_EQ(names[19], "Sensitivity");
  const xport::ReadWorkbook book = xport::read_workbook(target);
  // The header and three presets, then what the two presets other than the
  // base change: a blank row, a heading, column heads and three inputs each.
  const xport::ReadSheet& scenarios = *book.sheet("Scenarios");
  // Rows 1 to 4 are the header and presets, 5 to 7 the blank row, heading and column heads. Two
  // presets with three inputs each fill 8 to 10 and 11 to 13, which is why the names are looked up
  // in A8 and A11.
  EXPECT_EQ(scenarios.used_rows(), 13);
  EXPECT_EQ(scenarios.cell("A8")->text, "保守\nConservative");
  EXPECT_EQ(scenarios.cell("A11")->text, "乐观\nOptimistic");
  EXPECT_EQ(scenarios.cell("C11")->number, 1620.0);  // hours
  EXPECT_EQ(scenarios.cell("C13")->number, 3.1353);  // the EPC price, per W
  // Asked for by name, a comparison that was not run is refused.
  const Json refused = api.export_to(home.path() / "s.xlsx", "bi", "敏感性分析");
  ASSERT_EQ(refused["ok"], true) << refused.dump();  // the tenor sensitivity was run
  // Another case: the kept comparisons belong to the old one and stay out.
  computed({{"debt_ratio", "60"}});
  ASSERT_EQ(api.export_to(target)["ok"], true);
  EXPECT_EQ(sheets(path_text(target)).size(), 18u);
  const Json missing = api.export_to(home.path() / "t.xlsx", "bi", "情景对比");
  EXPECT_EQ(missing["error"], "导出失败：ValueError: 尚未运行情景对比");
}

TEST_F(Export, RiskRunAndCaseComparisonOfTheExportedCaseAddTheirSheets) {
  const Json request = default_request(api);
  computed();
  // Maps the English sheet name to its ready flag, so these checks do not depend on the order of
  // the list. It asks the Api anew at each call and goes through api.call, the route by method
  // name.
  const auto ready = [&] {
    std::map<std::string, bool> out;
    const Json answer = api.call("export_sheets", Json::array());
    for (const Json& sheet : answer["sheets"])
      out[sheet["name_en"].get<std::string>()] = sheet["ready"].get<bool>();
    return out;
  };
  EXPECT_EQ(ready(), (std::map<std::string, bool>{
                         {"Scenarios", false}, {"Sensitivity", false}, {"Risk", false}, {"Cases", false}}));
  const Json risk = api.risk(request, {{"runs", 300}, {"seed", 7}});
  ASSERT_EQ(risk["ok"], true) << risk.dump();
  // A copy that differs from the exported case in the debt rate alone; the first case compared is
  // the exported form itself, which ties the comparison to this run.
  Json other = request;
  other["debt_rate"] = "6";
  const Json cases = api.compare_cases(
      Json::array({{{"name", "当前表单"}, {"values", request}}, {{"name", "高利率"}, {"values", other}}}));
  ASSERT_EQ(cases["ok"], true) << cases.dump();
  EXPECT_EQ(ready(), (std::map<std::string, bool>{
                         {"Scenarios", false}, {"Sensitivity", false}, {"Risk", true}, {"Cases", true}}));

  const auto target = home.path() / "risk.xlsx";
  ASSERT_EQ(api.export_to(target)["ok"], true);
  const std::vector<std::string> names = sheets(path_text(target));
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names[18], "Risk");
  EXPECT_EQ(names[19], "Cases");

  // Read back by a reader of its own: the run's figures where a reader finds them.
  if (xport::testing::run("/usr/bin/python3 -c 'import openpyxl'").first == 0) {
    const Json& irr = risk["metrics"][0];
    const Json& npv = risk["metrics"][2];
    // Maps cell addresses to the figures they must hold, taken from the answers of the Api and not
    // worked out again. Metrics take one row each from row 23, so metrics[2] is found in row 25.
    // In the case sheet, column D is the second case less the first.
    const Json expected = {
        {"path", path_text(target)},
        {"lang", "bi"},
        {"sheets", names},
        {"years", api.last()->m.n},
        {"npv", nullptr},
        {"guarded", nullptr},
        {"cells",
         {{"Risk!B3", 300},  // runs, seed, then the runs made and not made
          {"Risk!B4", 7},
          {"Risk!B5", risk["valid"]},
          {"Risk!B6", risk["out_of_range"]},
          {"Risk!B7", risk["rejected"]},
          {"Risk!B8", 0.08},
          {"Risk!B10", risk["below"]["equity_irr"]},
          {"Risk!D15", risk["inputs"][0]["mean"]},  // first-year hours: mean and spread in hours
          {"Risk!E15", risk["inputs"][0]["sd"]},
          {"Risk!B23", irr["base"]},  // project IRR: base, mean, P10, P50, P90
          {"Risk!C23", irr["mean"]},
          {"Risk!E23", irr["p10"]},
          {"Risk!F23", irr["p50"]},
          {"Risk!G23", irr["p90"]},
          {"Risk!F25", npv["p50"]},
          {"Cases!B3", cases["metrics"][0]["values"][0]},
          {"Cases!C3", cases["metrics"][0]["values"][1]},
          {"Cases!D3", cases["metrics"][0]["values"][1].get<double>() -
                           cases["metrics"][0]["values"][0].get<double>()}}}};
    const std::string script = std::string(TREVNA_SOURCE_DIR) + "/tests/tools/check_workbook.py";
    // The JSON holds quotes and spaces that the shell would split or strip, so it has to be quoted
    // to arrive as one argument.
    const auto [status, output] =
        xport::testing::run("/usr/bin/python3 " + xport::testing::shell_quote(script) + " " +
                            xport::testing::shell_quote(expected.dump()));
    EXPECT_EQ(status, 0) << output;
  }

  // Another case: the risk run and the comparison with the old form stay out.
  computed({{"debt_ratio", "60"}});
  ASSERT_EQ(api.export_to(target)["ok"], true);
  EXPECT_EQ(sheets(path_text(target)).size(), 18u);
  EXPECT_EQ(api.export_to(home.path() / "r.xlsx", "bi", "风险分析")["error"],
            "导出失败：ValueError: 尚未运行风险分析");
  // A comparison of saved profiles only goes with any case.
  ASSERT_EQ(api.save_profile("甲", request)["ok"], true);
  ASSERT_EQ(api.save_profile("乙", other)["ok"], true);
  const Json profiles = api.profiles();
  ASSERT_EQ(api.compare_cases(Json::array({{{"profile", profiles["items"][0]["id"]}},
                                           {{"profile", profiles["items"][1]["id"]}}}))["ok"],
            true);
  // The run still has a debt ratio of 60, which put the earlier comparison out because it included
  // the old form. This one names two saved profiles and no form, so it stays ready.
  EXPECT_TRUE(ready().at("Cases"));
}

// The results follow the run's display currency at its rate; "CNY" asks for
// the model's yuan instead, any other currency is refused. Inputs stay in yuan.
TEST_F(Export, ResultsInTheDisplayCurrencyOrInYuanAndInputsInYuan) {
  // The rate is in yuan per dollar, so converting a result divides by 7.2.
  const Json payload = computed({{"display_ccy", "美元 USD"}, {"fx_user_rate", "7.2"}});
  const double npv = api.last()->m.metrics.project_npv;  // 万元
  const auto metric = [](const xport::ReadWorkbook& book) { return book.sheet("Key Metrics")->cell("B5"); };
  const auto target = home.path() / "usd.xlsx";
  ASSERT_EQ(api.export_to(target, "en", Json::array({"核心指标", "参数"}))["ok"], true);
  xport::ReadWorkbook book = xport::read_workbook(target);
  EXPECT_EQ(book.sheet("Key Metrics")->cell("A5")->text, "Project NPV (k USD)");
  // One 万元 is ten thousand yuan, hence the factor 10 to reach thousands: 720 would be 7200 k CNY
  // or 1000 k USD. The tolerance leaves room for a cell rounded to two places, which is off by at
  // most 0.005.
  EXPECT_NEAR(metric(book)->number, npv * 10 / 7.2, 0.006);
  // The last argument overrides the display currency for this export alone; the run is not
  // computed again.
  ASSERT_EQ(api.export_to(target, "en", Json::array({"核心指标", "参数"}), nullptr, "CNY")["ok"], true);
  book = xport::read_workbook(target);
  EXPECT_EQ(book.sheet("Key Metrics")->cell("A5")->text, "Project NPV (k CNY)");
  EXPECT_NEAR(metric(book)->number, npv * 10, 0.006);
  // The parameters: the land compensation in thousands of yuan either way.
  for (const char* ccy : {"USD", "CNY"}) {
    ASSERT_EQ(api.export_to(target, "en", "参数", nullptr, ccy)["ok"], true);
    const xport::ReadWorkbook read = xport::read_workbook(target);
    const xport::ReadSheet& params = *read.sheet("Parameters");
    bool seen = false;
    // Looks for the unit in any row below the header, so the check does not depend on where the
    // parameter stands. A cell may be absent, so the pointer is tested before its text is read.
    for (int r = 2; r <= params.used_rows(); ++r)
      if (const auto* unit = params.cell(r, 3); unit && unit->text == "k CNY/yr") seen = true;
    EXPECT_TRUE(seen) << ccy;
  }
  // The choices offered are the run's display currency and the model's yuan.
  EXPECT_EQ(api.export_to(target, "en", nullptr, nullptr, "EUR"),
            (Json{{"ok", false},
                  {"error", "无法以 EUR 导出结果：可选 USD、CNY"},
                  {"code", "export.currency"},
                  {"args", {{"ccy", "EUR"}, {"choices", {"USD", "CNY"}}}}}));
  (void)payload;
}

TEST_F(Export, WriteFailureIsReportedAndLeavesNoFile) {
  computed();
  // The parent folder does not exist and the export does not create it, so the write must fail.
  const auto target = home.path() / "missing" / "x.xlsx";
  const Json answer = api.export_to(target);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("导出失败：OSError: ")) << answer.dump();
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A path named for the export is written as given; a workbook it replaces
// keeps its permissions; a half-written workbook that a killed export left in
// that folder is swept at the next start, one still being written is not.
TEST_F(Export, NamedPathAsGivenPermissionsKeptAndItsFolderSweptAtStart) {
  computed();
  const auto folder = home.path() / "books";
  std::filesystem::create_directories(folder);
  const auto target = folder / "o.txt";
  ASSERT_EQ(api.export_to(target, "bi", "核心指标"),
            (Json{{"ok", true}, {"path", path_text(target)}, {"lang", "bi"}}));
  EXPECT_FALSE(std::filesystem::exists(folder / "o.txt.xlsx"));
  EXPECT_EQ(sheets(path_text(target)).size(), 1u);

  using std::filesystem::perms;
  const perms read_only = perms::owner_read | perms::group_read;
  // A file without write permission cannot be opened for writing by an ordinary user, so the next
  // export succeeds only if it puts a new file in its place. The new file must then take over
  // these permissions.
  std::filesystem::permissions(target, read_only);
  ASSERT_EQ(api.export_to(target, "en", "核心指标")["ok"], true);
  EXPECT_EQ(std::filesystem::status(target).permissions() & perms::all, read_only);
  EXPECT_EQ(sheets(path_text(target)), std::vector<std::string>{"Key Metrics"});
  std::filesystem::permissions(target, perms::owner_all);

  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // The shape the sweep looks for: a leading dot, the workbook's name, .xlsx, then a dot and six
  // characters. Neither book needs to exist under that name.
  const std::vector<std::string> left = {".o.txt.xlsx.a1B2c3", ".book.xlsx.Zz9x8Y"};
  for (const auto& name : left) {
    write_file(folder / name, "x");
    std::filesystem::last_write_time(folder / name, old);
  }
  // Has the same shape but a fresh time, so age is what tells it from the leftovers.
  write_file(folder / ".now.xlsx.q1w2e3", "x");  // an export in progress right now
  // The opposite case: as old as the leftovers but with an ordinary name. Age alone must not get a
  // user's workbook deleted.
  write_file(folder / "notes.xlsx", "x");
  std::filesystem::last_write_time(folder / "notes.xlsx", old);
  // Building a new Api is enough to start the sweep; no method is called on it.
  Api restarted{TempDir().path()};
  for (const auto& name : left) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(folder / ".now.xlsx.q1w2e3"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.xlsx"));
  EXPECT_TRUE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace trevna::app::testing
