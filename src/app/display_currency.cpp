// The display currency of a parameter set and the payload's currency record
// with what the exchange-rate note says.
#include <cmath>
#include <optional>
#include <string>

#include "app/api.h"
#include "app/fx.h"
#include "app/numbers.h"
#include "app/rates_op.h"
#include "base/json.h"
#include "schema/choices.h"
#include "schema/limits.h"

namespace trevna::app {
namespace {

// Units of the model currency per unit of `code` in a live or saved table;
// the built-in fallback knows no real rate, and no currency is converted at
// another one's rate.
std::optional<double> model_per_unit(const FxState& fx, std::string_view model, std::string_view code) {
  if (fx.src != "live" && fx.src != "saved") return std::nullopt;
  const double m = fx_rate_of(fx.rates, model), r = fx_rate_of(fx.rates, code);
  if (!(m > 0.0 && r > 0.0)) return std::nullopt;
  return m / r;
}

// A currency code of the list named by a parameter, else the fallback.
std::string currency_member(const Json& params, std::string_view key, std::string_view fallback) {
  if (const Json& code = base::member(params, key);
      code.is_string() && schema::find_currency(code.get<std::string>()))
    return code.get<std::string>();
  return std::string(fallback);
}

}  // namespace

DisplayCurrency Api::display_currency(const Json& params) {
  DisplayCurrency d;
  d.model = currency_member(params, "model_ccy", "CNY");
  d.code = d.model;
  d.wanted = currency_member(params, "display_ccy", d.model);
  if (const Json& scale = base::member(params, "amount_scale");
      scale.is_number() && schema::is_amount_scale(scale.get<long long>()))
    d.money.scale = scale.get<long long>();
  if (d.wanted != d.model) {
    // A rate the user gave for the chosen currency is theirs to choose: it
    // wins over the table's.
    if (const Json& own = base::member(params, "fx_user_rate");
        own.is_number() && schema::user_rate_band(d.model).holds(own.get<double>())) {
      d.yuan_per = own.get<double>();
      d.source = "user";
    } else if (const std::shared_ptr<const FxState> fx = fx_state(FxMode::background, &d.pending);
               const std::optional<double> yuan = model_per_unit(*fx, d.model, d.wanted)) {
      d.yuan_per = *yuan;
      d.source = fx->src;
      d.ts = fx->ts;
      // The table's new rate of either currency refused: the note says why
      // the held one is used.
      for (const Json& why : fx->refused) {
        const Json& code = base::member(base::member(why, "args"), "code");
        if (code == d.model || code == d.wanted) d.refused.push_back(why);
      }
    } else {
      d.source = "none";
    }
    // A live table on its way: the page asks again once it is in.
    d.pending = d.pending && d.source != "live" && d.source != "user";
    if (d.source != "none") {
      d.code = d.wanted;
      d.scale = 1.0 / d.yuan_per;
    }
  }
  d.ccy = schema::find_currency(d.code);
  d.money.ccy = d.code;
  d.money.rate = d.scale;
  return d;
}

Json ccy_json(const DisplayCurrency& d) {
  Json out = {{"code", d.code},
              {"unit", d.ccy->cn},
              {"unit_en", d.ccy->en},
              {"prefix", d.ccy->prefix},
              {"rate", round_to(d.scale, 6)},
              {"money", schema::unit_json(d.money.unit(schema::unit::kMoney))}};
  // The money of the inputs: the model currency, in the engine's 万.
  if (d.model != "CNY" || d.money.scale != schema::kScaleWan)
    out["model"] = schema::unit_json(schema::unit_of(schema::unit::kMoney, d.model));
  // What the exchange-rate note says: the pair, the rate, where it came from
  // and when; or that no rate is known and the figures stay in yuan.
  if (d.wanted != d.model) {
    Json fx = {{"wanted", d.wanted}, {"source", d.source}};
    if (d.model != "CNY") fx["model"] = d.model;
    if (d.source != "none") fx["yuan_per"] = round_to(d.yuan_per, 6);
    if (d.source == "live" || d.source == "saved") fx["at"] = rate_time_text(d.ts);
    if (d.pending) fx["pending"] = true;
    if (!d.refused.empty()) fx["refused"] = d.refused;
    out["fx"] = std::move(fx);
  }
  return out;
}

}  // namespace trevna::app
