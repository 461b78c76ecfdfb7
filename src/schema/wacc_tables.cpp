/*
 * Rebuilds the WACC calculation from a model result and the live market data and lays it out as
 * display tables. wacc_core gathers the inputs once per table, and WaccCore::col derives the rates
 * for one currency from them. The step table shows the selected currency, the comparison sets it
 * beside a reference and the local currency, and the sensitivity grid varies Rd and CRP around the
 * same inputs; build_wacc_pack joins the three. Notes carry both Chinese text and a message
 * reference, so the page can show them in another language.
 */
#include "schema/wacc_tables.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/messages.h"
#include "schema/structured.h"
#include "schema/table_names.h"
#include "wacc/live_data.h"
#include "wacc/reference_data.h"
#include "wacc/spreads.h"

namespace trevna::schema {
namespace {

// Separates a footer's own text from the data-source line.
constexpr std::string_view kFooterSep = "\u3000｜\u3000";

// A fraction as a percent number with `decimals` decimals ("%" not included).
std::string pct_num(double fraction, int decimals) {
  // Rates are held as fractions throughout, so 0.0841 with 2 decimals gives "8.41".
  return fmt_fixed(fraction * 100.0, decimals);
}
std::string pct(double fraction, int decimals) {
  return pct_num(fraction, decimals) + "%";
}

std::string text_field(const Json& record, std::string_view key) {
  if (!record.is_object()) return {};
  auto it = record.find(key);
  return (it != record.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// The first `count` characters (code points) of a UTF-8 text.
std::string first_chars(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size() && seen < count; ++seen) {
    // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so the cut never
    // splits a character. A text shorter than the count comes back whole.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// The sensitivity grid's axes.
constexpr std::array<double, 5> kGridRd{0.04, 0.06, 0.08, 0.10, 0.12};
// The CRP values have their column headings typed out in kGridCols, after the corner cell; change
// the two together, or a column will carry the wrong heading.
constexpr std::array<double, 5> kGridCrp{0.02, 0.04, 0.06, 0.0841, 0.10};
constexpr std::array<std::string_view, 6> kGridCols{"Rd ＼ CRP", "2.0%", "4.0%", "6.0%", "8.41%", "10.0%"};

// Index of the value nearest to x; the earlier one on an exact tie.
std::size_t nearest(const std::array<double, 5>& values, double x) {
  std::size_t best = 0;
  // The strict comparison is what keeps the earlier value on a tie. A value outside the axis lands
  // on its end: 0.20 on the Rd axis gives index 4. With NaN no comparison holds, so the result is
  // index 0.
  for (std::size_t i = 1; i < values.size(); ++i)
    if (std::abs(values[i] - x) < std::abs(values[best] - x)) best = i;
  return best;
}

// The rating class as a message: its word in each language.
Json class_ref(std::string_view rating) {
  const std::string_view key = wacc::country_class(rating);
  // Any class other than "ig" and "hy" is shown as frontier.
  return message_ref(key == "ig"   ? msg::kWaccClassIg
                     : key == "hy" ? msg::kWaccClassHy
                                   : msg::kWaccClassFrontier);
}

// A message and its Chinese text, which must be the text the table always showed.
struct Note {
  std::string text;
  Json message;
};
Note note(const Message& m, Json args = Json::object()) {
  // The text must be made first, because the next line moves the arguments away.
  std::string text = message_text(m, args);
  return {std::move(text), message_ref(m, std::move(args))};
}

Json cols_json(std::initializer_list<std::string> cols) {
  Json out = Json::array();
  for (const auto& c : cols) out.push_back(c);
  return out;
}

}  // namespace

double WaccCore::rf_of(std::string_view code) const {
  if (code == "CNY") return rf_cny;
  if (code == "USD") return rf_usd;
  // A local rate of exactly 0 counts as not given and falls back to the USD rate, as does an
  // unknown code. CNY and USD are tested earlier, so they keep their own rates even when one of
  // them is the local currency.
  if (code == "LOCAL" || (!local.empty() && code == local)) return rf_local != 0.0 ? rf_local : rf_usd;
  return rf_usd;
}

WaccColumn WaccCore::col(std::string_view code) const {
  WaccColumn c;
  c.rf = rf_of(code);
  // With rf 3%, bl 1.0, erp 5% and crp 1%, Re is 9%. Method 1 with ds 1% and cs 1.5% gives Rd
  // 5.5%, or 4.125% after 25% tax. At ev 0.3 and dv 0.7 the WACC is 2.7% + 2.8875% = 5.5875%.
  c.re = c.rf + bl * erp + crp;
  // Method 1 builds Rd on the currency's own risk-free rate, so it differs between columns; any
  // other method uses the one given rate for every currency.
  c.rd = method == 1 ? c.rf + ds + cs : rd_inv;
  c.rd_after_tax = c.rd * (1.0 - tc);
  c.wacc = ev * c.re + dv * c.rd * (1.0 - tc);
  return c;
}

WaccCore wacc_core(const engine::ModelResult& m, const Json& live) {
  const engine::Params& p = m.p;
  WaccCore core;
  // The equity weight is derived from the debt ratio, so the two weights sum to 1.
  core.ev = 1.0 - p.debt_ratio;
  core.dv = p.debt_ratio;
  core.tc = p.tax_rate;
  core.bu = p.beta_u;
  core.bl = m.beta_l;
  core.erp = p.erp;
  core.crp = p.crp;
  core.ds = p.country_def_spread;
  core.cs = p.credit_spread;
  core.method = p.rd_method;
  core.country = p.wacc_country;
  // The rating needs the country set above, and the class label and adder below need the rating;
  // keep this order.
  core.rating = wacc::country_rating(live, core.country);
  core.sector = p.wacc_sector;
  core.sel = p.wacc_ccy;
  core.local = std::string(wacc::local_ccy_of(core.country));
  // The reference is USD unless USD is the selected currency, in which case it is CNY. A model in
  // a local currency is therefore compared with USD.
  core.other = core.sel == "USD" ? "CNY" : "USD";
  core.cls = std::string(wacc::country_class_label(core.rating));
  core.adder = wacc::country_class_adder(core.rating);
  core.rd_inv = p.wacc_rd;
  core.rf_usd = p.risk_free_rate_usd;
  core.rf_cny = p.risk_free_rate_cny;
  core.rf_local = p.risk_free_rate_local;
  // Stores a pointer, not a copy: the live data must outlive the returned core wherever that
  // pointer is used.
  core.live = &live;
  return core;
}

std::string ccy_disp(std::string_view code, std::string_view local) {
  // Only the "LOCAL" code uses the second argument, to name the actual currency; if that currency
  // is not in the list, a general label is shown. Other codes are looked up by themselves, and an
  // empty one becomes a dash.
  if (code == "LOCAL") {
    if (const auto* c = wacc::find_local_ccy(local))
      return "本国货币 " + std::string(c->cn) + " " + std::string(local);
    return "本国货币 Local";
  }
  if (code == "CNY") return "人民币 RMB";
  if (code == "USD") return "美元 USD";
  if (const auto* c = wacc::find_local_ccy(code)) return std::string(c->cn) + " " + std::string(code);
  return code.empty() ? std::string(DASH) : std::string(code);
}

std::string ccy_disp_en(std::string_view code, std::string_view local) {
  // Keeps the same cases in the same order as ccy_disp, so the two header rows of the comparison
  // name the same currencies.
  if (code == "LOCAL") {
    if (const auto* c = wacc::find_local_ccy(local))
      return "Local " + std::string(c->en) + " " + std::string(local);
    return "Local currency";
  }
  if (code == "CNY") return "Chinese Yuan RMB";
  if (code == "USD") return "US Dollar USD";
  if (const auto* c = wacc::find_local_ccy(code)) return std::string(c->en) + " " + std::string(code);
  return code.empty() ? std::string(DASH) : std::string(code);
}

Json live_note_msg(const Json& live) {
  const std::string source = text_field(live, "source");
  // A source other than "live" or "cache", including a missing one, is reported as fallback data.
  Json args = {{"source", message_ref(source == "live"    ? msg::kMarketSourceLive
                                      : source == "cache" ? msg::kMarketSourceCache
                                                          : msg::kMarketSourceFallback)}};
  const std::string asof = text_field(live, "asof");
  // Sixteen characters of a YYYY-MM-DDTHH:MM:SS time stop after the minutes; the T then becomes a
  // space.
  std::string fetched = first_chars(text_field(live, "fetched_at"), 16);
  for (char& ch : fetched)
    if (ch == 'T') ch = ' ';
  if (!asof.empty()) args["asof"] = asof;
  if (!fetched.empty()) args["fetched"] = fetched;
  // One message for each combination of the two optional times, so no sentence is left with an
  // unfilled placeholder.
  const Message& m = asof.empty() ? (fetched.empty() ? msg::kWaccDataSource : msg::kWaccDataSourceFetched)
                     : fetched.empty() ? msg::kWaccDataSourceAsof
                                       : msg::kWaccDataSourceAsofFetched;
  return message_ref(m, std::move(args));
}

std::string live_note(const Json& live) {
  // Reads the text back from the message reference, so the footer's Chinese line and its message
  // come from the same choice and arguments.
  const Json note = live_note_msg(live);
  return message_text(*find_message(note["code"].get<std::string>()), note["args"]);
}

// A footer of its own text and the data-source line: the Chinese text joined
// by the separator, and the list of the two messages, which the page joins the same way.
void set_footer(Json& table, const Note& own, const Json& live) {
  table["footer"] = own.text + std::string(kFooterSep) + live_note(live);
  table["footer_msg"] = Json::array({own.message, live_note_msg(live)});
}

Json build_wacc(const engine::ModelResult& m, const Json& live) {
  const WaccCore k = wacc_core(m, live);
  const WaccColumn c = k.col(k.sel);
  // The adder is already a percent number, unlike the other rates, so it is formatted without the
  // factor of 100.
  const std::string adder = fmt_fixed(k.adder, 2);
  const std::string dash(DASH);

  // A selection that is neither CNY nor USD is described as local, with the country's currency
  // code or a dash.
  const Note rf_note = k.sel == "CNY" ? note(msg::kWaccRfCny)
                       : k.sel == "USD"
                           ? note(msg::kWaccRfUsd)
                           : note(msg::kWaccRfLocal, {{"currency", k.local.empty() ? dash : k.local}});
  // Follows the same method test as WaccCore::col, so the explanation matches how Rd was obtained.
  // The synthetic note lists the three parts that add up to it.
  const Note rd_note =
      k.method == 1
          ? note(msg::kWaccRdSynthetic,
                 {{"rf", pct(c.rf, 3)}, {"default_spread", pct(k.ds, 2)}, {"credit_spread", pct(k.cs, 2)}})
          : note(msg::kWaccRdInvestor);
  const Note class_note =
      note(msg::kWaccCountryClass, {{"class", class_ref(k.rating)}, {"adder", adder + "%"}});
  const Note spread_note =
      note(msg::kWaccCreditSpreadBasis, {{"class", class_ref(k.rating)}, {"adder", adder + "%"}});
  // A row whose note is a message: the text as before, and the message beside it.
  auto noted = [](Json row, const Note& n) {
    // The row is a by-value copy, so the message is added before the finished row goes into the
    // table.
    row["note_msg"] = n.message;
    return row;
  };

  Json rows = Json::array();
  rows.push_back(def_row("权益占比 E/V", pct_num(k.ev, 2), "%", "1 − 债务占比"));
  rows.push_back(def_row("债务占比 D/V", pct_num(k.dv, 2), "%", "债务占比"));
  rows.push_back(def_row("所得税率 Tc", pct_num(k.tc, 2), "%"));
  rows.push_back(noted(
      def_row("项目所在国", k.country.empty() ? dash : wacc::country_label(k.country), dash, class_note.text),
      class_note));
  rows.push_back(def_row("所属行业", k.sector.empty() ? dash : k.sector, dash, "行业无杠杆贝塔取数口径"));
  rows.push_back(def_row("无杠杆 βu", fmt_fixed(k.bu, 4), dash, "行业无杠杆贝塔"));
  rows.push_back(def_row("杠杆 βL", fmt_fixed(k.bl, 4), dash, "βu × [1 + (1−Tc) × D/E]"));
  rows.push_back(def_row("WACC 采用币种", ccy_disp(k.sel, k.local), dash, "所选币种的 WACC 即模型折现率"));
  rows.push_back(noted(def_row("无风险利率 Rf", pct_num(c.rf, 4), "%", rf_note.text), rf_note));
  rows.push_back(def_row("股权风险溢价 ERP", pct_num(k.erp, 4), "%", "成熟市场 ERP"));
  // A country without a rating is shown as "NR", so the message still has a value to fill in.
  const Note rating_note =
      note(msg::kWaccCountryRating,
           {{"country", k.country}, {"rating", k.rating.empty() ? std::string("NR") : k.rating}});
  rows.push_back(noted(def_row("国别风险溢价 CRP", pct_num(k.crp, 4), "%", rating_note.text), rating_note));
  rows.push_back(def_row("国别违约利差", pct_num(k.ds, 4), "%", "Velmaris ctryprem"));
  rows.push_back(noted(def_row("信用利差", pct_num(k.cs, 4), "%", spread_note.text), spread_note));
  rows.push_back(def_row("权益成本 Re", pct_num(c.re, 4), "%", "Rf + βL × ERP + CRP"));
  rows.push_back(noted(def_row("债务成本 Rd", pct_num(c.rd, 4), "%", rd_note.text), rd_note));
  rows.push_back(def_row("税后债务成本", pct_num(c.rd_after_tax, 4), "%", "Rd × (1 − Tc)"));
  // The formula in the note is the one WaccCore::col applies; change both together. The "total"
  // class marks this as the result row.
  rows.push_back(def_row("WACC", pct_num(c.wacc, 4), "%", "E/V × Re + D/V × Rd × (1 − Tc)", "total"));

  Json table = {{"type", "def"},
                {"title", "WACC 计算表"},
                {"title_en", "WACC Calculation"},
                {"cols", Json::array({"项目", "数值", "单位", "说明"})},
                {"cols_en", en_list({"项目", "数值", "单位", "说明"})},
                {"rows", std::move(rows)}};
  // The weights and tax rate print without decimals and the rates with four, while the WACC comes
  // from unrounded values. Recomputing it from the printed figures can therefore give a slightly
  // different number.
  set_footer(table,
             note(msg::kWaccStepsFormula, {{"ev", pct(k.ev, 0)},
                                           {"re", pct(c.re, 4)},
                                           {"dv", pct(k.dv, 0)},
                                           {"rd", pct(c.rd, 4)},
                                           {"tc", pct(k.tc, 0)},
                                           {"wacc", pct(c.wacc, 4)}}),
             live);
  return table;
}

Json build_wacc_compare(const engine::ModelResult& m, const Json& live) {
  const WaccCore k = wacc_core(m, live);
  const bool has_local = !k.local.empty();
  const WaccColumn sel = k.col(k.sel);
  const WaccColumn other = k.col(k.other);
  // The empty column is only a placeholder: without a local currency, rate_row prints dashes and
  // never reads it.
  const WaccColumn local = has_local ? k.col(k.local) : WaccColumn{};
  const std::string dash(DASH);

  // The headings run label, selected, reference, local; rate_row fills its cells in that same
  // order.
  Json cols =
      cols_json({"口径", ccy_disp(k.sel, k.local) + "（本模型）", ccy_disp(k.other, k.local) + "（对照）",
                 has_local ? ccy_disp(k.local, k.local) + "（本国货币）" : std::string("—（无本币）")});
  Json cols_en = cols_json(
      {"Suite", ccy_disp_en(k.sel, k.local) + " (model)", ccy_disp_en(k.other, k.local) + " (reference)",
       has_local ? ccy_disp_en(k.local, k.local) + " (local)" : std::string("— (no local ccy)")});

  Json rows = Json::array();
  // The member pointer picks one rate out of all three columns, so a row cannot mix different
  // rates.
  auto rate_row = [&](std::string_view label, double WaccColumn::*field, bool total = false) {
    Json row = {{"cells", Json::array({bi(label), pct(sel.*field, 2), pct(other.*field, 2),
                                       has_local ? pct(local.*field, 2) : dash})}};
    if (total) row["cls"] = "total";
    rows.push_back(std::move(row));
  };
  rate_row("无风险利率 Rf", &WaccColumn::rf);
  const std::string bl = fmt_fixed(k.bl, 4);
  // The levered beta does not depend on the currency, so one text fills all three cells.
  rows.push_back({{"cells", Json::array({bi("再杠杆 βL"), bl, bl, bl})}});
  rate_row("权益成本 Re", &WaccColumn::re);
  rate_row("债务成本 Rd", &WaccColumn::rd);
  rate_row("税后债务成本 Rd×(1−Tc)", &WaccColumn::rd_after_tax);
  rate_row("WACC", &WaccColumn::wacc, true);

  // "base" counts the label column as 0, so 1 points at the selected currency's column.
  Json table = {
      {"type", "matrix"},        {"title", "WACC 三币种对比"},    {"title_en", "WACC Currency Comparison"},
      {"cols", std::move(cols)}, {"cols_en", std::move(cols_en)}, {"base", 1},
      {"rows", std::move(rows)}};
  set_footer(
      table,
      note(msg::kWaccCompareNote,
           {{"wacc", pct(sel.wacc, 4)},
            {"method", message_ref(k.method == 1 ? msg::kWaccMethodSynthetic : msg::kWaccMethodInvestor)}}),
      live);
  return table;
}

Json build_wacc_sens(const engine::ModelResult& m, const Json& live) {
  const WaccCore k = wacc_core(m, live);
  const double rf = m.p.risk_free_rate;
  const double cur_rd = k.col(k.sel).rd;
  // The star goes to the nearest grid point, which need not equal the model's own inputs. An Rd of
  // 5.5% marks the 6% row, and a CRP of 9% marks the 8.41% column.
  const std::size_t mark_row = nearest(kGridRd, cur_rd);
  const std::size_t mark_col = nearest(kGridCrp, k.crp);

  Json rows = Json::array();
  for (std::size_t r = 0; r < kGridRd.size(); ++r) {
    const double rd = kGridRd[r];
    Json cells = Json::array({pct(rd, 1)});
    for (std::size_t c = 0; c < kGridCrp.size(); ++c) {
      // Same formula as WaccCore::col, with Rd and CRP taken from the grid and everything else
      // fixed. With ev 0.3, rf 3%, bl 1.0, erp 5% and 25% tax, the cell at Rd 4% and CRP 2% is 0.3
      // × 10% + 0.7 × 4% × 0.75 = 5.10%.
      const double wacc = k.ev * (rf + k.bl * k.erp + kGridCrp[c]) + k.dv * rd * (1.0 - k.tc);
      std::string text = pct(wacc, 2);
      if (r == mark_row && c == mark_col) text += " ★";
      cells.push_back(std::move(text));
    }
    rows.push_back({{"cells", std::move(cells)}});
  }
  Json cols = Json::array();
  // These headings are symbols and numbers, so the same list serves both languages.
  for (auto head : kGridCols) cols.push_back(head);
  // The footer gives the actual Rd and CRP, since the starred cell shows only their nearest grid
  // values.
  Note footer = note(msg::kWaccSensNote, {{"rd", pct(cur_rd, 2)}, {"crp", pct(k.crp, 2)}});

  return {{"type", "matrix"},
          {"title", "WACC 敏感度"},
          {"title_en", "WACC Sensitivity (Rd × CRP)"},
          {"cols", cols},
          {"cols_en", cols},
          {"base", static_cast<int>(mark_col) + 1},
          {"rows", std::move(rows)},
          {"footer", footer.text},
          {"footer_msg", std::move(footer.message)}};
}

Json build_wacc_pack(const engine::ModelResult& m, const Json& live) {
  // Only the titles of the step table change inside the pack; its rows and footer are those of
  // build_wacc. All three sections are built from the same result and live data, so their figures
  // agree.
  Json steps = build_wacc(m, live);
  steps["title"] = "WACC 计算过程";
  steps["title_en"] = "WACC Calculation Steps";
  return {
      {"type", "combo"},
      {"title", std::string(kWaccTable)},
      {"title_en", "WACC Calculation"},
      {"sections", Json::array({std::move(steps), build_wacc_compare(m, live), build_wacc_sens(m, live)})}};
}

}  // namespace trevna::schema
