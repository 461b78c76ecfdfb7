#include "schema/decision.h"

#include <cmath>

#include "base/errors.h"
#include "base/text.h"
#include "engine/units.h"
#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/structured.h"
#include "schema/table_names.h"

namespace trevna::schema {
namespace {

// clang-format off
constexpr DecisionItem kPvItems[] = {
    {"光伏组件", "dt_pv_module"},
    {"汇流箱/箱变", "dt_pv_box"},
    {"逆变器", "dt_pv_inverter"},
    {"支架", "dt_pv_bracket"},
    {"桩基", "dt_pv_pile"},
    {"电缆", "dt_pv_cable"},
    {"通讯监控", "dt_pv_comms"},
    {"设备安装", "dt_pv_install_equip"},
    {"电气安装", "dt_pv_install_elec"},
    {"调试", "dt_pv_debug"},
    {"基础", "dt_pv_foundation"},
    {"围栏", "dt_pv_fence"},
    {"升压站", "dt_pv_booster"},
    {"勘察设计", "dt_pv_survey"},
    {"运输", "dt_pv_freight"},
    {"境内税费", "dt_pv_tax"},
    {"其他", "dt_pv_other"},
};

constexpr DecisionItem kWindItems[] = {
    {"风电机组", "dt_wind_turbine"},
    {"塔筒", "dt_wind_tower"},
    {"电气设备", "dt_wind_elec"},
    {"土建", "dt_wind_civil"},
    {"安装", "dt_wind_install"},
    {"道路", "dt_wind_road"},
    {"集电线路", "dt_wind_grid"},
    {"吊装", "dt_wind_hoist"},
    {"调试", "dt_wind_commission"},
    {"升压站", "dt_wind_booster"},
    {"勘察设计", "dt_wind_survey"},
    {"运输", "dt_wind_freight"},
    {"境内税费", "dt_wind_tax"},
    {"其他", "dt_wind_other"},
};

constexpr DecisionItemList kItemLists[] = {
    {"pv", kPvItems},
    {"wind", kWindItems},
};
// clang-format on

const DecisionItemList& items_of(std::string_view gen_type) {
  for (const auto& list : kItemLists)
    if (list.gen_type == gen_type) return list;
  throw InputError("ValueError", "发电类型无效：" + std::string(gen_type));
}

std::string letter(std::size_t index) {
  return std::string(1, static_cast<char>('a' + index));
}

double element(const engine::Series& s, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < s.size() ? s[static_cast<std::size_t>(i)] : engine::kNaN;
}

// One item row of blocks 2 to 4. A row without a price or amount shows empty texts.
struct ItemRow {
  ItemRow(int section, std::string code, std::string text, std::optional<double> unit_price,
          std::optional<double> total, std::string remark, std::string param_key)
      : sec(section),
        letter(std::move(code)),
        label(std::move(text)),
        price(unit_price),
        amount(total),
        note(std::move(remark)),
        param(std::move(param_key)) {}

  int sec;
  std::string letter;
  std::string label;
  std::optional<double> price;
  std::optional<double> amount;
  std::string note;
  std::string param;
  std::string unit = "W";
  std::string role;
  bool read_only = false;
};

class Builder {
 public:
  Builder(double money_scale, const std::optional<std::string>& money_unit, double price_scale,
          std::string_view price_prefix)
      : money_scale_(money_scale),
        k_form_(money_unit.has_value()),
        unit_(money_unit.value_or("万元")),
        price_scale_(price_scale),
        price_prefix_(price_prefix) {}

  std::string money(double amount) const { return fmt_num(amount * money_scale_, 1); }

  // A caption with the money unit: one line per language in the k form,
  // otherwise Chinese, English and the unit on three lines.
  std::string money_head(std::string_view zh, std::string_view english, std::string_view zh_suffix = {},
                         std::string_view en_suffix = {}) const {
    std::string z(zh), e(english);
    if (k_form_)
      return z + "（" + unit_ + std::string(zh_suffix) + "）\n" + e + " (" + unit_ + std::string(en_suffix) +
             ")";
    return z + "\n" + e + "\n（" + unit_ + std::string(zh_suffix) + "）";
  }

  std::string unit_row() const {
    if (k_form_)
      return "单位：人民币 k · 单价按 元/W（储能 元/Wh）计\nUnit: k CNY · Prices in CNY/W (storage CNY/Wh)";
    return "单位：人民币万元 · 单价按 元/W（储能 元/Wh）计\nUnit: 10K CNY · Prices in CNY/W (storage CNY/Wh)";
  }

  std::string amount_head() const {
    if (k_form_) return money_head("金额", "Amount");
    return "金额 Amount（万元 / 10K CNY）";
  }

  void head_row(JsonWriter& w) const {
    open_row(w, "subhead");
    cell(w, "编号", 1, "center");
    cell(w, "内容 Content");
    cell(w, "单价 Price (" + price_prefix_ + "/W · " + price_prefix_ + "/Wh)", 1, "right");
    cell(w, amount_head(), 1, "right");
    cell(w, "备注 Note", 2);
    close_row(w);
  }

  void item_row(JsonWriter& w, const ItemRow& r) const {
    std::string label = r.label;
    for (std::size_t pos; (pos = label.find('\n')) != std::string::npos;) label.replace(pos, 1, " ");
    const bool editable = !r.read_only;

    std::string price_text, price_value;
    if (r.price) {
      const double shown = *r.price * price_scale_;
      price_text = *r.price == 0.0 ? std::string(DASH) : fmt_num(shown, 4);
      price_value = fmt_general(shown);
    }

    w.begin_object();
    w.member("cls", "item");
    w.member_integer("sec", r.sec);
    w.member("key", std::to_string(r.sec) + r.letter);
    w.member("unit", r.unit);
    w.member("param", r.param);
    w.member("role", r.role);
    w.key("cells");
    w.begin_array();
    cell(w, r.letter);
    if (editable) {
      open_cell(w, label);
      w.member("input", "text");
      w.member("value", label);
      w.end_object();
    } else {
      cell(w, label);
    }
    open_cell(w, price_text, 1, "right");
    w.key("input");
    if (editable && price_scale_ == 1.0) {
      w.text("num");
    } else {
      w.null();
    }
    w.member("value", price_value);
    w.end_object();
    open_cell(w, r.amount ? money(*r.amount) : std::string(), 1, "right");
    w.member("amount", true);
    w.member_number("value", r.amount.value_or(0.0));
    w.end_object();
    if (editable) {
      open_cell(w, r.note, 2);
      w.member("input", "text");
      w.member("value", r.note);
      w.end_object();
    } else {
      cell(w, r.note, 2);
    }
    close_row(w);
  }

  void subtotal_row(JsonWriter& w, int sec, double value) const {
    open_row(w, "subtotal");
    cell(w, "");
    cell(w, "小计 Subtotal", 1, {}, true);
    cell(w, "");
    open_cell(w, money(value), 1, "right", true);
    w.member("sub", "s" + std::to_string(sec));
    w.end_object();
    cell(w, "", 2);
    close_row(w);
  }

  void balance_row(JsonWriter& w, std::string_view label, double value, std::string_view which,
                   std::string_view last = {}) const {
    open_row(w, "balance");
    cell(w, "");
    cell(w, label, 1, {}, true);
    open_cell(w, money(value), 2, "left", true);
    w.member("bal", which);
    w.end_object();
    cell(w, last, 2);
    close_row(w);
  }

  // A row of one cell across the table.
  static void wide_row(JsonWriter& w, std::string_view cls, std::string_view text,
                       std::string_view align = {}) {
    open_row(w, cls);
    cell(w, text, 8, align);
    close_row(w);
  }

  static void section_row(JsonWriter& w, std::string_view text) { wide_row(w, "sect", text); }

  // {cls, cells: [...]}: the row is left open for its cells.
  static void open_row(JsonWriter& w, std::string_view cls) {
    w.begin_object();
    w.member("cls", cls);
    w.key("cells");
    w.begin_array();
  }
  static void close_row(JsonWriter& w) {
    w.end_array();
    w.end_object();
  }

  const std::string& unit() const { return unit_; }

 private:
  double money_scale_;
  bool k_form_;
  std::string unit_;
  double price_scale_;
  std::string price_prefix_;
};

}  // namespace

const std::span<const DecisionItemList> DECISION_ITEMS{kItemLists};

std::vector<DecItem> dec_items(const engine::Params& p, double dc) {
  const DecisionItemList& list = items_of(p.gen_type);
  std::vector<DecItem> out;
  out.reserve(list.items.size());
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const DecisionItem& item = list.items[i];
    const Json price_json = engine::get_param(p, item.param_key);
    const double price = price_json.is_number() ? price_json.get<double>() : 0.0;
    out.push_back({letter(i), bi(item.label, " "), price, price * dc * engine::kWanPerMwYuanPerW, "",
                   std::string(item.param_key)});
  }
  return out;
}

Json build_decision(const engine::ModelResult& m, double money_scale,
                    const std::optional<std::string>& money_unit, double price_scale,
                    std::string_view price_prefix) {
  return Json::parse(write_json(
      [&](JsonWriter& w) { write_decision(w, m, money_scale, money_unit, price_scale, price_prefix); }));
}

void write_decision(JsonWriter& w, const engine::ModelResult& m, double money_scale,
                    const std::optional<std::string>& money_unit, double price_scale,
                    std::string_view price_prefix) {
  const engine::Params& p = m.p;
  const engine::Metrics& mt = m.metrics;
  const bool wind = p.gen_type == "wind";
  const DecisionItemList& list = items_of(p.gen_type);
  const std::string_view other_key = list.items.back().param_key;
  const double dc = p.cap_dc_mw;
  const double ac = p.cap_ac_mw;
  const Builder b(money_scale, money_unit, price_scale, price_prefix);

  // Derived quantities (10,000 CNY unless stated).
  const double financing_fee = 0.0;
  const double s2_total = p.idc + p.owner_mgmt_fee + p.working_capital + financing_fee;
  const double storage_mwh = ac * p.storage_ratio * p.storage_duration;
  const double storage_price =
      storage_mwh != 0.0 ? p.stor_initial_inv / (storage_mwh * engine::kWanPerMwYuanPerW) : 0.0;  // CNY/Wh
  std::vector<DecItem> items = dec_items(p, dc);
  std::erase_if(items, [&](const DecItem& item) { return item.param_key == other_key; });
  double fixed_epc = p.storage_epc;
  for (const auto& item : items) fixed_epc += item.amount;
  const double balancing = p.total_investment - s2_total - p.predev - fixed_epc;
  const double epc_total = fixed_epc + balancing;
  double opex_sum = 0.0;
  for (int j = 0; j < m.a; ++j) opex_sum += element(m.opex, m.t + j);
  const double avg_om =
      m.a > 0 ? opex_sum / m.a * engine::kWan / (dc * engine::kKwPerMw) : engine::kNaN;  // CNY/kW

  // Project names.
  const std::string caps_dc = fmt_num(dc, 0), caps_ac = fmt_num(ac, 0);
  std::string name_zh(base::trim(p.project_name));
  if (name_zh.empty())
    name_zh =
        "Vessik 项目 — " + caps_dc + " MW DC / " + caps_ac + " MW AC " + (wind ? "风电" : "光伏") + "项目";
  std::string name_en(base::trim(p.project_name_en));
  if (name_en.empty())
    name_en = "Vessik Project — " + caps_dc + " MW DC / " + caps_ac + " MW AC " + (wind ? "Wind" : "PV") +
              " Project";

  const double ratio_pct = p.storage_ratio * engine::kPercent;
  const std::string storage_text =
      (std::isfinite(ratio_pct) ? fmt_fixed(ratio_pct, 0, false) : std::string(DASH)) + "% / " +
      fmt_general(p.storage_duration) + "h";
  double b3 = p.total_investment - s2_total - p.predev - epc_total;
  if (std::fabs(b3) < 0.05) b3 = 0.0;  // zero up to rounding by construction

  w.begin_object();
  w.member("type", "decision");
  w.member("title", std::string(kDecisionTable) + "（" + (wind ? "风电" : "光伏") + "）");
  w.member("title_en", std::string("Decision Template (") + (wind ? "Wind" : "PV") + ")");
  w.member_number("dc_mw", dc);
  w.member_number("storage_mwh", storage_mwh);
  w.member_number("total_inv", p.total_investment);
  w.key("blocks");
  w.begin_array();

  // Block 1: project measurements and total investment, eight columns.
  const auto heads = [&](std::initializer_list<std::string> texts) {
    Builder::open_row(w, "subhead");
    for (const auto& t : texts) cell(w, t);
    Builder::close_row(w);
  };
  const auto values = [&](std::initializer_list<std::string> texts) {
    Builder::open_row(w, "val");
    for (const auto& t : texts) cell(w, t, 1, "center");
    Builder::close_row(w);
  };
  w.begin_array();
  Builder::wide_row(w, "banner", name_zh + " 投资构成情况\n" + name_en + " Investment Composition");
  Builder::wide_row(w, "unit-row", b.unit_row(), "right");
  Builder::section_row(w, "1 项目测算情况\nProject Measurements");
  heads({"交流/直流容量（MW）容配比\nAC/DC capacity ratio", "电价（不含税）\nElectricity Price\n（元/kWh）",
         "首年利用小时\nFirst Year Hours\n（h）", "储能比例 / 配置小时数\nStorage Ratio/Duration",
         "DSCR 偿债备付率\n（min/avg）", "项目占地\nLand\n（公顷 Hectare）",
         "年租金标准\nAnnual Rent\n（US$/Hectare）",
         b.money_head("土地补偿", "Land Compensation", "/年", "/yr")});
  values({caps_ac + " / " + caps_dc, fmt_num(p.tariff, 4), fmt_num(element(m.hours, m.t), 0), storage_text,
          fmt_num(mt.min_dscr, 2) + " / " + fmt_num(mt.avg_dscr, 2), fmt_num(p.land_area, 1),
          fmt_num(p.land_rent_usd, 0), b.money(p.land_comp_annual)});
  heads({b.money_head("项目总投资", "Total Investment"), "全投资 IRR\nProject IRR", "资本金 IRR\nEquity IRR",
         b.money_head("其中：电站总投资", "Station Investment"),
         b.money_head("储能投资（含全寿命期电池更换）",
                      "Storage Investment incl. Lifetime Battery Replacements"),
         "储能动态投资造价\nStorage Cost\n（元/Wh）", "电站动态投资造价\nStation Cost\n（元/W）",
         "平均运维成本\nAvg O&M Cost\n（元/kW）"});
  values({b.money(p.total_investment), fmt_pct(mt.project_irr, 2), fmt_pct(mt.equity_irr, 2),
          b.money(p.station_invest), b.money(p.storage_invest), fmt_num(storage_price, 4),
          fmt_num(p.station_invest / (dc * engine::kWanPerMwYuanPerW), 2), fmt_num(avg_om, 2)});
  Builder::open_row(w, "subtotal");
  cell(w, "小计 Subtotal — 项目总投资 Total Investment", 4, {}, true);
  open_cell(w, b.money(p.total_investment), 3, "right", true);
  w.member("sub", "s1");
  w.end_object();
  cell(w, "");
  Builder::close_row(w);
  Builder::wide_row(
      w, "note-row",
      "测算总投资 Estimated total investment —— 当收益率为 When IRR = " + fmt_pct(mt.project_irr, 2) +
          " ，总投资为 Total Investment = " + b.money(p.total_investment) + " " + b.unit());
  w.end_array();

  // Block 2: interest during construction, owner's fee, working capital.
  const auto per_w = [&](double amount) { return amount / (dc * engine::kWanPerMwYuanPerW); };
  w.begin_array();
  Builder::section_row(w, "2 建设期利息和业主管理费\nConstruction Period Interest & Owner Mgmt Fees");
  b.head_row(w);
  b.item_row(w,
             ItemRow{2, "a", "建设期利息 Interest during construction period", per_w(p.idc), p.idc, "", ""});
  b.item_row(w, ItemRow{2, "b", "业主管理费（含电站+储能）Owner mgmt fee (Station+Storage)",
                        per_w(p.owner_mgmt_fee), p.owner_mgmt_fee, "", ""});
  b.item_row(
      w, ItemRow{2, "c", "流动资金 Working capital", per_w(p.working_capital), p.working_capital, "", ""});
  b.item_row(w, ItemRow{2, "d", "融资费 Financing fee", 0.0, financing_fee, "本模型未单列 Not modeled", ""});
  b.item_row(w, ItemRow{2, "e", "", std::nullopt, std::nullopt, "", ""});
  b.subtotal_row(w, 2, s2_total);
  b.balance_row(w, "结余 balance = (1) − (2)", p.total_investment - s2_total, "b1");
  w.end_array();

  // Block 3: pre-development, read from the form's parameter.
  w.begin_array();
  Builder::section_row(w, "3 前期开发阶段（项目前期开发费）\nPre-development Stage (pre-development cost)");
  b.head_row(w);
  ItemRow predev{
      3,
      "a",
      "项目前期开发费 Pre-development Cost",
      p.predev_price_per_w,
      p.predev,
      "引用左侧「项目前期开发费」参数，如需修改请到参数列表 Referenced from the left-hand parameter list",
      "predev_price_per_w"};
  predev.read_only = true;
  b.item_row(w, predev);
  b.item_row(w, ItemRow{3, "b", "", std::nullopt, std::nullopt, "", ""});
  b.subtotal_row(w, 3, p.predev);
  b.balance_row(w, "结余 balance = (1) − (2) − (3)", p.total_investment - s2_total - p.predev, "b2");
  w.end_array();

  // Block 4: the EPC contract item by item, closed by the balancing row.
  w.begin_array();
  Builder::section_row(w, "4 EPC 总包工程部分\nEPC General Contracting");
  b.head_row(w);
  for (const auto& item : items)
    b.item_row(w, ItemRow{4, item.letter, item.label, item.price, item.amount, item.note, item.param_key});
  ItemRow storage{4,
                  letter(items.size()),
                  "储能系统和工程\nEnergy Storage Systems & Engineering",
                  storage_price,
                  p.stor_initial_inv,
                  "",
                  ""};
  storage.unit = "Wh";
  b.item_row(w, storage);
  ItemRow adjust{4,
                 letter(items.size() + 1),
                 "其他 Others",
                 dc != 0.0 ? per_w(balancing) : 0.0,
                 balancing,
                 "按第 3 项结余反推 Back-solved from balance",
                 std::string(other_key)};
  adjust.role = "adj";
  b.item_row(w, adjust);
  b.subtotal_row(w, 4, epc_total);
  b.balance_row(w, "结余 balance = (1) − (2) − (3) − (4)", b3, "b3",
                "EPC 造价 Price " + fmt_num(per_w(epc_total), 2) + " 元/W");
  w.end_array();

  w.end_array();
  w.end_object();
}

}  // namespace trevna::schema
