// A model run to export in tests: the engine's defaults (PV or wind), the
// full parameter set of the run, and a cost-of-capital pack made by hand in
// the structured-table form, with the texts its builder writes.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "export/workbook.h"
#include "schema/dictionary.h"
#include "schema/fields.h"
#include "schema/structured.h"

namespace trevna::xport::testing {

// Asks the engine for every known key and keeps those that have a value. A key that reads as null
// is left out, so the parameter sheet gets no row for it, and defaults appear beside any
// overrides.
inline Json full_params(const engine::ModelResult& m) {
  Json params = Json::object();
  for (auto key : schema::KNOWN_KEYS) {
    Json v = engine::get_param(m.p, key);
    if (!v.is_null()) params[std::string(key)] = v;
  }
  return params;
}

// Builds one matrix row: the label passes through schema::bi, the values stay the strings given.
// The number of values must be one less than the number of column titles, since the label fills
// column 0. The "cls" key is written just for a non-empty class, as with the "total" rows.
inline Json matrix_row(std::string_view label, std::initializer_list<std::string> values,
                       std::string_view cls = {}) {
  Json cells = Json::array({schema::bi(label)});
  for (const auto& v : values) cells.push_back(v);
  Json row = {{"cells", cells}};
  if (!cls.empty()) row["cls"] = cls;
  return row;
}

// The pack is a combo of three sections in a fixed order: 0 the calculation steps, 1 the currency
// comparison, 2 the sensitivity grid. Tests change cells and footers by these indexes, so a new
// section belongs at the end.
inline Json sample_wacc_pack() {
  const std::string source =
      "取数：Velmaris ctryprem / BetasGlobal · 本地快照 · 数据日期 2026-10-09 · 抓取 2026-10-10 08:30";
  // Figures are texts with their unit in a separate cell, and they agree with each other, so
  // change them together. Rd is 1.679 + 5.75 + 2.75 = 10.179, after tax 10.179 × 0.9 = 9.1611, and
  // WACC is 0.3 × 17.4727 + 0.7 × 9.1611 = 11.6546.
  Json steps_rows = Json::array({
      schema::def_row("权益占比 E/V", "30.00", "%", "1 − 债务占比"),
      schema::def_row("债务占比 D/V", "70.00", "%", "债务占比"),
      schema::def_row("所得税率 Tc", "10.00", "%"),
      schema::def_row("项目所在国", "吉尔吉斯斯坦 Kyrgyzstan（B3）", "—",
                      "国别类别 前沿（信用利差加成 +2.00%）"),
      schema::def_row("所属行业", "Green & Renewable Energy", "—", "行业无杠杆贝塔取数口径"),
      schema::def_row("无杠杆 βu", "0.5500", "—", "行业无杠杆贝塔"),
      schema::def_row("杠杆 βL", "1.7050", "—", "βu × [1 + (1−Tc) × D/E]"),
      schema::def_row("WACC 采用币种", "人民币 RMB", "—", "所选币种的 WACC 即模型折现率"),
      schema::def_row("无风险利率 Rf", "1.6790", "%", "人民币 10 年期国债"),
      schema::def_row("股权风险溢价 ERP", "4.3300", "%", "成熟市场 ERP"),
      schema::def_row("国别风险溢价 CRP", "8.4100", "%", "Kyrgyzstan（B3）"),
      schema::def_row("国别违约利差", "5.7500", "%", "Velmaris ctryprem"),
      schema::def_row("信用利差", "2.7500", "%", "DSCR 档 + 国别类别（前沿 +2.00%）"),
      schema::def_row("权益成本 Re", "17.4727", "%", "Rf + βL × ERP + CRP"),
      schema::def_row("债务成本 Rd", "10.1790", "%",
                      "合成评级法：Rf 1.679% ＋ 国别违约利差 5.75% ＋ 信用利差 2.75%"),
      schema::def_row("税后债务成本", "9.1611", "%", "Rd × (1 − Tc)"),
      schema::def_row("WACC", "11.6546", "%", "E/V × Re + D/V × Rd × (1 − Tc)", "total"),
  });
  // Titles and column names come in a Chinese and an English list of the same length; entry i of
  // one belongs to entry i of the other.
  Json steps = {
      {"type", "def"},
      {"title", "WACC 计算过程"},
      {"title_en", "WACC Calculation Steps"},
      {"cols", Json::array({"项目", "数值", "单位", "说明"})},
      {"cols_en", Json::array({"Item", "Value", "Unit", "Note"})},
      {"rows", steps_rows},
      {"footer",
       "WACC ＝ (E/V)·Re ＋ (D/V)(1−Tc)·Rd ＝ 30% × 17.4727% ＋ 70% × 10.1790% × (1 − 10%) ＝ "
       "11.6546%\u3000｜\u3000" +
           source},
  };
  // Here percentages carry their sign inside the cell, unlike the steps above. "base" counts
  // columns from 0 with the label column included, so 1 points at the RMB suite that the model
  // uses.
  Json compare = {
      {"type", "matrix"},
      {"title", "WACC 三币种对比"},
      {"title_en", "WACC Currency Comparison"},
      {"cols",
       Json::array({"口径", "人民币 RMB（本模型）", "美元 USD（对照）", "吉尔吉斯斯坦索姆 KGS（本国货币）"})},
      {"cols_en", Json::array({"Suite", "Chinese Yuan RMB (model)", "US Dollar USD (reference)",
                               "Local Kyrgyzstani Som KGS (local)"})},
      {"base", 1},
      {"rows", Json::array({
                   matrix_row("无风险利率 Rf", {"1.68%", "5.24%", "16.00%"}),
                   matrix_row("再杠杆 βL", {"1.7050", "1.7050", "1.7050"}),
                   matrix_row("权益成本 Re", {"17.47%", "21.03%", "31.79%"}),
                   matrix_row("债务成本 Rd", {"10.18%", "13.74%", "24.50%"}),
                   matrix_row("税后债务成本 Rd×(1−Tc)", {"9.16%", "12.37%", "22.05%"}),
                   matrix_row("WACC", {"11.65%", "14.97%", "24.97%"}, "total"),
               })},
      {"footer",
       "βL 与 ERP/CRP 三币种共用；Rf 取各币种 10Y 国债。所选币种 WACC = 11.6546%（已作为模型折现率）；"
       "Rd 口径：合成评级法。\u3000｜\u3000" +
           source},
  };
  // The five rows differ in their Rd value alone, apart from the star. It marks the 10.0% row in
  // column 4, the same column that "base" names below (CRP 8.41%), and it turns that one cell into
  // a text that is no plain percentage.
  Json sens_rows = Json::array();
  for (const char* rd : {"4.0%", "6.0%", "8.0%", "10.0%", "12.0%"}) {
    const std::string mark = std::string(rd) == "10.0%" ? " ★" : "";
    sens_rows.push_back({{"cells", Json::array({rd, "8.12%", "9.05%", "9.98%", "11.10%" + mark, "11.84%"})}});
  }
  Json sens = {
      {"type", "matrix"},
      {"title", "WACC 敏感度"},
      {"title_en", "WACC Sensitivity (Rd × CRP)"},
      {"cols", Json::array({"Rd ＼ CRP", "2.0%", "4.0%", "6.0%", "8.41%", "10.0%"})},
      {"cols_en", Json::array({"Rd ＼ CRP", "2.0%", "4.0%", "6.0%", "8.41%", "10.0%"})},
      {"base", 4},
      {"rows", sens_rows},
      {"footer", "行＝债务成本 Rd，列＝国别风险溢价 CRP；★ 为当前口径（Rd 10.18% · CRP 8.41%）"},
  };
  return {{"type", "combo"},
          {"title", "WACC计算表"},
          {"title_en", "WACC Calculation"},
          {"sections", Json::array({steps, compare, sens})}};
}

// Comparisons as the bridge keeps them: three scenarios and an own one, two
// drivers and one without effect, seven tenors, a risk run, two cases.
inline Json sample_comparisons() {
  // The presets step away from the base so that their columns can be told apart: project IRR is
  // 0.0712, 0.0812, 0.0912, and project NPV is 0, 12345.678, 24691.356. The base case therefore
  // also covers an NPV of exactly zero.
  Json scenarios = Json::array();
  const char* names[][2] = {{"基准", "Base"}, {"保守", "Conservative"}, {"乐观", "Optimistic"}};
  for (int i = 0; i < 3; ++i)
    scenarios.push_back({{"name", names[i][0]},
                         {"name_en", names[i][1]},
                         {"project_irr", 0.0712 + 0.01 * i},
                         {"equity_irr", 0.1325 + 0.02 * i},
                         {"project_npv", 12345.678 * i},
                         {"equity_npv", 2345.6 * i},
                         {"lcoe", 0.28581},
                         {"min_dscr", 1.2345},
                         {"project_payback", 9.87}});
  // Each driver has three cells, for 90%, 100% and 110% of its base value, in that order. Every
  // figure is its middle value times the factor, so the IRR runs 0.063, 0.07, 0.077.
  Json drivers = Json::array();
  for (auto [label, label_en, key, base] :
       {std::tuple{"电价（PPA）", "Price (PPA)", "benchmark_tariff", 0.4015},
        std::tuple{"债务比例", "Debt ratio", "debt_ratio", 0.7}}) {
    Json cells = Json::array();
    for (double f : {0.9, 1.0, 1.1})
      cells.push_back({{"irr", 0.07 * f},
                       {"mirr", 0.06 * f},
                       {"eq_irr", 0.13 * f},
                       {"npv", 10000.0 * f},
                       {"dscr", 1.3 * f}});
    drivers.push_back(
        {{"label", label}, {"label_en", label_en}, {"key", key}, {"base", base}, {"cells", cells}});
  }
  // Just the equity IRR and the DSCR depend on the tenor: 5 years give 0.125 and 1.15, 20 years
  // give 0.14 and 1.30.
  Json tenors = Json::array();
  for (int term : {5, 8, 10, 12, 15, 18, 20})
    tenors.push_back({{"term", term},
                      {"pirr", 0.07},
                      {"pmirr", 0.06},
                      {"eirr", 0.12 + term * 0.001},
                      {"emirr", 0.1},
                      {"dscr", 1.1 + term * 0.01}});
  // An own scenario after the presets, and a driver without effect.
  scenarios.push_back({{"name", "tariff -10%"},
                       {"name_en", "tariff -10%"},
                       {"own", true},
                       {"project_irr", 0.05},
                       {"equity_irr", 0.08},
                       {"project_npv", -100.5},
                       {"equity_npv", -50.25},
                       {"lcoe", 0.28581},
                       {"min_dscr", 1.01},
                       {"project_payback", 12.5}});
  // A driver without effect has an empty cell list, "effect" set to false and a reason in both
  // languages. Code that reads three cells from each driver would fail on this row.
  drivers.push_back({{"label", "增值税率"},
                     {"label_en", "VAT rate"},
                     {"key", "vat_rate"},
                     {"base", 0.13},
                     {"cells", Json::array()},
                     {"effect", false},
                     {"reason", "电价不含税，增值税不参与计算"},
                     {"reason_en", "Tariffs exclude tax: VAT is not part of the model"}});
  // A risk run and a case comparison in the forms the bridge answers.
  Json metrics = Json::array();
  // All six metrics share the same figures, so a rate and an amount differ on the sheet by the
  // money scale alone. The openpyxl check relies on this: it expects a P50 of 0.0710 in one row
  // and 0.0710 times the factor in another. The percentiles fall from p10 to p99, so p10 is the
  // largest.
  for (const char* metric : {"project_irr", "equity_irr", "project_npv", "equity_npv", "min_dscr", "lcoe"})
    metrics.push_back({{"metric", metric},
                       {"count", 990},
                       {"missing", 10},
                       {"base", 0.0712},
                       {"mean", 0.0711},
                       {"std", 0.012},
                       {"p10", 0.085},
                       {"p50", 0.0710},
                       {"p90", 0.055},
                       {"p99", 0.041}});
  // The counts add up: 990 valid, 6 out of range and 4 rejected make 1000 runs, matching 990
  // counted and 10 missing in each metric. The three inputs cover three distributions, each with
  // its own keys (sd, low and high, or a mode as well).
  const Json risk = {
      {"ok", true},
      {"inputs",
       Json::array({{{"key", "actual_gen_hours"}, {"dist", "normal"}, {"mean", 1542}, {"sd", 107.94}},
                    {{"key", "debt_rate"}, {"dist", "uniform"}, {"low", 3.9}, {"high", 5.9}},
                    {{"key", "epc_price_station"},
                     {"dist", "triangular"},
                     {"low", 2.85},
                     {"mode", 3.0},
                     {"high", 3.45}}})},
      {"correlation", {{"first", "actual_gen_hours"}, {"second", "debt_rate"}, {"rho", -0.3}}},
      {"runs", 1000},
      {"seed", 7},
      {"hurdle", 8.0},
      {"covenant", 1.2},
      {"valid", 990},
      {"out_of_range", 6},
      {"rejected", 4},
      {"below", {{"equity_irr", 0.25}, {"min_dscr", 0.125}}},
      {"metrics", metrics}};
  // The second case is shifted by 10 so that its flows cannot be mistaken for the first's: project
  // flow −1010 in year 0 and 130.5 in year 1, equity flow 50 in year 1.
  Json flows = Json::array();
  for (double shift : {0.0, 10.0})
    flows.push_back({{"yr", Json::array({0, 1, 2})},
                     {"cf_project", Json::array({-1000.0 - shift, 120.5 + shift, 130.25})},
                     {"cf_equity", Json::array({-300.0, 40.0 + shift, 45.0})}});
  // "diff" is each case minus the first, so the first entry is 0 and the NPV gives 900.25 − 1000.5
  // = −100.25. The second case has no LCOE, so both its value and its difference are null.
  const Json cases = {
      {"ok", true},
      {"names", Json::array({"Case A", "Case B"})},
      {"inputs",
       Json::array(
           {{{"key", "debt_rate"}, {"label", "债务利率"}, {"values", Json::array({"4.9", "6"})}},
            {{"key", "gen_type"}, {"label", "发电类型"}, {"values", Json::array({"光伏", "风电"})}}})},
      {"metrics", Json::array({{{"key", "project_irr"},
                                {"values", Json::array({0.07, 0.065})},
                                {"diff", Json::array({0.0, -0.005})}},
                               {{"key", "project_npv"},
                                {"values", Json::array({1000.5, 900.25})},
                                {"diff", Json::array({0.0, -100.25})}},
                               {{"key", "lcoe"},
                                {"values", Json::array({0.28581, nullptr})},
                                {"diff", Json::array({0.0, nullptr})}}})},
      {"cashflows", flows}};
  // Scenarios are a bare array, while the sensitivity and tenor answers wrap theirs in "rows".
  // Tests set single keys to null to stand for a comparison that was not run.
  return {{"scenarios", scenarios},
          {"sensitivity", {{"rows", drivers}}},
          {"term", {{"rows", tenors}}},
          {"risk", risk},
          {"cases", cases}};
}

// A run with everything an export needs, kept alive together.
struct SampleRun {
  // Must stay declared before params: members are initialised in declaration order, and params is
  // read out of the computed model.
  engine::ModelResult m;
  Json params;
  Json live = nullptr;
  Json wacc_pack;
  Json comparisons;  // null: none

  // Overrides go straight to the engine, and an empty object gives its defaults. The parameters
  // are collected after the computation; comparisons stay null until a test assigns them.
  explicit SampleRun(const Json& overrides = Json::object())
      : m(engine::compute(overrides)), params(full_params(m)), wacc_pack(sample_wacc_pack()) {}
  // The result points at this object's comparisons, so it must not outlive the SampleRun. Without
  // comparisons the pointer is still set and leads to a null Json. Changes made to comparisons
  // before the export are seen through it.
  ExportRun run() const { return {m, params, live, wacc_pack, &comparisons}; }
};

}  // namespace trevna::xport::testing
