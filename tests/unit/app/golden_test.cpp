// Pins the answer texts that callers and stored files rely on: the model record
// of `trevna model` and the bridge's compute, comparison, solve and schema answers, on
// the defaults and a few varied cases. A change to any of them shows up here as
// a text difference; when the change is intended, regenerate the files with
//   TREVNA_UPDATE_GOLDEN=1 build/src/app/app_tests --gtest_filter='Golden*'
// and say in the commit which answers changed and why.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/params.h"
#include "schema/fields.h"
#include "schema/json_writer.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

std::filesystem::path golden_dir() {
  return source_dir() / "tests" / "fixtures" / "golden";
}

std::string dump(const Json& value) {
  return value.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Compares `text` with the golden file `name`, or rewrites the file in update mode.
void expect_golden(const std::string& name, const std::string& text) {
  const auto path = golden_dir() / name;
  const char* update = std::getenv("TREVNA_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == text) return;
  // Point at the first differing line rather than printing megabytes.
  std::istringstream a(expected.str()), b(text);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) break;
    if (la != lb || ga != gb) {
      ADD_FAILURE() << name << " differs first at line " << line << "\n  golden: " << la
                    << "\n  now:    " << lb;
      return;
    }
  }
}

// Engine overrides of `trevna model`.
struct ModelCase {
  const char* name;
  const char* overrides;
};
constexpr ModelCase kModelCases[] = {
    {"defaults", "{}"},
    {"geared_two_years", R"({"debt_ratio":0.6,"construct_period":2})"},
    {"wind_storage",
     R"({"gen_type":"wind","storage_ratio":0.2,"storage_duration":4,"debt_tenor":12,"oper_period":20})"},
    {"tax_inclusive", R"({"tariff_incl_tax":1,"vat_exempt_years":0,"other_asset_base":500})"},
    {"sculpted", R"({"repay_method":3,"sculpt_dscr":1.3,"debt_ratio":0.9,"tax_preference_years":5})"},
};

// The keys of engine overrides that set no input: a key the engine does not
// know (`trevna model --strict` refuses it; a run carries it unused in
// Params::extra) and a derived or run key (the run recomputes it over any
// value given). A golden case with such a key pins something it does not say.
std::vector<std::string> keys_setting_no_input(const Json& overrides) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : overrides.items()) {
    const engine::ParamField* field = engine::find_param(key);
    if (field == nullptr || field->role == engine::ParamRole::Derived ||
        field->role == engine::ParamRole::Run)
      keys.push_back(key);
  }
  return keys;
}

// The form changes of a payload case that the bridge drops without a word
// (`trevna call --strict compute` refuses them).
std::vector<std::string> keys_outside_the_form(const Json& changes) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : changes.items())
    if (!schema::is_known_key(key)) keys.push_back(key);
  return keys;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

// The check above on the slips it is there for: a misspelt key, a derived key,
// a page-only key, each beside real inputs.
TEST(Golden, CasesSetOnlyInputs) {
  EXPECT_EQ(
      keys_setting_no_input(Json::parse(
          R"({"gen_type":"wind","storage_hours":4,"debt_tenor":12,"operate_period":20,"ui_lang":"en"})")),
      (std::vector<std::string>{"storage_hours", "operate_period", "ui_lang"}));
  EXPECT_TRUE(keys_setting_no_input(Json::parse(R"({"oper_period":20,"other_asset_base":500})")).empty());
  EXPECT_EQ(keys_outside_the_form(Json::parse(R"({"debt_ratio":"60","debt_rato":"60"})")),
            (std::vector<std::string>{"debt_rato"}));
}

TEST(Golden, ModelRecord) {
  for (const auto& c : kModelCases) {
    const Json overrides = Json::parse(c.overrides);
    // Refused before the run, so that update mode never pins such a case.
    if (const auto keys = keys_setting_no_input(overrides); !keys.empty()) {
      ADD_FAILURE() << c.name << ": overrides set no input with " << joined(keys);
      continue;
    }
    const engine::ModelResult m = engine::compute(overrides);
    EXPECT_TRUE(m.p.extra.empty()) << c.name << ": " << m.p.extra.dump();
    expect_golden(std::string("model_") + c.name + ".json", dump(engine::record_to_json(m)));
  }
}

// Form changes on the defaults as the page sends them, in yuan and in US dollars.
struct PayloadCase {
  const char* name;
  const char* changes;
};
constexpr PayloadCase kPayloadCases[] = {
    {"defaults", "{}"},
    {"geared_two_years", R"({"debt_ratio":"60","construct_period":"2"})"},
    {"usd", R"({"display_ccy":"美元 USD"})"},
    {"english_usd", R"j({"display_ccy":"美元 USD","ui_lang":"English 英语 (en)"})j"},
    {"sculpted", R"({"repay_method":"按目标DSCR雕塑","sculpt_dscr":"1.3","debt_ratio":"90"})"},
    // The text passes and option paths of the written payload: storage with
    // tax-inclusive tariffs in Traditional Chinese beside English, euros at the
    // user's own rate in English, a sculpted wind case in English.
    {"storage_tax_inclusive_zh_tw",
     R"j({"storage_ratio":"20","tariff_incl_tax":"是","ui_lang":"繁體中文 (zh-TW)","ui_lang2":"English 英语 (en)"})j"},
    {"euro_own_rate_english",
     R"j({"display_ccy":"欧元 EUR","fx_user_rate":"7.8","ui_lang":"English 英语 (en)"})j"},
    {"wind_sculpted_english",
     R"j({"gen_type":"风电","repay_method":"按目标DSCR雕塑","sculpt_dscr":"1.3","debt_ratio":"90","ui_lang":"English 英语 (en)"})j"},
};

// Less what depends on the moment: the time taken and the time of the rate fetch.
Json without_elapsed(Json payload) {
  payload.erase("elapsed");
  if (payload.contains("ccy") && payload["ccy"].contains("fx")) payload["ccy"]["fx"].erase("at");
  return payload;
}

TEST(Golden, ComputeAndComparisons) {
  FxServer fx;
  fx.rates(7.2);
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path());
  // The rates are in before the first compute (a compute never waits for them).
  ASSERT_EQ(api.fx_rate()["source"], "live");
  for (const auto& c : kPayloadCases) {
    Json request = default_request(api);
    const Json changes = Json::parse(c.changes);
    if (const auto keys = keys_outside_the_form(changes); !keys.empty()) {
      ADD_FAILURE() << c.name << ": changes outside the form: " << joined(keys);
      continue;
    }
    for (auto it = changes.begin(); it != changes.end(); ++it) request[it.key()] = *it;
    // The bridge's answer text, written directly, is exactly the dump of what it says.
    const std::string text = api.call_text("compute", Json::array({request}));
    const Json payload = Json::parse(text);
    EXPECT_EQ(base::dump_json(payload), text) << c.name;
    expect_golden(std::string("payload_") + c.name + ".json", dump(without_elapsed(payload)));
  }
  const Json request = default_request(api);
  for (const std::string op : {"scenarios", "sensitivity", "term_sensitivity"}) {
    // Written directly as text, the answer is exactly the dump of what it says,
    // and the tree the program's own callers get holds the same.
    const std::string text = api.call_text(op, Json::array({request}));
    EXPECT_EQ(base::dump_json(Json::parse(text)), text) << op;
    EXPECT_EQ(base::dump_json(api.call(op, Json::array({request}))), text) << op;
    expect_golden(op + ".json", dump(Json::parse(text)));
  }
  const std::string schema_text = api.call_text("schema", Json::array());
  EXPECT_EQ(base::dump_json(Json::parse(schema_text)), schema_text);
  expect_golden("schema.json", dump(Json::parse(schema_text)));
  // The solve answer; its payload is a compute payload, pinned above.
  Json solved = api.solve(request, "equity_irr", 0.15, "benchmark_tariff");
  solved.erase("payload");
  expect_golden("solve_equity_irr.json", dump(solved));
}

}  // namespace
}  // namespace trevna::app::testing
