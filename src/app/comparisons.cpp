// Scenario comparison, driver sensitivity and loan-term sensitivity: several
// engine runs on variations of one request. They leave `last` alone and keep
// only their latest figures (in 万元) for the workbook; amounts in the answers
// are in the display currency, like the compute payload's.
#include "app/comparisons.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/market_step.h"
#include "app/own_scenarios.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "engine/model.h"
#include "engine/params.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/json_writer.h"
#include "schema/limits.h"
#include "schema/presets.h"
#include "schema/table_names.h"

namespace trevna::app {
namespace {

// clang-format off
constexpr SensDriver kDrivers[] = {
    {"电价（PPA）", "Price (PPA)", "benchmark_tariff"},
    {"电站 EPC 单价", "Station EPC unit price", "epc_price_station"},
    {"首年发电小时", "First-year hours", "actual_gen_hours"},
    {"储能配置比例", "Storage ratio", "storage_ratio"},
    {"储能 EPC 单价", "Storage EPC unit price", "storage_unit_price"},
    {"项目前期开发费", "Pre-development cost", "predev_price_per_w"},
    {"债务比例", "Debt ratio", "debt_ratio"},
    {"债务利率", "Debt interest rate", "debt_rate"},
    {"增值税率", "VAT rate", "vat_rate"},
    {"人均年薪", "Average salary", "avg_salary"},
    {"运维其他费用", "Other O&M cost", "other_cost_rate"},
    {"土地年租金", "Land rent", "land_rent_usd"},
};
// clang-format on

// A minimum DSCR as the comparison answers write it: "inf" / "-inf" where a
// case has no debt service (as `trevna model` writes it), null where it has
// no value, so that the page can tell the two apart.
void write_dscr(schema::JsonWriter& w, double dscr) {
  if (std::isinf(dscr))
    w.member("dscr", dscr > 0 ? "inf" : "-inf");
  else
    w.member_number("dscr", dscr);
}

// The parameter set a comparison ran on, as a compute of the same form keeps it.
Json priced(const Json& base, const Json& live) {
  Json params = base;
  add_market_data(params, live);
  return params;
}

// Runs of one parameter set with one parameter changed. The market step reads
// only the country, sector and DSCR selections, which no variation changes, so
// it runs once, and each run copies the typed parameter set rather than
// coercing a JSON one again. Each thread runs into a record of its own whose
// arrays are reused from run to run.
class Variations {
 public:
  Variations(const Json& base, const Json& live) : base_(base), live_(live) {}

  // The parameter set every variation starts from, market data included.
  const engine::Params& start() {
    if (!start_) start_.emplace(engine::params_with(priced(base_, live_)));
    return *start_;
  }

  engine::Metrics run(std::string_view key, const Json& value) { return run(key, value, workspace_); }

  // The runs of every (key, value) in order, on two threads: the runs are
  // independent, and the shared starting set and unchanged case are made first.
  std::vector<engine::Metrics> run_all(std::span<const std::pair<std::string_view, double>> asks) {
    if (!unchanged_) unchanged_ = metrics_of(start(), {}, Json(), workspace_);
    std::vector<engine::Metrics> out(asks.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&](engine::ModelResult& workspace) {
      for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < asks.size();)
        out[i] = run(asks[i].first, asks[i].second, workspace);
    };
    {
      std::jthread helper([&] {
        engine::ModelResult workspace;
        work(workspace);
      });
      work(workspace_);
    }
    return out;
  }

 private:
  engine::Metrics run(std::string_view key, const Json& value, engine::ModelResult& workspace) {
    // The unchanged case (the middle column of every driver, the case's own
    // tenor) runs once.
    if (engine::get_param(start(), key) == value) {
      if (!unchanged_) unchanged_ = metrics_of(start(), {}, Json(), workspace);
      return *unchanged_;
    }
    return metrics_of(start(), key, value, workspace);
  }

  // The metrics of `p` with `key` set to `value` (no key: `p` itself). A
  // variation outside the model's domain (a debt ratio pushed past 100 %, a
  // tenor longer than the operating period) has no answer; the others still do.
  static engine::Metrics metrics_of(const engine::Params& p, std::string_view key, const Json& value,
                                    engine::ModelResult& workspace) {
    try {
      workspace.p = p;
      if (!key.empty()) engine::set_param(workspace.p, key, value);
      engine::compute_into(workspace);
      return workspace.metrics;
    } catch (const InputError&) {
      return engine::Metrics{};
    }
  }

  const Json& base_;
  const Json& live_;
  std::optional<engine::Params> start_;
  std::optional<engine::Metrics> unchanged_;
  engine::ModelResult workspace_;
};

// Whether two runs agree on every metric (a metric without an answer in both counts as equal).
bool same_metrics(const engine::Metrics& a, const engine::Metrics& b) {
  for (const auto& f : engine::metric_fields()) {
    const double x = a.*(f.member);
    const double y = b.*(f.member);
    if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
  }
  return true;
}

// Why a driver moved by ten percent changes no result: the setting that takes
// it out of the model, or, without a known one, that it has no effect here.
struct NoEffect {
  std::string_view zh;
  std::string_view en;
};
NoEffect no_effect_reason(std::string_view key, const engine::Params& p) {
  const bool itemised_cost = key == "avg_salary" || key == "other_cost_rate" || key == "land_rent_usd";
  if (itemised_cost && p.om_cost_mode == 1)
    return {"运维成本按「投资额×比例」计算，分项费用不参与",
            "O&M cost is investment × rate: itemised costs are not used"};
  if (key == "vat_rate" && p.tariff_incl_tax == 0)
    return {"电价不含税，增值税不参与计算", "Tariffs exclude tax: VAT is not part of the model"};
  return {"当前设置下不影响任何结果", "No effect on any result under the current settings"};
}

// Answers with `body` run on the form's values as a parameter set, as JSON
// text; a value the form cannot take, or a variation the model rejects,
// answers with its message.
template <typename Body>
std::string on_parameters(const Json& raw, Body body) {
  try {
    schema::FormCheck checked = schema::check_form(raw);
    if (!checked.ok()) return base::dump_json(input_failure(checked.problems));
    return body(checked.params);
  } catch (const InputError& e) {
    return base::dump_json(input_failure(e));
  }
}

// A scenario the model refuses: the refusal, its message led by the scenario's name.
std::string named_refusal(std::string_view name, const InputError& e) {
  Json refused = input_failure(e);
  Json cause = {{"code", refused["code"]}, {"args", refused["args"]}};
  refused["error"] = std::string(name) + ": " + refused["error"].get<std::string>();
  refused["code"] = schema::msg::kScenarioRefused.code;
  refused["args"] = {{"name", name}, {"kind", e.kind()}, {"cause", std::move(cause)}};
  return base::dump_json(refused);
}

}  // namespace

const std::span<const SensDriver> SENS_DRIVERS{kDrivers};

Json Api::comparisons_for(const Json& params) const {
  const auto figures = [&](const Slot<const KeptComparison>& slot) {
    const std::shared_ptr<const KeptComparison> kept = slot.load();
    return kept && kept->params == params ? kept->figures : Json();
  };
  const std::shared_ptr<const KeptComparison> cases = kept_cases_.load();
  return {{schema::kScenariosKey, figures(kept_scenarios_)},
          {schema::kSensitivityKey, figures(kept_sensitivity_)},
          {schema::kTermAnswer, figures(kept_term_)},
          {schema::kRiskKey, figures(last_risk_)},
          {schema::kCasesKey,
           cases && (cases->params.is_null() || cases->params == params) ? cases->figures : Json()}};
}

Json Api::scenarios(const Json& raw, const Json& own) {
  return base::parse_json(scenarios_text(raw, own));
}

Json Api::sensitivity(const Json& raw) {
  return base::parse_json(sensitivity_text(raw));
}

Json Api::term_sensitivity(const Json& raw) {
  return base::parse_json(term_sensitivity_text(raw));
}

std::string Api::scenarios_text(const Json& raw, const Json& own) {
  return on_parameters(raw, [&](const Json& base) -> std::string {
    const std::shared_ptr<const Json> live = live_record();
    const Json own_list = own_scenario_list(raw, own);
    const DisplayCurrency d = display_currency(base);
    schema::JsonWriter w(4096);
    w.begin_object();
    w.member("ok", true);
    w.key("rows");
    w.begin_array();
    Json figures = Json::array();
    auto add_row = [&](Json params, std::string_view name, std::string_view name_en, bool own_row) {
      const Json sets = own_row ? Json::array() : schema::preset_settings(name);
      const engine::Metrics x = run_with_market_data(params, *live).metrics;
      Json& kept = figures.emplace_back(Json{{"name", name},
                                             {"name_en", name_en},
                                             {"project_irr", x.project_irr},
                                             {"equity_irr", x.equity_irr},
                                             {"project_npv", x.project_npv},
                                             {"equity_npv", x.equity_npv},
                                             {"lcoe", x.lcoe},
                                             {"min_dscr", x.min_dscr},
                                             {"project_payback", x.project_payback}});
      w.begin_object();
      w.member("name", name);
      w.member("name_en", name_en);
      w.member("pirr", schema::fmt_pct(x.project_irr));
      w.member("eirr", schema::fmt_pct(x.equity_irr));
      w.member("npv", schema::fmt_num(d.money.amount(x.project_npv), 0));
      w.member("enpv", schema::fmt_num(d.money.amount(x.equity_npv), 0));
      w.member("lcoe", schema::fmt_num(d.money.price(x.lcoe), 4));
      w.member("dscr", schema::fmt_num(x.min_dscr, 2));
      w.member("payback", schema::fmt_num(x.project_payback, 1));
      if (own_row) {
        w.member("own", true);
        kept["own"] = true;
      } else {
        w.key("sets");
        w.value(sets);
        kept["sets"] = sets;
      }
      w.end_object();
    };
    for (auto name : SCENARIO_NAMES) {
      Json params = base;
      params.update(*engine::scenario_overrides(name));
      params["scenario"] = name;
      try {
        add_row(std::move(params), name, schema::en(name), false);
      } catch (const InputError& e) {
        return named_refusal(name, e);
      }
    }
    // The user's own scenarios follow the presets, as changes to the case itself.
    for (const Json& scenario : own_list) {
      const std::string name = text_member(scenario, "name");
      try {
        add_row(apply_own_scenario(base, scenario), name, name, true);
      } catch (const InputError& e) {
        return named_refusal(name, e);
      }
    }
    w.end_array();
    w.member("ccy", ccy_json(d));
    w.end_object();
    kept_scenarios_.store(
        std::make_shared<const KeptComparison>(KeptComparison{priced(base, *live), std::move(figures)}));
    return w.take();
  });
}

std::string Api::sensitivity_text(const Json& raw) {
  return on_parameters(raw, [this](const Json& base) -> std::string {
    const std::shared_ptr<const Json> live = live_record();
    Variations variations(base, *live);
    const DisplayCurrency d = display_currency(base);
    // The driver's value in the run's own parameter set: a field the form
    // leaves out has its default there, as in a compute of the same form.
    const auto base_value = [&](const SensDriver& driver) {
      return engine::get_param(variations.start(), driver.key).get<double>();
    };
    std::vector<std::pair<std::string_view, double>> asks;
    for (const auto& driver : kDrivers)
      if (const double value = base_value(driver); std::abs(value) >= 1e-12)
        for (double factor : SENS_FACTORS) asks.emplace_back(driver.key, value * factor);
    const std::vector<engine::Metrics> done = variations.run_all(asks);

    schema::JsonWriter w(8192);
    w.begin_object();
    w.member("ok", true);
    w.key("levels");
    w.begin_array();
    for (auto level : SENS_LEVELS) w.text(level);
    w.end_array();
    // The same levels as names in each language, for the page to render.
    w.key("level_names");
    w.begin_array();
    for (const auto& [zh, en] : SENS_LEVEL_NAMES) {
      w.begin_object();
      w.member("label", zh);
      w.member("label_en", en);
      w.end_object();
    }
    w.end_array();
    w.key("rows");
    w.begin_array();
    Json kept_rows = Json::array();
    std::size_t next_run = 0;
    for (const auto& driver : kDrivers) {
      const double value = base_value(driver);
      if (!(std::abs(value) >= 1e-12)) continue;
      const std::span<const engine::Metrics> runs(done.data() + next_run, SENS_FACTORS.size());
      next_run += runs.size();
      Json kept_cells = Json::array();  // amounts in 万元
      w.begin_object();
      w.member("label", driver.label);
      w.member("label_en", driver.label_en);
      w.member_number("base", value);
      w.key("cells");
      w.begin_array();
      for (const engine::Metrics& x : runs) {
        kept_cells.push_back({{"irr", x.project_irr},
                              {"mirr", x.mirr_project},
                              {"eq_irr", x.equity_irr},
                              {"npv", x.project_npv},
                              {"dscr", x.min_dscr}});
        w.begin_object();
        w.member_number("irr", x.project_irr);
        w.member_number("mirr", x.mirr_project);
        w.member_number("eq_irr", x.equity_irr);
        w.member_number("npv", d.money.amount(x.project_npv));
        write_dscr(w, x.min_dscr);
        w.end_object();
      }
      w.end_array();
      // The base as the form shows it (a percentage field: 15 for 0.15), and
      // whether the driver moves any result under these settings.
      const bool effect = !std::ranges::all_of(runs, [&](const auto& x) { return same_metrics(x, runs[1]); });
      w.member("key", driver.key);
      w.member("base_text", schema::display_value(driver.key, value));
      w.member("effect", effect);
      Json& kept = kept_rows.emplace_back(Json{{"label", driver.label},
                                               {"label_en", driver.label_en},
                                               {"key", driver.key},
                                               {"base", value},
                                               {"cells", std::move(kept_cells)},
                                               {"effect", effect}});
      if (!effect) {
        const NoEffect why = no_effect_reason(driver.key, variations.start());
        w.member("reason", why.zh);
        w.member("reason_en", why.en);
        kept["reason"] = why.zh;
        kept["reason_en"] = why.en;
      }
      w.end_object();
    }
    w.end_array();
    w.member("ccy", ccy_json(d));
    w.end_object();
    kept_sensitivity_.store(std::make_shared<const KeptComparison>(
        KeptComparison{priced(base, *live), Json{{"rows", std::move(kept_rows)}}}));
    return w.take();
  });
}

std::string Api::term_sensitivity_text(const Json& raw) {
  return on_parameters(raw, [this](const Json& base) -> std::string {
    const std::shared_ptr<const Json> live = live_record();
    Variations variations(base, *live);
    schema::JsonWriter w(1024);
    w.begin_object();
    w.member("ok", true);
    w.key("rows");
    w.begin_array();
    Json rows = Json::array();
    for (int tenor : TERM_LEVELS) {
      const engine::Metrics x = variations.run("debt_tenor", tenor);
      rows.push_back({{"term", tenor},
                      {"pirr", x.project_irr},
                      {"pmirr", x.mirr_project},
                      {"eirr", x.equity_irr},
                      {"emirr", x.mirr_equity},
                      {"dscr", x.min_dscr}});
      Json shown = rows.back();
      shown["dscr"] = engine::number_json(x.min_dscr);
      w.value(shown);
    }
    w.end_array();
    w.end_object();
    kept_term_.store(std::make_shared<const KeptComparison>(
        KeptComparison{priced(base, *live), Json{{"rows", std::move(rows)}}}));
    return w.take();
  });
}

}  // namespace trevna::app
