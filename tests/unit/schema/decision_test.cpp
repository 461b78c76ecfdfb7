/*
 * Checks the decision table that build_decision makes from a model result: its wording, grid,
 * balances, currency conversion and the solar and wind variants. The tests build the table as JSON
 * and read it through the helpers at the top, which turn cells into the text a reader sees and
 * locate rows and cells by key or flag. Tests that work on the default solar project share the one
 * result cached by pv_run, so they must not alter it. Many expected figures are recomputed from
 * the model's own parameters, while others, such as the 125 MW capacity, are literals tied to the
 * engine's defaults.
 */
#include "schema/decision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/errors.h"
#include "schema/format.h"
#include "schema/messages.h"

namespace trevna::schema {
namespace {

using engine::ModelResult;

// A cell's Chinese text: its figure, its numbered label or its message.
std::string text_of(const Json& cell) {
  // The order of the tests matters: a message wins over a label, and a label over plain text. A
  // message cell holds only a code and arguments, so its wording has to be looked up; the code
  // must exist, since the lookup result is dereferenced unchecked.
  if (cell.contains("msg"))
    return message_text(*find_message(cell["msg"]["code"].get<std::string>()), cell["msg"]["args"]);
  if (cell.contains("label"))
    return (cell.contains("number") ? cell["number"].get<std::string>() + " " : "") +
           cell["label"].get<std::string>();
  // A cell with none of the three forms reads as empty text, so callers need no check of their
  // own.
  return cell.value("t", "");
}

// The same in English.
std::string english_of(const Json& cell) {
  if (cell.contains("msg"))
    return message_text(*find_message(cell["msg"]["code"].get<std::string>()), cell["msg"]["args"], true);
  // The number in front of a label is left out here, so a section heading that reads "4 EPC
  // 总包工程部分" in Chinese gives only its words in English.
  if (cell.contains("label")) return cell["label_en"].get<std::string>();
  return cell.value("t", "");
}

// Puts each cell's text on a line of its own, in table order. The newline after every cell lets a
// test search for "\n其他\n" and match a whole cell, not a longer text that merely contains the
// word; the very first cell has no newline before it and can't be matched that way.
std::string all_texts(const Json& table, bool english = false) {
  std::string out;
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      for (const auto& cell : row["cells"]) out += (english ? english_of(cell) : text_of(cell)) + "\n";
  return out;
}

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // The search resumes one byte after the last hit, not after the whole needle, so neighbouring
  // cells that share a newline both count: "\n其他\n其他\n" gives 2, where skipping the full needle
  // would give 1.
  for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
  return n;
}

// Returns a pointer into the given table, so the table must outlive it. Rows without a key count
// as having an empty one, and a key that isn't found gives nullptr; tests that dereference the
// result directly rely on the row being there.
const Json* find_row(const Json& table, const std::string& key) {
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      if (row.value("key", "") == key) return &row;
  return nullptr;
}

// Finds the first cell, in table order, whose flag holds the given text, such as "sub" with "s2".
// The pointer refers into the table, and a cell that lacks the flag compares as empty text.
const Json* find_cell(const Json& table, const char* flag, const std::string& value) {
  for (const auto& block : table["blocks"])
    for (const auto& row : block)
      for (const auto& cell : row["cells"])
        if (cell.value(flag, "") == value) return &cell;
  return nullptr;
}

// Every text value of a JSON tree (not its keys).
void strings_of(const Json& j, std::vector<std::string>& out) {
  // Iterating an object yields its values and not its keys, which is why words used only as key
  // names never reach the output.
  if (j.is_string()) out.push_back(j.get<std::string>());
  if (j.is_structured())
    for (const auto& v : j) strings_of(v, out);
}

const ModelResult& pv_run() {
  // Computed on the first call and kept for the whole run, so the model isn't solved again for
  // each test. Both names are empty on purpose, which makes the heading fall back to the default
  // project name.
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
  // Without a Money argument the figures stay in 万 of yuan, so nothing is scaled.
  EXPECT_EQ(t["money_factor"], 1.0);
  ASSERT_EQ(t["blocks"].size(), 4u);
  const std::string text = all_texts(t);
  for (const char* s : {"1 项目测算情况", "2 建设期利息和业主管理费", "3 前期开发阶段", "4 EPC 总包工程部分",
                        "光伏组件", "结余 = (1) − (2)", "交流/直流容量（MW）容配比"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // The line breaks on both sides restrict the count to cells that say exactly this, which proves
  // there is a single balancing row.
  EXPECT_EQ(count(text, "\n其他\n"), 1);
  EXPECT_EQ(text.find("风电机组"), std::string::npos);
  EXPECT_EQ(text.find("风力发电"), std::string::npos);
  EXPECT_EQ(text_of(t["blocks"][0][0]["cells"][0]),
            "Vessik 项目 — 125 MW DC / 100 MW AC 光伏项目 投资构成情况");
  EXPECT_EQ(english_of(t["blocks"][0][0]["cells"][0]),
            "Vessik Project — 125 MW DC / 100 MW AC PV Project Investment Composition");
  // PV: priced items a to p, storage q, balancing row r.
  EXPECT_EQ((*find_row(t, "4p"))["param"], "dt_pv_tax");
  EXPECT_EQ((*find_row(t, "4q"))["unit"], "Wh");
  EXPECT_EQ((*find_row(t, "4r"))["role"], "adj");
  EXPECT_EQ((*find_row(t, "4r"))["param"], "dt_pv_other");
  // The balancing row must be the last item, so the letter after it has no row.
  EXPECT_EQ(find_row(t, "4s"), nullptr);
}

// In yuan and 万 the Chinese texts read as they always have.
TEST(Decision, DefaultTextsInChinese) {
  const ModelResult& m = pv_run();
  const Json t = build_decision(m);
  EXPECT_EQ(text_of(t["blocks"][0][1]["cells"][0]), "单位：万元 · 单价按 元/W（储能 元/Wh）计");
  EXPECT_EQ(english_of(t["blocks"][0][1]["cells"][0]), "Unit: 10K CNY · Prices in CNY/W (storage CNY/Wh)");
  EXPECT_EQ(text_of(t["blocks"][0][5]["cells"][0]), "项目总投资（万元）");
  EXPECT_EQ(english_of(t["blocks"][0][5]["cells"][0]), "Total Investment (10K CNY)");
  EXPECT_EQ(text_of(t["blocks"][0][3]["cells"][7]), "土地补偿（万元/年）");
  EXPECT_EQ(text_of(t["blocks"][0][5]["cells"][7]), "平均运维成本（元/kW）");
  EXPECT_EQ(text_of(t["blocks"][1][1]["cells"][2]), "单价（元/W · 元/Wh）");
  EXPECT_EQ(text_of(t["blocks"][1][1]["cells"][3]), "金额（万元）");
  // Storage is shown as its share of the capacity and its hours, in one cell.
  EXPECT_EQ(text_of(t["blocks"][0][4]["cells"][3]), "15% / 4h");
  EXPECT_EQ(text_of(t["blocks"][0][8]["cells"][0]), "测算总投资 —— 当收益率为 " +
                                                        fmt_pct(m.metrics.project_irr, 2) + " ，总投资为 " +
                                                        fmt_num(m.p.total_investment, 1) + " 万元");
  const Json& b3 = t["blocks"][3].back()["cells"];
  // The EPC cost is what remains of the total once section 2 (interest, owner's fee, working
  // capital) and the early development cost are taken off.
  const double epc = m.p.total_investment - m.p.idc - m.p.owner_mgmt_fee - m.p.working_capital - m.p.predev;
  // Amounts are in 万 (10,000 yuan) and capacity in MW (1,000,000 W), so yuan per W is the amount
  // over MW times 100. For example, 10,000 万 over 125 MW is 10,000 / 12,500 = 0.80.
  EXPECT_EQ(text_of(b3[3]), "EPC 造价 " + fmt_num(epc / (125 * 100.0), 2) + " 元/W");
  EXPECT_TRUE(b3[3]["epc"]);
}

TEST(Decision, RowsFillTheirGridAndSubtotalsComeInOrder) {
  const Json t = build_decision(pv_run());
  std::vector<std::string> subs;
  for (std::size_t b = 0; b < 4; ++b)
    for (const auto& row : t["blocks"][b]) {
      // Column spans must add up to a fixed width in every row: 8 in the first block and in
      // section headings, 6 in the other rows. A cell without a span counts as one column, so
      // adding or removing a cell means adjusting its neighbours.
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
  // Collected in reading order across the blocks, so this checks at once that each section has one
  // subtotal and that they follow each other.
  EXPECT_EQ(subs, (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
}

// Follows the running balance down the table: b1 is the total less section 2, b2 also takes off
// the early development cost, and section 4 must use up exactly b2, which leaves b3 at zero.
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
  // Only item rows are summed, because the heading and subtotal rows would either lack a value or
  // count the money twice. The unrounded values are used, since one-decimal texts could drift
  // apart from the subtotal by their rounding.
  for (const auto& row : t["blocks"][3])
    if (row["cls"] == "item") epc += row["cells"][3]["value"].get<double>();
  EXPECT_NEAR(epc, p.total_investment - s2 - p.predev, 1e-6);
}

TEST(Decision, ItemCellsCarryTheirInputsAndValues) {
  const Json t = build_decision(pv_run());
  // A cost the model doesn't separate shows a dash for its price, a zero amount and a note saying
  // so.
  const Json& fee = (*find_row(t, "2d"))["cells"];
  EXPECT_EQ(fee[2]["t"], "—");
  EXPECT_EQ(fee[3]["t"], "0.0");
  EXPECT_EQ(fee[4]["label"], "本模型未单列");
  EXPECT_EQ(fee[4]["label_en"], "Not modeled");
  // Blank rows for the user to fill in: the amount shows no text, yet its value is the number 0.0,
  // so sums over the rows still work.
  for (const char* key : {"2e", "3b"}) {
    const Json& empty = (*find_row(t, key))["cells"];
    EXPECT_EQ(empty[1]["t"], "");
    EXPECT_EQ(empty[1]["input"], "text");
    EXPECT_EQ(empty[2]["t"], "");
    EXPECT_EQ(empty[2]["value"], "");
    EXPECT_EQ(empty[3]["t"], "");
    EXPECT_EQ(empty[3]["value"], 0.0);
    EXPECT_EQ(empty[3]["amount"], true);
  }
  // This row has a parameter behind its price, but its name and its note can't be edited, so those
  // cells carry no input key.
  const Json& predev = *find_row(t, "3a");
  EXPECT_EQ(predev["param"], "predev_price_per_w");
  EXPECT_FALSE(predev["cells"][1].contains("input"));
  EXPECT_FALSE(predev["cells"][4].contains("input"));
  // The key is present with a null value, unlike the cells above where it is missing. Indexing a
  // const object needs the key to exist, so dropping it would break this line rather than just
  // fail the check.
  EXPECT_TRUE(predev["cells"][2]["input"].is_null());
  EXPECT_EQ(predev["cells"][2]["value"], "0.2");

  const Json& module = *find_row(t, "4a");
  EXPECT_EQ(module["cells"][1]["input"], "text");
  EXPECT_EQ(module["cells"][1]["label"], "光伏组件");
  EXPECT_EQ(module["cells"][1]["label_en"], "PV Modules");
  EXPECT_EQ(module["cells"][2]["input"], "num");
  EXPECT_EQ(module["cells"][2]["t"], "0.8000");
  // The shown text is padded to four decimals, while the value is a string with the short form of
  // the same number.
  EXPECT_EQ(module["cells"][2]["value"], "0.8");
  EXPECT_EQ(module["cells"][2]["u"], (Json{{"unit", "price/W"}, {"ccy", "CNY"}}));
  // 0.8 yuan per W over 125,000,000 W is 100,000,000 yuan, or 10,000 万, the same as 0.8 × 125 ×
  // 100.
  EXPECT_EQ(module["cells"][3]["value"], 0.8 * 125 * 100);
  EXPECT_EQ((*find_row(t, "4q"))["cells"][1]["label_en"], "Energy Storage Systems & Engineering");
  EXPECT_EQ((*find_row(t, "4q"))["cells"][2]["u"]["unit"], "price/Wh");
}

// Every money figure in another currency is the yuan figure times the rate
// (amounts also over the scale), with a descriptor naming that currency and
// scale; the land rent stays in the US dollars it is given in.
TEST(Decision, MoneyFollowsTheDisplayCurrency) {
  const ModelResult& m = pv_run();
  const auto& p = m.p;
  struct Case {
    std::string ccy;
    double rate;
    long long scale;
  };
  // The last two cases differ only in scale, which separates what the rate does from what the
  // scale does. For EUR in thousands the amount factor is 0.125 × 10,000 / 1,000 = 1.25, while
  // prices still use 0.125.
  for (const Case& c : {Case{"USD", 0.14, 10000}, Case{"EUR", 0.125, 10000}, Case{"EUR", 0.125, 1000}}) {
    SCOPED_TRACE(c.ccy + " " + std::to_string(c.scale));
    // The fields are filled by position: currency, scale, rate.
    const Money money{c.ccy, c.scale, c.rate};
    const double factor = c.rate * 10000.0 / static_cast<double>(c.scale);
    const Json t = build_decision(m, money);
    EXPECT_DOUBLE_EQ(t["money_factor"].get<double>(), factor);
    EXPECT_EQ(t["price_factor"], c.rate);

    // By hand from the model's figures: the first block.
    const Json& first = t["blocks"][0][4]["cells"];
    const Json& second = t["blocks"][0][6]["cells"];
    // The running cost is averaged over the m.a entries of m.opex that start at index m.t; entries
    // before that index are left out.
    double opex = 0.0;
    for (int j = 0; j < m.a; ++j) opex += m.opex[static_cast<std::size_t>(m.t + j)];
    // Power times the storage share times the hours: with the defaults, 100 MW × 15% × 4 h = 60
    // MWh.
    const double storage_mwh = p.cap_ac_mw * p.storage_ratio * p.storage_duration;
    EXPECT_EQ(first[1]["t"], fmt_num(p.tariff * c.rate, 4));
    // No rate is applied here, in contrast to the land compensation in the next cell, which is
    // converted like any other amount.
    EXPECT_EQ(first[6]["t"], fmt_num(p.land_rent_usd, 0));
    EXPECT_EQ(first[6]["u"], (Json{{"unit", "price/ha-yr"}, {"ccy", "USD"}}));
    EXPECT_EQ(first[7]["t"], fmt_num(p.land_comp_annual * factor, 1));
    EXPECT_EQ(second[0]["t"], fmt_num(p.total_investment * factor, 1));
    EXPECT_EQ(second[3]["t"], fmt_num(p.station_invest * factor, 1));
    EXPECT_EQ(second[4]["t"], fmt_num(p.storage_invest * factor, 1));
    // 万 per MWh becomes yuan per Wh on division by 100, since 10,000 / 1,000,000 = 1/100; the rate
    // then applies to the unit price, not the scale.
    EXPECT_EQ(second[5]["t"], fmt_num(p.stor_initial_inv / (storage_mwh * 100.0) * c.rate, 4));
    EXPECT_EQ(second[6]["t"], fmt_num(p.station_invest / (p.cap_dc_mw * 100.0) * c.rate, 2));
    // The factor 10,000 turns 万 into yuan and the factor 1,000 turns MW into kW, giving a yearly
    // cost per kW before conversion.
    EXPECT_EQ(second[7]["t"], fmt_num(opex / m.a * 10000.0 / (p.cap_dc_mw * 1000.0) * c.rate, 2));
    // An item: 0.8 per W over 125 MW is 10,000 万 of yuan; shown converted, kept unconverted.
    const Json& module = (*find_row(t, "4a"))["cells"];
    EXPECT_EQ(module[2]["t"], fmt_num(0.8 * c.rate, 4));
    EXPECT_TRUE(module[2]["input"].is_null()) << "prices lock outside the model currency";
    EXPECT_EQ(module[3]["t"], fmt_num(10000.0 * factor, 1));
    // The value stays in 万 of yuan whatever is displayed. With EUR in thousands the text reads
    // 12,500.0 while the value remains 10,000.
    EXPECT_EQ(module[3]["value"], 0.8 * 125 * 100);
    const double s2 = p.idc + p.owner_mgmt_fee + p.working_capital;
    EXPECT_EQ((*find_cell(t, "sub", "s2"))["t"], fmt_num(s2 * factor, 1));
    EXPECT_EQ((*find_cell(t, "bal", "b1"))["t"], fmt_num((p.total_investment - s2) * factor, 1));
    // Every item amount is its unconverted value times the factor.
    for (const auto& block : t["blocks"])
      for (const auto& row : block)
        if (row["cls"] == "item" && !row["cells"][3]["t"].get<std::string>().empty()) {
          // Rows whose amount text is blank are skipped, because their value of 0.0 would format
          // as "0.0" and not as an empty text.
          EXPECT_EQ(row["cells"][3]["t"], fmt_num(row["cells"][3]["value"].get<double>() * factor, 1))
              << row["key"];
        }

    // Every descriptor, in the cells and in the messages, names the currency; amounts name the scale.
    int amounts = 0, prices = 0;
    // These pointers refer into t, so t must stay unchanged while they are in use.
    std::vector<const Json*> descriptors;
    // A lambda can't call itself by name, so it receives itself as its first argument. It descends
    // through arrays and objects alike and thereby also reaches descriptors nested in message
    // arguments.
    const auto collect = [&](const auto& self, const Json& j) -> void {
      if (j.is_object() && j.contains("unit") && j.contains("ccy")) descriptors.push_back(&j);
      if (j.is_structured())
        for (const auto& v : j) self(self, v);
    };
    collect(collect, t["blocks"]);
    for (const Json* d : descriptors) {
      if ((*d)["unit"] == "price/ha-yr") continue;  // the rent, in US dollars
      EXPECT_EQ((*d)["ccy"], c.ccy) << d->dump();
      // The prefix tells the two kinds apart: amounts depend on the scale and must name it,
      // whereas a unit price must not carry one.
      if ((*d)["unit"].get<std::string>().starts_with("money")) {
        EXPECT_EQ((*d)["scale"], c.scale) << d->dump();
        ++amounts;
      } else {
        EXPECT_FALSE(d->contains("scale")) << d->dump();
        ++prices;
      }
    }
    // Lower bounds keep the loop above from passing without having checked anything, for instance
    // if the descriptors' keys were renamed.
    EXPECT_GT(amounts, 40);
    EXPECT_GT(prices, 30);
  }
}

TEST(Decision, UnitsInTheirOwnWordsForUsd) {
  // Only currency and rate are set, so the scale keeps its default, which the expected "10K" texts
  // depend on.
  Money usd;
  usd.ccy = "USD";
  usd.rate = 0.14;
  const Json t = build_decision(pv_run(), usd);
  EXPECT_EQ(text_of(t["blocks"][0][5]["cells"][0]), "项目总投资（万美元）");
  EXPECT_EQ(english_of(t["blocks"][0][5]["cells"][0]), "Total Investment (10K USD)");
  EXPECT_EQ(english_of(t["blocks"][1][1]["cells"][2]), "Price (USD/W · USD/Wh)");
  const std::string english = all_texts(t, true);
  // The English text may not keep a Chinese unit word or name the model's own currency once
  // another one is displayed.
  for (const char* word : {"万", "元", "CNY"}) EXPECT_EQ(english.find(word), std::string::npos) << word;
  EXPECT_NE(english.find("at an IRR of"), std::string::npos);
}

TEST(Decision, WindTemplateUsesTurbineItemsAndOneRatedCapacity) {
  // The blanks around the name are deliberate: the heading checked below must start with the name
  // itself, without them.
  const ModelResult m = engine::compute({{"gen_type", "wind"}, {"project_name", "  山口风场 "}});
  const Json t = build_decision(m);
  EXPECT_EQ(t["title"], "决策信息模版（风电）");
  EXPECT_EQ(t["title_en"], "Decision Template (Wind)");
  const std::string text = all_texts(t);
  EXPECT_NE(text.find("\n风电机组\n"), std::string::npos);
  EXPECT_EQ(text.find("光伏组件"), std::string::npos);
  EXPECT_EQ(count(text, "\n其他\n"), 1);
  EXPECT_TRUE(text_of(t["blocks"][0][0]["cells"][0]).starts_with("山口风场 投资构成情况"));
  // Wind has one capacity where solar shows a DC and AC pair; its figure is taken from cap_dc_mw.
  EXPECT_EQ(text_of(t["blocks"][0][3]["cells"][0]), "额定容量（MW）");
  EXPECT_EQ(t["blocks"][0][4]["cells"][0]["t"], fmt_num(m.p.cap_dc_mw, 0));
  // Wind: items a to m, storage n, balancing row o; priced per W of the rated capacity.
  EXPECT_EQ((*find_row(t, "4m"))["param"], "dt_wind_tax");
  EXPECT_EQ((*find_row(t, "4n"))["unit"], "Wh");
  EXPECT_EQ((*find_row(t, "4o"))["param"], "dt_wind_other");
  EXPECT_EQ((*find_row(t, "4a"))["cells"][3]["value"], m.p.dt_wind_turbine * m.p.cap_dc_mw * 100.0);
  // No solar words anywhere, in either language, nor in the default name.
  const Json unnamed = build_decision(engine::compute({{"gen_type", "wind"}, {"project_name", ""}}));
  for (const Json* table : {&t, &unnamed}) {
    std::vector<std::string> strings;
    // Two passes are needed: the walk over the raw JSON covers titles and labels outside the
    // cells, but a message appears there only as code and arguments, so its finished wording comes
    // from all_texts in both languages.
    strings_of(*table, strings);
    strings.push_back(all_texts(*table));
    strings.push_back(all_texts(*table, true));
    for (const auto& s : strings)
      for (const char* word : {"DC", "Wp", "直流", "光伏", "PV"})
        EXPECT_EQ(s.find(word), std::string::npos) << s;
  }
}

TEST(Decision, NoStorageShowsADashForItsPrice) {
  // Zero storage makes the capacity in MWh zero, so a price per Wh has no meaning and shows a
  // dash. The balance must close all the same.
  const ModelResult m = engine::compute({{"storage_ratio", 0.0}});
  const Json t = build_decision(m);
  EXPECT_EQ(t["storage_mwh"], 0.0);
  EXPECT_EQ((*find_row(t, "4q"))["cells"][2]["t"], "—");
  EXPECT_EQ((*find_cell(t, "bal", "b3"))["t"], "0.0");
}

TEST(Decision, UnknownGenerationTypeIsAnInputError) {
  // Takes a copy, so changing the type here doesn't touch the result the other tests share.
  // Setting it on the finished result reaches the check in build_decision without going through
  // the engine.
  ModelResult m = pv_run();
  m.p.gen_type = "hydro";
  EXPECT_THROW(build_decision(m), InputError);
}

}  // namespace
}  // namespace trevna::schema
