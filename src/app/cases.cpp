// Cases side by side: two to four sets of form values (the current form, saved
// profiles, project files) computed each on its own, with the inputs that
// differ, the headline metrics and the cash flows next to each other.
#include <string>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/market_step.h"
#include "base/errors.h"
#include "engine/params.h"
#include "schema/coerce.h"
#include "schema/fields.h"
#include "schema/limits.h"
#include "schema/units.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

constexpr std::string_view kCaseMetrics[] = {"project_irr", "equity_irr", "project_npv",    "equity_npv",
                                             "lcoe",        "min_dscr",   "project_payback"};

// The unit of a metric's figures and of the differences between cases: a
// difference of rates is in percentage points.
const schema::UnitDef& case_unit(std::string_view key) {
  if (key == "project_npv" || key == "equity_npv") return schema::unit::kMoney;
  if (key == "lcoe") return schema::unit::kPricePerKwh;
  if (key == "min_dscr") return schema::unit::kMultiple;
  if (key == "project_payback") return schema::unit::kYears;
  return schema::unit::kNone;
}
const schema::UnitDef& diff_unit(std::string_view key) {
  return key == "project_irr" || key == "equity_irr" ? schema::unit::kPoints : case_unit(key);
}

}  // namespace

Json Api::compare_cases(const Json& cases) {
  try {
    if (!cases.is_array() || cases.size() < 2 || cases.size() > 4) refuse(msg::kCasesCount);
    struct Case {
      std::string name;
      engine::ModelResult m;
    };
    std::vector<Case> runs;
    const std::shared_ptr<const Json> live = live_record();
    // The workbook shows the comparison with the case of the first form given
    // by its values (the current form); one of saved profiles only goes with any case.
    Json kept_params, shown_params;
    for (const Json& c : cases) {
      Json values;
      std::string name = text_member(c, "name");
      if (const Json& id = base::member(c, "profile"); id.is_string()) {
        const Json loaded = load_profile(id.get<std::string>());
        if (loaded.value("ok", false) != true)
          refuse(msg::kCasesProfile, {{"cause", cause_of(loaded)}, {"id", id}});
        values = loaded["values"];
        if (name.empty()) name = loaded.value("name", "");
      } else {
        values = base::member(c, "values");
      }
      if (!values.is_object()) refuse(msg::kCasesNoValues, {{"name", name}});
      schema::FormCheck checked = schema::check_form(values);
      if (!checked.ok()) {
        const Json refused = input_failure(checked.problems);
        const Json cause = {{"code", refused["code"]}, {"args", refused["args"]}};
        refuse(msg::kCasesRefused, {{"name", name}, {"kind", "ValueError"}, {"cause", cause}});
      }
      Json params = std::move(checked.params);
      try {
        runs.push_back({name, run_with_market_data(params, *live)});
      } catch (const InputError& e) {
        refuse(msg::kCasesRefused, {{"name", name}, {"kind", e.kind()}, {"cause", cause_of(e)}});
      }
      if (shown_params.is_null()) shown_params = params;
      if (kept_params.is_null() && !base::member(c, "profile").is_string()) kept_params = params;
    }
    // Results in the display currency of the first case; inputs in the model's.
    const DisplayCurrency d = display_currency(shown_params);

    Json names = Json::array();
    for (const auto& r : runs) names.push_back(r.name);

    // Inputs whose form texts differ between the cases, in form order.
    Json inputs = Json::array();
    for (const auto& field : engine::param_fields()) {
      if (field.role != engine::ParamRole::Input) continue;
      const std::string label = schema::param_label(field.name);
      if (label == field.name) continue;  // not on the form
      Json texts = Json::array();
      bool differ = false;
      for (const auto& r : runs) {
        texts.push_back(schema::display_value(field.name, engine::get_param(r.m.p, field.name)));
        differ = differ || texts.back() != texts.front();
      }
      const schema::Field* form_field = schema::find_field(field.name);
      if (differ)
        inputs.push_back({{"key", field.name},
                          {"label", label},
                          {"values", std::move(texts)},
                          {"unit", form_field ? schema::unit_json(form_field->unit_in(d.model)) : Json()}});
    }

    Json metrics = Json::array();
    for (auto key : kCaseMetrics) {
      Json values = Json::array(), diffs = Json::array();
      const schema::UnitDef& unit = case_unit(key);
      const double first = d.money.of(unit, *engine::find_metric(runs.front().m.metrics, key));
      for (const auto& r : runs) {
        const double v = d.money.of(unit, *engine::find_metric(r.m.metrics, key));
        values.push_back(engine::number_json(v));
        diffs.push_back(engine::number_json(v - first));
      }
      metrics.push_back({{"key", key},
                         {"values", std::move(values)},
                         {"diff", std::move(diffs)},
                         {"unit", schema::unit_json(d.money.unit(unit))},
                         {"diff_unit", schema::unit_json(d.money.unit(diff_unit(key)))}});
    }

    Json flows = Json::array();
    const auto shown = [&](const engine::Series& series) {
      Json out = Json::array();
      for (double v : series) out.push_back(engine::number_json(d.money.amount(v)));
      return out;
    };
    for (const auto& r : runs)
      flows.push_back(
          {{"yr", r.m.yr}, {"cf_project", shown(r.m.cf_project)}, {"cf_equity", shown(r.m.cf_equity)}});
    Json answer = {{"ok", true},
                   {"names", std::move(names)},
                   {"inputs", std::move(inputs)},
                   {"metrics", std::move(metrics)},
                   {"cashflows", std::move(flows)},
                   {"unit", schema::unit_json(d.money.unit(schema::unit::kMoney))},
                   {"ccy", ccy_json(d)}};
    kept_cases_.store(std::make_shared<const KeptComparison>(KeptComparison{std::move(kept_params), answer}));
    return answer;
  } catch (const InputError& e) {
    return failure(e);
  }
}

}  // namespace trevna::app
