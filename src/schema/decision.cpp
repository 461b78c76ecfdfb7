/*
 * Writes the investment decision table of a model result as JSON: some facts about the project,
 * then four blocks of rows for the measurements, the interest and owner's costs, pre-development
 * and the EPC contract. write_decision first derives all quantities in the model currency, then
 * has Builder write them row by row, converting through Money only for display. The blocks form a
 * chain in which each subtotal is taken off the total investment, and the last EPC item is
 * back-solved so that the chain ends at zero. Output is streamed, so each row, cell and array must
 * be closed before the next one starts.
 */
#include "schema/decision.h"

#include <cmath>
#include <stdexcept>

#include "base/errors.h"
#include "base/text.h"
#include "engine/units.h"
#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/messages.h"
#include "schema/structured.h"
#include "schema/table_names.h"
#include "schema/technology.h"
#include "schema/units.h"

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

// As in the PV list, position decides the row letter, and 其他 must stay last: write_decision takes
// the key of the last entry for the balancing row and drops that entry from the priced items.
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

// The gen_type texts are matched exactly against the parameter of that name.
constexpr DecisionItemList kItemLists[] = {
    {"pv", kPvItems},
    {"wind", kWindItems},
};
// clang-format on

const DecisionItemList& items_of(std::string_view gen_type) {
  // An unknown type throws instead of falling back to PV, which would price the project by the
  // wrong parameters.
  for (const auto& list : kItemLists)
    if (list.gen_type == gen_type) return list;
  throw InputError("ValueError", "发电类型无效：" + std::string(gen_type));
}

// The form's label of a wind project's one capacity.
const TechnologyLabel& rated_capacity_label() {
  // Looking the label up by key keeps the table's wording equal to the form's. A missing entry is
  // a mistake in a constant table, not in the input, hence logic_error and not InputError.
  for (const auto& l : WIND_LABELS)
    if (l.key == "cap_dc_mw") return l;
  throw std::logic_error("no wind label for cap_dc_mw");
}

// Index 0 gives "a". The longest case is PV, with sixteen priced items "a" to "p", then storage
// "q" and the balancing row "r"; beyond index 25 the result would no longer be a letter.
std::string letter(std::size_t index) {
  return std::string(1, static_cast<char>('a' + index));
}

// An index outside the series gives NaN, which fmt_num shows as the dash, so a short or empty
// series leaves a gap in the table and not an invented figure.
double element(const engine::Series& s, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < s.size() ? s[static_cast<std::size_t>(i)] : engine::kNaN;
}

// One item row of blocks 2 to 4. A row without a price or amount shows empty
// texts; a row without a label or note shows an empty (editable) text.
struct ItemRow {
  // Takes what every row has. The price unit, the role and the read-only flag keep their defaults
  // unless the caller sets them before handing the row to item_row, as the storage, balancing and
  // pre-development rows do.
  ItemRow(int section, std::string code, std::string text, std::string text_en,
          std::optional<double> unit_price, std::optional<double> total, std::string remark,
          std::string remark_en, std::string param_key)
      : sec(section),
        letter(std::move(code)),
        label(std::move(text)),
        label_en(std::move(text_en)),
        price(unit_price),
        amount(total),
        note(std::move(remark)),
        note_en(std::move(remark_en)),
        param(std::move(param_key)) {}

  // Section and letter together make the row's key, such as "4a", so letters need to be unique
  // only within one section.
  int sec;
  std::string letter;
  std::string label;
  std::string label_en;
  std::optional<double> price;   // model currency per W (per Wh for storage)
  std::optional<double> amount;  // 万 of the model currency
  std::string note;
  std::string note_en;
  std::string param;
  const UnitDef* price_unit = &unit::kPricePerW;
  std::string role;
  bool read_only = false;
};

// Writes rows and cells to a writer it does not own. It holds writer and Money by reference, so
// both must outlive it, and it keeps no record of what is open: pairing open_row with close_row is
// up to the caller. The methods are const although they write, since only the referenced writer
// changes.
class Builder {
 public:
  Builder(JsonWriter& w, const Money& money) : w_(w), money_(money) {}

  // A figure of the model in unit `def`, as shown, with `decimals` decimals.
  std::string figure(const UnitDef& def, double model_value, int decimals) const {
    // Converts before rounding, so the decimals apply to the shown currency and not to the
    // model's.
    return fmt_num(money_.of(def, model_value), decimals);
  }
  Json unit(const UnitDef& def) const { return unit_json(money_.unit(def)); }
  // At any other rate the cells hold converted prices, while the parameters behind them are in the
  // model currency, so item_row then marks the price as not editable.
  bool prices_editable() const { return money_.rate == 1.0; }

  // {cls, cells: [...]}: the row is left open for its cells.
  void open_row(std::string_view cls) const {
    // Enters the cells array at once, so no member can be added to the row afterwards. item_row
    // needs more members and therefore writes its own opening.
    w_.begin_object();
    w_.member("cls", cls);
    w_.key("cells");
    w_.begin_array();
  }
  // Ends the array first, then the row object; item_row relies on it too, having opened the same
  // two levels.
  void close_row() const {
    w_.end_array();
    w_.end_object();
  }

  // A caption: the label, with its unit where it has one.
  void head(std::string_view zh, std::string_view en, const Unit& u, std::string_view align = {}) const {
    // With a unit the caption becomes a message with label and unit as separate arguments instead
    // of one joined text.
    if (u.empty()) {
      label_cell(w_, zh, en, 1, align);
      return;
    }
    message_cell(w_, msg::kDecisionHeadUnit, {{"label", label_arg(zh, en)}, {"unit", unit_json(u)}}, 1,
                 align);
  }
  void head(std::string_view zh, std::string_view en, const UnitDef& def = unit::kNone) const {
    head(zh, en, money_.unit(def));
  }

  // A figure cell of the first block: its text and its unit.
  void value(const std::string& text, const Unit& u) const {
    // open_cell leaves the cell object open, which is what allows the unit to be added before
    // end_object. A figure without a unit gets no "u" member at all.
    open_cell(w_, text, 1, "center");
    if (!u.empty()) w_.member("u", unit_json(u));
    w_.end_object();
  }
  void value(const std::string& text, const UnitDef& def = unit::kNone) const {
    value(text, money_.unit(def));
  }

  // The flag is "sub" for subtotals and "bal" for balances, and its value, such as "s2" or "b1",
  // tells the cells apart. The amount comes in as 万 of the model currency and is converted here.
  void amount_cell(double wan, int span, std::string_view align, bool strong, std::string_view flag,
                   std::string_view flag_value) const {
    open_cell(w_, figure(unit::kMoney, wan, 1), span, align, strong);
    w_.member(flag, flag_value);
    w_.member("u", unit(unit::kMoney));
    w_.end_object();
  }

  // Five cells over six columns, the note taking two. The item, subtotal and balance rows fill the
  // same six, so a change of width here has to be made in all of them.
  void head_row() const {
    open_row("subhead");
    label_cell(w_, "编号", "No.", 1, "center");
    label_cell(w_, "内容", "Content");
    message_cell(w_, msg::kDecisionPriceHead,
                 {{"price", unit(unit::kPricePerW)}, {"storage", unit(unit::kPricePerWh)}}, 1, "right");
    head("金额", "Amount", money_.unit(unit::kMoney), "right");
    label_cell(w_, "备注", "Note", 2);
    close_row();
  }

  // An editable text (the label or the note of an item), or a fixed one.
  void text_cell(std::string_view zh, std::string_view en, bool editable, int span = 1) const {
    if (zh.empty()) {
      open_cell(w_, "", span);
    } else {
      open_label_cell(w_, zh, en, span);
    }
    // An empty editable cell states its value as "", whereas a labelled one leaves its text to the
    // label.
    if (editable) {
      w_.member("input", "text");
      if (zh.empty()) w_.member("value", "");
    }
    w_.end_object();
  }

  void item_row(const ItemRow& r) const {
    const bool editable = !r.read_only;
    std::string price_text, price_value;
    // Without a price both texts stay empty. A price of exactly zero shows the dash, but its value
    // member still carries the number.
    if (r.price) {
      const double shown = money_.of(*r.price_unit, *r.price);
      price_text = *r.price == 0.0 ? std::string(DASH) : fmt_num(shown, 4);
      price_value = fmt_general(shown);
    }

    w_.begin_object();
    w_.member("cls", "item");
    w_.member_integer("sec", r.sec);
    w_.member("key", std::to_string(r.sec) + r.letter);
    // Compares addresses, not contents, so price_unit has to point at the shared constant; a copy
    // of the unit would be marked "W".
    w_.member("unit", r.price_unit == &unit::kPricePerWh ? "Wh" : "W");
    w_.member("param", r.param);
    w_.member("role", r.role);
    w_.key("cells");
    w_.begin_array();
    cell(w_, r.letter);
    text_cell(r.label, r.label_en, editable);
    open_cell(w_, price_text, 1, "right");
    // The member is written in either case, with null standing for a price that cannot be edited.
    w_.key("input");
    if (editable && prices_editable()) {
      w_.text("num");
    } else {
      w_.null();
    }
    w_.member("value", price_value);
    w_.member("u", unit(*r.price_unit));
    w_.end_object();
    open_cell(w_, r.amount ? figure(unit::kMoney, *r.amount, 1) : std::string(), 1, "right");
    w_.member("amount", true);
    // Unlike the text of the cell this is the unconverted amount in 万 of the model currency, and a
    // row without an amount counts as 0.
    w_.member_number("value", r.amount.value_or(0.0));
    w_.member("u", unit(unit::kMoney));
    w_.end_object();
    text_cell(r.note, r.note_en, editable, 2);
    close_row();
  }

  // Section 2 gives the marker "s2". The blank cells keep the sum under the amount column.
  void subtotal_row(int sec, double value) const {
    open_row("subtotal");
    cell(w_, "");
    label_cell(w_, "小计", "Subtotal", 1, {}, true);
    cell(w_, "");
    amount_cell(value, 1, "right", true, "sub", "s" + std::to_string(sec));
    cell(w_, "", 2);
    close_row();
  }

  // A balance row; the last one names the EPC unit price, a message whose
  // "price" argument the page keeps current while prices are edited.
  void balance_row(std::string_view zh, std::string_view en, double value, std::string_view which,
                   std::optional<double> epc_price = std::nullopt) const {
    open_row("balance");
    cell(w_, "");
    label_cell(w_, zh, en, 1, {}, true);
    amount_cell(value, 2, "left", true, "bal", which);
    // Either branch fills two columns, so balance rows are equally wide with and without the EPC
    // price.
    if (epc_price) {
      open_message_cell(
          w_, msg::kDecisionEpcPrice,
          {{"price", figure(unit::kPricePerW, *epc_price, 2)}, {"unit", unit(unit::kPricePerW)}}, 2);
      w_.member("epc", true);
      w_.end_object();
    } else {
      cell(w_, "", 2);
    }
    close_row();
  }

  // A numbered section title across the table.
  void section_row(std::string_view number, std::string_view zh, std::string_view en) const {
    open_row("sect");
    // The number travels as a member of its own and is not part of the title text.
    open_label_cell(w_, zh, en, 8);
    w_.member("number", number);
    w_.end_object();
    close_row();
  }

 private:
  JsonWriter& w_;
  const Money& money_;
};

}  // namespace

const std::span<const DecisionItemList> DECISION_ITEMS{kItemLists};

// Pairs each item of the project's type with its price parameter and prices it by capacity. All
// items are returned, 其他 included; write_decision removes that one itself.
std::vector<DecItem> dec_items(const engine::Params& p, double capacity_mw) {
  const DecisionItemList& list = items_of(p.gen_type);
  std::vector<DecItem> out;
  out.reserve(list.items.size());
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const DecisionItem& item = list.items[i];
    // Parameters are read by name through JSON, and anything that is not a number counts as a
    // price of zero.
    const Json price_json = engine::get_param(p, item.param_key);
    const double price = price_json.is_number() ? price_json.get<double>() : 0.0;
    // The factor turns MW times a price per W into 万: 10 MW at 2 per W is 20 million, or 2000 万.
    out.push_back({letter(i), std::string(item.label), std::string(en(item.label)), price,
                   price * capacity_mw * engine::kWanPerMwYuanPerW, std::string(item.param_key)});
  }
  return out;
}

// Parses the streamed text, so the object and the stream cannot drift apart.
Json build_decision(const engine::ModelResult& m, const Money& money) {
  return Json::parse(write_json([&](JsonWriter& w) { write_decision(w, m, money); }));
}

void write_decision(JsonWriter& w, const engine::ModelResult& m, const Money& money) {
  const engine::Params& p = m.p;
  const engine::Metrics& mt = m.metrics;
  // A wind farm has one rated capacity; the prices are per W of it, as the
  // PV prices are per W of DC capacity.
  const bool wind = p.gen_type == "wind";
  // Runs before anything is written, so an invalid type throws while the writer is still
  // untouched.
  const DecisionItemList& list = items_of(p.gen_type);
  const std::string_view other_key = list.items.back().param_key;
  const double dc = p.cap_dc_mw;
  const double ac = p.cap_ac_mw;
  const Builder b(w, money);

  // Derived quantities (万 of the model currency unless stated).
  const double financing_fee = 0.0;
  // The financing fee is fixed at zero but kept in the sum, so that row d and the subtotal of
  // block 2 would stay in step if it ever got a value.
  const double s2_total = p.idc + p.owner_mgmt_fee + p.working_capital + financing_fee;
  // For example 50 MW AC with a ratio of 0.2 and 2 hours gives 20 MWh.
  const double storage_mwh = ac * p.storage_ratio * p.storage_duration;
  // Without storage the division would be by zero; a price of 0 makes the storage row show the
  // dash instead.
  const double storage_price =
      storage_mwh != 0.0 ? p.stor_initial_inv / (storage_mwh * engine::kWanPerMwYuanPerW) : 0.0;  // per Wh
  std::vector<DecItem> items = dec_items(p, dc);
  // The letters were given out before this step. Because the removed item is the last one, they
  // still run without a gap and letter(items.size()) is the next free one.
  std::erase_if(items, [&](const DecItem& item) { return item.param_key == other_key; });
  double fixed_epc = p.storage_epc;
  for (const auto& item : items) fixed_epc += item.amount;
  // What the other parts leave of the total. With a total of 10000, block 2 at 800,
  // pre-development at 200 and fixed EPC items of 8500, it is 500 and the EPC total 9000. It turns
  // negative when the fixed items exceed what is left.
  const double balancing = p.total_investment - s2_total - p.predev - fixed_epc;
  const double epc_total = fixed_epc + balancing;
  double opex_sum = 0.0;
  // One index outside the series makes the sum NaN, so the average shows as the dash and not as a
  // figure that is too low.
  for (int j = 0; j < m.a; ++j) opex_sum += element(m.opex, m.t + j);
  const double avg_om =
      m.a > 0 ? opex_sum / m.a * engine::kWan / (dc * engine::kKwPerMw) : engine::kNaN;  // per kW

  // Project names: the user's, else one made of the capacity.
  const std::string caps_dc = fmt_num(dc, 0), caps_ac = fmt_num(ac, 0);
  const std::string capacity = wind ? caps_dc + " MW" : caps_dc + " MW DC / " + caps_ac + " MW AC";
  // Trimmed first, so a name of blanks counts as none. The two languages are filled in separately:
  // a project with only a Chinese name still gets a generated English one.
  std::string name_zh(base::trim(p.project_name));
  if (name_zh.empty()) name_zh = "Vessik 项目 — " + capacity + " " + (wind ? "风电" : "光伏") + "项目";
  std::string name_en(base::trim(p.project_name_en));
  if (name_en.empty()) name_en = "Vessik Project — " + capacity + " " + (wind ? "Wind" : "PV") + " Project";

  const double ratio_pct = p.storage_ratio * engine::kPercent;
  // A ratio of 0.2 with 2 hours reads "20% / 2h"; a ratio that is not finite shows the dash before
  // the percent sign.
  const std::string storage_text =
      (std::isfinite(ratio_pct) ? fmt_fixed(ratio_pct, 0, false) : std::string(DASH)) + "% / " +
      fmt_general(p.storage_duration) + "h";
  // Subtracting in floating point may leave a tiny remainder. The limit of 0.05 is half of the
  // last decimal with which amounts are shown.
  double b3 = p.total_investment - s2_total - p.predev - epc_total;
  if (std::fabs(b3) < 0.05) b3 = 0.0;  // zero up to rounding by construction

  w.begin_object();
  w.member("type", "decision");
  w.member("title", std::string(kDecisionTable) + "（" + (wind ? "风电" : "光伏") + "）");
  w.member("title_en", std::string("Decision Template (") + (wind ? "Wind" : "PV") + ")");
  w.member("gen_type", p.gen_type);
  // These numbers go out unconverted, the total in 万 of the model currency, whatever currency the
  // cells show.
  w.member_number("dc_mw", dc);
  w.member_number("storage_mwh", storage_mwh);
  w.member_number("total_inv", p.total_investment);
  // What the page multiplies an amount (万 of the model currency) and a price by to show it.
  w.member_number("money_factor", money.amount_factor());
  w.member_number("price_factor", money.rate);
  // An array of blocks, each itself an array of rows.
  w.key("blocks");
  w.begin_array();

  // Block 1: project measurements and total investment, eight columns.
  w.begin_array();
  b.open_row("banner");
  message_cell(w, msg::kDecisionBanner, {{"name", label_arg(name_zh, name_en)}}, 8);
  b.close_row();
  b.open_row("unit-row");
  message_cell(w, msg::kDecisionUnitRow,
               {{"money", b.unit(unit::kMoney)},
                {"price", b.unit(unit::kPricePerW)},
                {"storage", b.unit(unit::kPricePerWh)}},
               8, "right");
  b.close_row();
  b.section_row("1", "项目测算情况", "Project Measurements");
  // For this reason the rent below is printed with plain fmt_num and this fixed unit; b.figure
  // would apply the display currency's rate to a dollar amount.
  const Unit rent_unit = unit_of(unit::kPricePerHaYear, "USD");  // the rent is given in US dollars
  b.open_row("subhead");
  // The PV caption names MW in its text and so takes no unit, while the wind label gets the unit
  // added.
  if (wind) {
    const TechnologyLabel& rated = rated_capacity_label();
    b.head(rated.zh, rated.en, unit::kMegawatt);
  } else {
    b.head("交流/直流容量（MW）容配比", "AC/DC capacity ratio");
  }
  b.head("电价（不含税）", "Electricity Price", unit::kPricePerKwh);
  b.head("首年利用小时", "First Year Hours", unit::kHours);
  b.head("储能比例 / 配置小时数", "Storage Ratio/Duration");
  b.head("DSCR 偿债备付率（min/avg）", "DSCR (min/avg)");
  b.head("项目占地", "Land", unit::kHectare);
  b.head("年租金标准", "Annual Rent", rent_unit);
  b.head("土地补偿", "Land Compensation", unit::kMoneyPerYear);
  b.close_row();
  // Captions and values are matched by position alone: each "subhead" row has eight cells, and the
  // "val" row after it must list its figures in the same order.
  b.open_row("val");
  // For PV the AC figure comes first, as in the caption, although the prices are per W of DC.
  b.value(wind ? caps_dc : caps_ac + " / " + caps_dc, unit::kMegawatt);
  b.value(b.figure(unit::kPricePerKwh, p.tariff, 4), unit::kPricePerKwh);
  b.value(fmt_num(element(m.hours, m.t), 0), unit::kHours);
  b.value(storage_text);
  b.value(fmt_num(mt.min_dscr, 2) + " / " + fmt_num(mt.avg_dscr, 2));
  b.value(fmt_num(p.land_area, 1), unit::kHectare);
  b.value(fmt_num(p.land_rent_usd, 0), rent_unit);
  b.value(b.figure(unit::kMoneyPerYear, p.land_comp_annual, 1), unit::kMoneyPerYear);
  b.close_row();
  b.open_row("subhead");
  b.head("项目总投资", "Total Investment", unit::kMoney);
  b.head("全投资 IRR", "Project IRR");
  b.head("资本金 IRR", "Equity IRR");
  b.head("其中：电站总投资", "Station Investment", unit::kMoney);
  b.head("储能投资（含电池更换按折现率计的现值）",
         "Storage Investment incl. Battery Replacements at Present Value (Discount Rate)", unit::kMoney);
  b.head("储能动态投资造价", "Storage Cost", unit::kPricePerWh);
  b.head("电站动态投资造价", "Station Cost", unit::kPricePerW);
  b.head("平均运维成本", "Avg O&M Cost", unit::kPricePerKw);
  b.close_row();
  b.open_row("val");
  b.value(b.figure(unit::kMoney, p.total_investment, 1), unit::kMoney);
  b.value(fmt_pct(mt.project_irr, 2), unit::kPercent);
  b.value(fmt_pct(mt.equity_irr, 2), unit::kPercent);
  b.value(b.figure(unit::kMoney, p.station_invest, 1), unit::kMoney);
  b.value(b.figure(unit::kMoney, p.storage_invest, 1), unit::kMoney);
  b.value(b.figure(unit::kPricePerWh, storage_price, 4), unit::kPricePerWh);
  // The reverse of the step in dec_items: an amount in 万 divided by capacity gives a price per W.
  b.value(b.figure(unit::kPricePerW, p.station_invest / (dc * engine::kWanPerMwYuanPerW), 2),
          unit::kPricePerW);
  b.value(b.figure(unit::kPricePerKw, avg_om, 2), unit::kPricePerKw);
  b.close_row();
  b.open_row("subtotal");
  // The spans 4, 3 and 1 add up to the eight columns of this block.
  label_cell(w, "小计 — 项目总投资", "Subtotal — Total Investment", 4, {}, true);
  b.amount_cell(p.total_investment, 3, "right", true, "sub", "s1");
  cell(w, "");
  b.close_row();
  b.open_row("note-row");
  message_cell(w, msg::kDecisionEstimate,
               {{"irr", fmt_pct(mt.project_irr, 2)},
                {"amount", b.figure(unit::kMoney, p.total_investment, 1)},
                {"unit", b.unit(unit::kMoney)}},
               8);
  b.close_row();
  w.end_array();

  // Block 2: interest during construction, owner's fee, working capital.
  const auto per_w = [&](double amount) { return amount / (dc * engine::kWanPerMwYuanPerW); };
  w.begin_array();
  b.section_row("2", "建设期利息和业主管理费", "Construction Period Interest & Owner Mgmt Fees");
  b.head_row();
  // The unit price is worked back from the amount, and the empty last argument says that no form
  // parameter stands behind the row.
  b.item_row(
      ItemRow{2, "a", "建设期利息", "Interest during construction period", per_w(p.idc), p.idc, "", "", ""});
  b.item_row(ItemRow{2, "b", "业主管理费（含电站+储能）", "Owner mgmt fee (Station+Storage)",
                     per_w(p.owner_mgmt_fee), p.owner_mgmt_fee, "", "", ""});
  b.item_row(ItemRow{2, "c", "流动资金", "Working capital", per_w(p.working_capital), p.working_capital, "",
                     "", ""});
  b.item_row(
      ItemRow{2, "d", "融资费", "Financing fee", 0.0, financing_fee, "本模型未单列", "Not modeled", ""});
  // A blank line to fill in: the label and the note are editable, while price and amount show
  // nothing.
  b.item_row(ItemRow{2, "e", "", "", std::nullopt, std::nullopt, "", "", ""});
  b.subtotal_row(2, s2_total);
  // The first link of the chain; the next balance takes pre-development off this figure, and the
  // last takes off the EPC total.
  b.balance_row("结余 = (1) − (2)", "Balance = (1) − (2)", p.total_investment - s2_total, "b1");
  w.end_array();

  // Block 3: pre-development, read from the form's parameter.
  w.begin_array();
  b.section_row("3", "前期开发阶段（项目前期开发费）", "Pre-development Stage (pre-development cost)");
  b.head_row();
  ItemRow predev{3,
                 "a",
                 "项目前期开发费",
                 "Pre-development Cost",
                 p.predev_price_per_w,
                 p.predev,
                 "引用左侧「项目前期开发费」参数，如需修改请到参数列表",
                 "Referenced from the left-hand parameter list",
                 "predev_price_per_w"};
  // Fixes the label, the note and the price even when the table is shown in the model currency.
  // The parameter key is still written.
  predev.read_only = true;
  b.item_row(predev);
  b.item_row(ItemRow{3, "b", "", "", std::nullopt, std::nullopt, "", "", ""});
  b.subtotal_row(3, p.predev);
  b.balance_row("结余 = (1) − (2) − (3)", "Balance = (1) − (2) − (3)",
                p.total_investment - s2_total - p.predev, "b2");
  w.end_array();

  // Block 4: the EPC contract item by item, closed by the balancing row.
  w.begin_array();
  b.section_row("4", "EPC 总包工程部分", "EPC General Contracting");
  b.head_row();
  for (const auto& item : items)
    b.item_row(
        ItemRow{4, item.letter, item.label, item.label_en, item.price, item.amount, "", "", item.param_key});
  ItemRow storage{4,
                  letter(items.size()),
                  "储能系统和工程",
                  "Energy Storage Systems & Engineering",
                  storage_price,
                  p.stor_initial_inv,
                  "",
                  "",
                  ""};
  // Has to be set before item_row, which takes both the shown unit and the "Wh" marker from this
  // pointer.
  storage.price_unit = &unit::kPricePerWh;
  b.item_row(storage);
  // The amount is the balance computed above, not the price parameter of 其他, and the unit price
  // follows from it. A capacity of zero gives a price of 0 in place of a division by zero.
  ItemRow adjust{4,
                 letter(items.size() + 1),
                 "其他",
                 "Others",
                 dc != 0.0 ? per_w(balancing) : 0.0,
                 balancing,
                 "按第 3 项结余反推",
                 "Back-solved from balance",
                 std::string(other_key)};
  // The role sets this row apart from the priced items, whose role stays empty.
  adjust.role = "adj";
  b.item_row(adjust);
  // Includes the balancing row, so it equals the total less blocks 2 and 3.
  b.subtotal_row(4, epc_total);
  b.balance_row("结余 = (1) − (2) − (3) − (4)", "Balance = (1) − (2) − (3) − (4)", b3, "b3",
                per_w(epc_total));
  w.end_array();

  w.end_array();
  w.end_object();
}

}  // namespace trevna::schema
