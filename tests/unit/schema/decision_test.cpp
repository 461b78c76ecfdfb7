#include "schema/decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "schema/format.h"

namespace trevna::schema {
namespace {

using engine::ModelResult;

std::string all_texts(const Json& table) {
  std::string out;
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      for (const auto& cell : row["cells"]) out += cell["t"].get<std::string>() + "\n";
  return out;
}

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
  return n;
}

const Json* find_row(const Json& table, const std::string& key) {
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      if (row.value("key", "") == key) return &row;
  return nullptr;
}

const Json* find_cell(const Json& table, const char* flag, const std::string& value) {
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      for (const auto& cell : row["cells"])
        if (cell.value(flag, "") == value) return &cell;
  return nullptr;
}

const ModelResult& pv_run() {
  static const ModelResult m = engine::compute({{"project_name", ""}, {"project_name_en", ""}});
  return m;
}

TEST(Decision, PvTemplateHoldsItsSectionsAndOneBalancingRow) {
  const Json t = build_decision(pv_run());
  EXPECT_EQ(t["type"], "decision");
  EXPECT_EQ(t["title"], "决策信息模版（光伏）");
  EXPECT_EQ(t["title_en"], "Decision Template (PV)");
  EXPECT_EQ(t["dc_mw"], 125.0);
  EXPECT_EQ(t["total_inv"], pv_run().p.total_investment);
  ASSERT_EQ(t["blocks"].size(), 4u);
  const std::string text = all_texts(t);
  for (const char* s : {"1 项目测算情况", "2 建设期利息和业主管理费", "3 前期开发阶段", "4 EPC 总包工程部分",
                        "光伏组件", "结余 balance"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_EQ(count(text, "其他 Others"), 1);
  EXPECT_EQ(text.find("风电机组"), std::string::npos);
  EXPECT_EQ(text.find("风力发电"), std::string::npos);
  EXPECT_EQ(t["blocks"][0][0]["cells"][0]["t"],
            "Vessik 项目 — 125 MW DC / 100 MW AC 光伏项目 投资构成情况\n"
            "Vessik Project — 125 MW DC / 100 MW AC PV Project Investment Composition");
  // PV: priced items a to p, storage q, balancing row r.
  EXPECT_EQ((*find_row(t, "4p"))["param"], "dt_pv_tax");
  EXPECT_EQ((*find_row(t, "4q"))["unit"], "Wh");
  EXPECT_EQ((*find_row(t, "4r"))["role"], "adj");
  EXPECT_EQ((*find_row(t, "4r"))["param"], "dt_pv_other");
  EXPECT_EQ(find_row(t, "4s"), nullptr);
}

TEST(Decision, RowsFillTheirGridAndSubtotalsComeInOrder) {
  const Json t = build_decision(pv_run());
  std::vector<std::string> subs;
  for (std::size_t b = 0; b < 4; ++b)
    for (const auto& row : t["blocks"][b]) {
      int span = 0;
      for (const auto& cell : row["cells"]) {
        span += cell.value("span", 1);
        if (cell.contains("sub")) {
          EXPECT_EQ(row["cls"], "subtotal");
          subs.push_back(cell["sub"]);
        }
      }
      EXPECT_EQ(span, (b == 0 || row["cls"] == "sect") ? 8 : 6) << row.dump();
    }
  EXPECT_EQ(subs, (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
}

TEST(Decision, BalancesCloseOnTheTotalInvestment) {
  const ModelResult& m = pv_run();
  const Json t = build_decision(m);
  const auto& p = m.p;
  const double s2 = p.idc + p.owner_mgmt_fee + p.working_capital;
  EXPECT_EQ((*find_cell(t, "sub", "s2"))["t"], fmt_num(s2, 1));
  EXPECT_EQ((*find_cell(t, "bal", "b1"))["t"], fmt_num(p.total_investment - s2, 1));
  EXPECT_EQ((*find_cell(t, "bal", "b2"))["t"], fmt_num(p.total_investment - s2 - p.predev, 1));
  EXPECT_EQ((*find_cell(t, "sub", "s4"))["t"], fmt_num(p.total_investment - s2 - p.predev, 1));
  EXPECT_EQ((*find_cell(t, "bal", "b3"))["t"], "0.0");
  // The amounts of section 4 add up to its subtotal.
  double epc = 0.0;
  for (const auto& row : t["blocks"][3])
    if (row["cls"] == "item") epc += row["cells"][3]["value"].get<double>();
  EXPECT_NEAR(epc, p.total_investment - s2 - p.predev, 1e-6);
}

TEST(Decision, ItemCellsCarryTheirInputsAndValues) {
  const Json t = build_decision(pv_run());
  const Json& fee = (*find_row(t, "2d"))["cells"];
  EXPECT_EQ(fee[2]["t"], "—");
  EXPECT_EQ(fee[3]["t"], "0.0");
  EXPECT_EQ(fee[4]["t"], "本模型未单列 Not modeled");
  for (const char* key : {"2e", "3b"}) {
    const Json& empty = (*find_row(t, key))["cells"];
    EXPECT_EQ(empty[2]["t"], "");
    EXPECT_EQ(empty[2]["value"], "");
    EXPECT_EQ(empty[3]["t"], "");
    EXPECT_EQ(empty[3]["value"], 0.0);
    EXPECT_EQ(empty[3]["amount"], true);
  }
  const Json& predev = *find_row(t, "3a");
  EXPECT_EQ(predev["param"], "predev_price_per_w");
  EXPECT_FALSE(predev["cells"][1].contains("input"));
  EXPECT_FALSE(predev["cells"][4].contains("input"));
  EXPECT_TRUE(predev["cells"][2]["input"].is_null());
  EXPECT_EQ(predev["cells"][2]["value"], "0.2");

  const Json& module = *find_row(t, "4a");
  EXPECT_EQ(module["cells"][1]["input"], "text");
  EXPECT_EQ(module["cells"][1]["value"], "光伏组件 PV Modules");
  EXPECT_EQ(module["cells"][2]["input"], "num");
  EXPECT_EQ(module["cells"][2]["t"], "0.8000");
  EXPECT_EQ(module["cells"][2]["value"], "0.8");
  EXPECT_EQ(module["cells"][3]["value"], 0.8 * 125 * 100);
  EXPECT_EQ((*find_row(t, "4q"))["cells"][1]["t"], "储能系统和工程 Energy Storage Systems & Engineering");
}

TEST(Decision, DisplayCurrencyScalesMoneyAndPricesAndLocksPrices) {
  const double fx = 0.14;
  const Json t = build_decision(pv_run(), fx, "万美元", fx, "美元");
  const Json& module = *find_row(t, "4a");
  EXPECT_EQ(module["cells"][2]["t"], fmt_num(0.8 * fx, 4));
  EXPECT_EQ(module["cells"][3]["t"], fmt_num(0.8 * 125 * 100 * fx, 1));
  EXPECT_EQ(module["cells"][3]["value"], 0.8 * 125 * 100);  // unscaled
  for (const auto& block : t["blocks"])
    for (const auto& row : block)
      if (row["cls"] == "item") {
        EXPECT_TRUE(row["cells"][2]["input"].is_null()) << row["key"];
      }
  EXPECT_EQ(t["blocks"][1][1]["cells"][2]["t"], "单价 Price (美元/W · 美元/Wh)");
  EXPECT_EQ(t["blocks"][1][1]["cells"][3]["t"], "金额（万美元）\nAmount (万美元)");
  EXPECT_EQ(t["blocks"][0][5]["cells"][0]["t"], "项目总投资（万美元）\nTotal Investment (万美元)");
  EXPECT_EQ(t["blocks"][0][3]["cells"][7]["t"], "土地补偿（万美元/年）\nLand Compensation (万美元/yr)");
  EXPECT_EQ(t["blocks"][0][1]["cells"][0]["t"],
            "单位：人民币 k · 单价按 元/W（储能 元/Wh）计\nUnit: k CNY · Prices in CNY/W (storage CNY/Wh)");
  EXPECT_TRUE(t["blocks"][0][8]["cells"][0]["t"].get<std::string>().ends_with(" 万美元"));

  const Json plain = build_decision(pv_run());
  EXPECT_EQ(plain["blocks"][1][1]["cells"][3]["t"], "金额 Amount（万元 / 10K CNY）");
  EXPECT_EQ(plain["blocks"][0][3]["cells"][7]["t"], "土地补偿\nLand Compensation\n（万元/年）");
  EXPECT_EQ(plain["blocks"][0][4]["cells"][3]["t"], "15% / 4h");
}

TEST(Decision, WindTemplateUsesTurbineItems) {
  const ModelResult m = engine::compute({{"gen_type", "wind"}, {"project_name", "  山口风场 "}});
  const Json t = build_decision(m);
  EXPECT_EQ(t["title"], "决策信息模版（风电）");
  EXPECT_EQ(t["title_en"], "Decision Template (Wind)");
  const std::string text = all_texts(t);
  EXPECT_NE(text.find("风电机组 Wind Turbines"), std::string::npos);
  EXPECT_EQ(text.find("光伏组件"), std::string::npos);
  EXPECT_EQ(count(text, "其他 Others"), 1);
  EXPECT_TRUE(t["blocks"][0][0]["cells"][0]["t"].get<std::string>().starts_with("山口风场 投资构成情况\n"));
  // Wind: items a to m, storage n, balancing row o.
  EXPECT_EQ((*find_row(t, "4m"))["param"], "dt_wind_tax");
  EXPECT_EQ((*find_row(t, "4n"))["unit"], "Wh");
  EXPECT_EQ((*find_row(t, "4o"))["param"], "dt_wind_other");
}

TEST(Decision, NoStorageShowsADashForItsPrice) {
  const ModelResult m = engine::compute({{"storage_ratio", 0.0}});
  const Json t = build_decision(m);
  EXPECT_EQ(t["storage_mwh"], 0.0);
  EXPECT_EQ((*find_row(t, "4q"))["cells"][2]["t"], "—");
  EXPECT_EQ((*find_cell(t, "bal", "b3"))["t"], "0.0");
}

TEST(Decision, UnknownGenerationTypeIsAnInputError) {
  ModelResult m = pv_run();
  m.p.gen_type = "hydro";
  EXPECT_THROW(build_decision(m), InputError);
}

}  // namespace
}  // namespace trevna::schema
