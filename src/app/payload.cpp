// The compute request and its result payload: cards, summary, derived panel,
// unit maps, the report tables, chart series and warnings, in the display
// currency and the interface language.
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "app/answers.h"
#include "app/api.h"
#include "app/derived.h"
#include "app/i18n.h"
#include "app/market_step.h"
#include "app/numbers.h"
#include "app/solve_op.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "engine/model.h"
#include "engine/units.h"
#include "schema/cards.h"
#include "schema/choices.h"
#include "schema/decision.h"
#include "schema/dictionary.h"
#include "schema/glossary.h"
#include "schema/json_writer.h"
#include "schema/lcoe.h"
#include "schema/limits.h"
#include "schema/report_series.h"
#include "schema/report_tables.h"
#include "schema/table_names.h"
#include "schema/wacc_tables.h"

namespace trevna::app {
namespace {

using engine::ModelResult;

// A display-currency text outside the list becomes the yuan label, so that a
// bare code computes in yuan instead of failing coercion. nullopt when the
// request goes on as it came.
std::optional<Json> normalise_currency(const Json& raw) {
  // A null request is computed as an empty form; any other non-object goes on unchanged to the
  // form check.
  if (raw.is_null()) return Json::object();
  if (!raw.is_object()) return std::nullopt;
  auto it = raw.find("display_ccy");
  if (it == raw.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty()))
    return std::nullopt;
  // Only an exact match with an option's label counts. A value that is not text, such as a number,
  // also falls through to the yuan label.
  if (const schema::Choice* choice = schema::find_choice("display_ccy"); choice && it->is_string())
    for (const auto& option : choice->options)
      if (option.label == it->get_ref<const std::string&>()) return std::nullopt;
  Json copy = raw;
  copy["display_ccy"] = "人民币 CNY";
  return copy;
}

// The value of a card key: the metrics, and five figures the metrics lack.
std::optional<double> card_value(const ModelResult& m, std::string_view key) {
  // The metric is per kW and the card per W, so 3500 per kW shows as 3.5.
  if (key == "unit_cost_w") return m.metrics.unit_cost / engine::kWPerKw;
  if (key == "total_investment") return m.p.total_investment;
  if (key == "station_invest") return m.p.station_invest;
  if (key == "storage_invest") return m.p.storage_invest;
  if (key == "equity_total") return m.equity;
  // A key that is no metric either may leave the value empty, and the card is then still listed,
  // with the text card_text gives for no value.
  return engine::find_metric(m.metrics, key);
}

Json cards_json(const ModelResult& m, const DisplayCurrency& d, std::string_view lang) {
  const bool chinese = schema::is_chinese(lang);
  Json cards = Json::array();
  for (const auto& c : schema::CARD_DEFS) {
    // A wind project's cost is per W of its one rated capacity: no peak watts.
    const schema::UnitDef& card = schema::card_unit(c.key);
    // The test compares addresses, not contents: it asks whether card_unit returned that very
    // definition. `card` must therefore stay a reference, since a copy would never match.
    const schema::UnitDef& def =
        &card == &schema::unit::kPricePerWp && m.p.gen_type == "wind" ? schema::unit::kPricePerW : card;
    // The unit and the value are both converted through the same `def`, so the figure and its
    // label cannot end up in different currencies or scales.
    const schema::Unit unit = d.money.unit(def);
    std::optional<double> value = card_value(m, c.key);
    if (value) *value = d.money.of(def, *value);
    cards.push_back({{"key", c.key},
                     {"label", c.label},
                     {"label_en", schema::en(c.label)},
                     {"cat", c.cat},
                     {"cat_en", schema::en(c.cat)},
                     {"unit", schema::unit_text(unit, !chinese)},
                     {"unit_en", schema::unit_text(unit, true)},
                     {"u", schema::unit_json(unit)},
                     {"text", schema::card_text(c.kind, value)}});
    // The replacements in the storage investment are a present value: their
    // undiscounted total goes beside it.
    if (const double wan = replacements_total(m); c.key == "storage_invest" && wan != 0.0) {
      const double total = d.money.of(schema::unit::kMoney, wan);
      // The note is attached to the card pushed just above, so this step has to stay after
      // push_back.
      cards.back()["note"] = schema::message_ref(
          schema::msg::kCardStorageRepl,
          {{"amount", schema::card_text(c.kind, total)}, {"unit", schema::unit_json(unit)}});
    }
  }
  return cards;
}

Json first_year_json(const ModelResult& m, double scale) {
  Json rows = Json::array();
  // The series count from 0 and the first m.t entries are construction years, so index m.t is the
  // first year of operation: with two years of construction that is index 2.
  const int i0 = m.t;
  // When the series hold no such year, the answer is an empty list rather than a read past their
  // end.
  if (i0 < 0 || i0 >= m.n) return rows;
  const auto i = static_cast<std::size_t>(i0);
  // Interest is the sum of two series, the one on the loan and wc_int, so both must be kept for
  // the row to be complete.
  const std::pair<std::string_view, double> items[] = {
      {"营业收入", m.revenue[i]}, {"经营成本", m.opex[i]},
      {"折旧", m.dep[i]},         {"利息", m.interest[i] + m.wc_int[i]},
      {"还本", m.principal[i]},   {"所得税", m.tax[i]},
  };
  for (const auto& [label, value] : items)
    rows.push_back(
        {{"label", label}, {"label_en", schema::en(label)}, {"value", num_json(value * scale, 1)}});
  return rows;
}

// A figure rounded to `decimals` places, null when not finite.
void write_num(schema::JsonWriter& w, std::string_view key, double x, int decimals) {
  // The key is written first, so each branch below must write exactly one value to keep the object
  // well formed.
  w.key(key);
  if (std::isfinite(x)) {
    w.number(round_to(x, decimals));
  } else {
    w.null();
  }
}

void write_series(schema::JsonWriter& w, const engine::Series* values, double scale) {
  w.begin_array();
  // A null pointer, as for an extra series that was not found, gives an empty array, so the
  // chart's key is present either way.
  if (values)
    for (double v : *values) {
      // Finiteness is tested after scaling, which also catches an overflow in the product. Such a
      // value becomes null instead of being dropped, so later values keep their position against
      // the years.
      if (const double x = v * scale; std::isfinite(x)) {
        w.number(round_to(x, 4));
      } else {
        w.null();
      }
    }
  w.end_array();
}

void write_ints(schema::JsonWriter& w, const std::vector<int>& values) {
  w.begin_array();
  for (int v : values) w.integer(v);
  w.end_array();
}

// The chart series, in ten-thousand units of the display currency.
void write_chart(schema::JsonWriter& w, const ModelResult& m, const schema::ExtraSeries& extra,
                 double scale) {
  // The two cumulative series are looked up by name in the extra series, the others come straight
  // from the model result. Only money is scaled: the years and the construction length are written
  // as they are.
  w.begin_object();
  w.key("yr");
  write_ints(w, m.yr);
  w.key("k");
  write_ints(w, m.k);
  w.key("cum_p");
  write_series(w, schema::find_extra(extra, "cum_p"), scale);
  w.key("cum_e");
  write_series(w, schema::find_extra(extra, "cum_e"), scale);
  w.key("cf_project");
  write_series(w, &m.cf_project, scale);
  w.key("revenue");
  write_series(w, &m.revenue, scale);
  w.key("opex");
  write_series(w, &m.opex, scale);
  w.member_integer("t", m.t);
  w.end_object();
}

// compute_text passes the set after the market step has written into it, so the figures read from
// `params` are the injected ones. The two spreads have no engine value to fall back on here.
Json wacc_info_json(const ModelResult& m, const Json& params) {
  // The selections the run used: a partial form's are the defaults.
  return {{"country", m.p.wacc_country},
          {"sector", m.p.wacc_sector},
          {"ccy", m.p.wacc_ccy},
          // The set's own figures where it has them, else the engine's effective ones.
          {"betaU", num_json(number_member(params, "beta_u", m.p.beta_u), 4)},
          {"erp", num_json(number_member(params, "erp", m.p.erp), 6)},
          {"crp", num_json(number_member(params, "crp", m.p.crp), 6)},
          {"rf", num_json(m.p.risk_free_rate, 6)},
          {"cds", num_json(number_member(params, "country_def_spread"), 6)},
          {"creditSpread", num_json(number_member(params, "credit_spread"), 6)},
          {"rd", num_json(m.p.wacc_rd, 6)},
          {"wacc", num_json(m.metrics.wacc_capm, 8)}};
}

}  // namespace

// Parses the finished text back into JSON, so both forms of the answer come from one writer and
// cannot drift apart.
Json Api::compute(const Json& request) {
  return Json::parse(compute_text(request));
}

std::string Api::compute_text(const Json& request) {
  // `raw` may refer into this optional, so it has to live until the payload has been written.
  const std::optional<Json> normalised = normalise_currency(request);
  const Json& raw = normalised ? *normalised : request;
  // Taken before the market data is fetched, so the elapsed time of a first call includes loading
  // the record.
  const auto start = std::chrono::steady_clock::now();
  // The shared pointer keeps this record alive and unchanged for the whole call, even when a
  // refresh stores a new one meanwhile. The run and its payload thus show the same market data.
  const std::shared_ptr<const Json> live = live_record();

  Json params;
  std::vector<schema::Problem> warnings;
  std::optional<ModelResult> result;
  // Only InputError becomes a failure answer; other exceptions reach the caller. Both failure
  // returns come before last_ is stored, so a refused form leaves the previous run in place.
  try {
    schema::FormCheck checked = schema::check_form(raw);
    if (!checked.ok()) return base::dump_json(input_failure(checked.problems));
    params = std::move(checked.params);
    // Problems of a form that passed do not block the run: they travel on as its warnings.
    warnings = std::move(checked.problems);
    // The market step changes `params` in place, so the copy kept with the run below includes the
    // market inputs.
    result.emplace(run_with_market_data(params, *live));
  } catch (const InputError& e) {
    return base::dump_json(input_failure(e));
  }
  auto run = std::make_shared<const LastRun>(LastRun{std::move(*result), params});
  last_.store(run);
  // The payload is built from the local `run` and not from last_, which another call may have
  // replaced by now.
  return payload_text(raw, run->params, run->m, *live, start, std::move(warnings));
}

Json Api::payload(const Json& raw, const Json& params, const engine::ModelResult& m, const Json& live,
                  std::chrono::steady_clock::time_point start, std::vector<schema::Problem> warnings) {
  return Json::parse(payload_text(raw, params, m, live, start, std::move(warnings)));
}

// Writes the answer piece by piece into one text buffer. Small parts are built as JSON and added
// whole, while the large tables and the chart are written straight to the buffer. Each begin call
// needs its matching end, and each key exactly one value after it.
std::string Api::payload_text(const Json& raw, const Json& params, const engine::ModelResult& m,
                              const Json& live, std::chrono::steady_clock::time_point start,
                              std::vector<schema::Problem> warnings) {
  const DisplayCurrency d = display_currency(params);
  auto lang_text = [&](std::string_view key) {
    // The language in the request wins over the one in the checked parameters, which serves only
    // when the request has none or an empty one.
    if (std::string v = text_member(raw, key); !v.empty()) return v;
    return text_member(params, key);
  };
  const std::string lang = main_lang_code(lang_text("ui_lang"));
  const std::string lang2 = second_lang_code(lang_text("ui_lang2"));
  const schema::ExtraSeries extra = schema::build_extra(m);

  schema::JsonWriter w(512 * 1024);

  // Measured before the writing starts, so the figure covers the run and the extra series but not
  // the tables below.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  w.begin_object();
  w.member("ok", true);
  w.member_number("elapsed", round_to(elapsed, 3));
  w.member("cards", cards_json(m, d, lang));
  w.key("summary");
  w.begin_object();
  w.member_integer("construct", m.t);
  w.member_integer("operate", m.a);
  write_num(w, "investment", d.money.amount(m.p.total_investment), 1);
  write_num(w, "equity", d.money.amount(m.equity), 1);
  write_num(w, "debt", d.money.amount(m.debt), 1);
  w.member_number("wacc", m.metrics.wacc_capm);
  w.member("genType", m.p.gen_type);
  w.end_object();
  w.member("firstYear", first_year_json(m, d.money.amount_factor()));
  w.member("derived", build_derived(m, d.money));
  w.member("ccy", ccy_json(d));
  w.key("tables");
  w.begin_object();
  // The report tables share the `extra` series built once above and the same amount factor as the
  // chart, so their amounts agree.
  for (const auto& table_spec : schema::TABLE_SPECS) {
    w.key(table_spec.name);
    schema::write_series_table(w, m, extra, table_spec, d.money.amount_factor());
  }
  w.member(schema::kGlossaryTable, schema::build_glossary(d.money));
  w.key(schema::kDecisionTable);
  schema::write_decision(w, m, d.money);
  w.member(schema::kLcoeTable, schema::build_lcoe(m, d.money));
  w.member(schema::kWaccTable, schema::build_wacc_pack(m, live));
  w.end_object();
  w.member("waccLive", live);
  w.member("waccInfo", wacc_info_json(m, params));
  w.key("chart");
  write_chart(w, m, extra, d.money.amount_factor());
  // The key is left out altogether when there is no note, so a reader has to allow for its
  // absence.
  if (Json note = sculpt_note(m, d.money.amount_factor()); !note.is_null()) w.member("sculpt", note);
  // Legal but unusual inputs and doubtful results: shown, never blocking, and
  // in their own words.
  for (auto& warning : schema::result_warnings(m)) warnings.push_back(std::move(warning));
  // The result's warnings are appended after those of the form, so this has to follow the loop
  // above.
  w.member("warnings", schema::problems_json(warnings));
  w.end_object();
  return w.take();
}

}  // namespace trevna::app
