/*
 * Dispatches the page's calls: a call names an operation, the table entry for that name supplies
 * its argument limit and handler, and the handler reads the positional arguments and invokes the
 * matching Api method. Calls answered as text use the entry's direct writer when it has one and
 * otherwise serialise the JSON answer. Argument errors are thrown to the caller before the method
 * runs. Construction, the dialogs slot and the delayed exit behind quit are handled here as well.
 */
#include "app/api.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/app_info.h"
#include "app/files.h"
#include "app/i18n.h"
#include "app/risk_op.h"
#include "base/errors.h"
#include "base/json.h"
#include "schema/json_writer.h"
#include "schema/messages.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

// The positional arguments of one call.
class Args {
 public:
  // Both members refer to the caller's data without copying, so an Args must not outlive the call
  // it was made for.
  Args(std::string_view signature, const Json& list) : signature_(signature), list_(list) {}

  // A null list counts as no arguments, which lets callers leave the list out.
  std::size_t size() const { return list_.is_array() ? list_.size() : 0; }

  // A required argument of any JSON type.
  const Json& any(std::size_t i, std::string_view name) const {
    // This is the only check for too few arguments: the table holds just an upper limit, and a
    // missing one is noticed when the handler asks for it.
    if (i >= size())
      throw schema::message_error("TypeError", msg::kCallMissingArg,
                                  {{"signature", signature_}, {"name", name}});
    return list_[i];
  }
  // An argument taken as text: null is empty, numbers and booleans their JSON text.
  std::string text(std::size_t i, std::string_view name) const { return as_text(any(i, name), name); }
  // The fallback stands in for an omitted argument only. An explicit null is given, so it becomes
  // empty text: i18n with [] asks for "zh", with [null] for "".
  std::string text_or(std::size_t i, std::string_view name, std::string_view fallback) const {
    return i < size() ? as_text(list_[i], name) : std::string(fallback);
  }
  // An argument of any JSON type, null when omitted.
  const Json& any_or(std::size_t i) const {
    // The function returns a reference, so the null needs static storage; a local value would be
    // gone before the handler used it.
    static const Json null_value;
    return i < size() ? list_[i] : null_value;
  }
  // An argument taken by its truth value.
  bool flag_or(std::size_t i, bool fallback) const { return i < size() ? truthy(list_[i]) : fallback; }

 private:
  // Turns a scalar into text, so 5 becomes "5" and true becomes "true". Arrays and objects are
  // refused with an error naming the signature and the argument.
  std::string as_text(const Json& v, std::string_view name) const {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    if (v.is_primitive()) return v.dump();
    throw schema::message_error("TypeError", msg::kCallArgNotText,
                                {{"signature", signature_}, {"name", name}});
  }
  // Decides by value and emptiness: null, 0, "", [] and {} are false. The texts "0" and "false"
  // are not empty, so they count as true.
  static bool truthy(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return false;
  }

  std::string_view signature_;
  // A reference to the caller's list; the handlers pass elements of it on to the Api methods
  // without copying them.
  const Json& list_;
};

using Handler = Json (*)(Api&, const Args&);
using TextHandler = std::string (*)(Api&, const Args&);

// One row of the dispatch table. The handlers are plain function pointers, which lambdas without
// captures convert to, so the table can be constexpr and the Api has to be passed in with each
// call.
struct Operation {
  std::string_view name;
  std::string_view signature;  // shown in argument errors
  // Upper limit only, checked before the handler runs. It has to match the highest index the
  // handler reads plus one, or a valid argument would be refused.
  std::size_t max_args;
  Handler run;
  // Null for most small answers; call_text then serialises what `run` returns. Where it is set,
  // both handlers must read the same arguments so that the two ways of calling agree.
  TextHandler write = nullptr;  // the large answers, written as text
};

// clang-format off
constexpr Operation kOperations[] = {
    {"schema", "schema()", 0, [](Api& api, const Args&) { return api.schema(); },
     [](Api& api, const Args&) { return api.schema_text(); }},
    {"defaults", "defaults()", 0, [](Api& api, const Args&) { return api.defaults(); }},
    {"preset", "preset(name)", 1, [](Api& api, const Args& a) { return api.preset(a.text(0, "name")); }},
    {"compute", "compute(raw)", 1, [](Api& api, const Args& a) { return api.compute(a.any(0, "raw")); },
     [](Api& api, const Args& a) { return api.compute_text(a.any(0, "raw")); }},
    {"wacc_data", "wacc_data(force=false)", 1, [](Api& api, const Args& a) { return api.wacc_data(a.flag_or(0, false)); }},
    {"wacc_progress", "wacc_progress()", 0, [](Api& api, const Args&) { return api.wacc_progress(); }},
    {"wacc_cancel", "wacc_cancel()", 0, [](Api& api, const Args&) { return api.wacc_cancel(); }},
    {"field_options", "field_options(country='')", 1, [](Api& api, const Args& a) { return api.field_options(a.text_or(0, "country", "")); }},
    {"fx_rate", "fx_rate(force=false)", 1, [](Api& api, const Args& a) { return api.fx_rate(a.flag_or(0, false)); }},
    {"fx_status", "fx_status()", 0, [](Api& api, const Args&) { return api.fx_status(); }},
    {"scenarios", "scenarios(raw, own=null)", 2, [](Api& api, const Args& a) { return api.scenarios(a.any(0, "raw"), a.any_or(1)); },
     [](Api& api, const Args& a) { return api.scenarios_text(a.any(0, "raw"), a.any_or(1)); }},
    {"sensitivity", "sensitivity(raw)", 1, [](Api& api, const Args& a) { return api.sensitivity(a.any(0, "raw")); },
     [](Api& api, const Args& a) { return api.sensitivity_text(a.any(0, "raw")); }},
    {"term_sensitivity", "term_sensitivity(raw)", 1, [](Api& api, const Args& a) { return api.term_sensitivity(a.any(0, "raw")); },
     [](Api& api, const Args& a) { return api.term_sensitivity_text(a.any(0, "raw")); }},
    {"profiles", "profiles()", 0, [](Api& api, const Args&) { return api.profiles(); }},
    {"save_profile", "save_profile(name, values, overwrite=true)", 3, [](Api& api, const Args& a) { return api.save_profile(a.text(0, "name"), a.any(1, "values"), a.flag_or(2, true)); }},
    {"load_profile", "load_profile(pid)", 1, [](Api& api, const Args& a) { return api.load_profile(a.text(0, "pid")); }},
    {"delete_profile", "delete_profile(pid)", 1, [](Api& api, const Args& a) { return api.delete_profile(a.text(0, "pid")); }},
    {"autosave", "autosave(values)", 1, [](Api& api, const Args& a) { return api.autosave(a.any(0, "values")); }},
    {"last_session", "last_session()", 0, [](Api& api, const Args&) { return api.last_session(); }},
    {"save_to_file", "save_to_file(values)", 1, [](Api& api, const Args& a) { return api.save_to_file(a.any(0, "values")); }},
    {"save_current", "save_current(values)", 1, [](Api& api, const Args& a) { return api.save_current(a.any(0, "values")); }},
    {"save_picture", "save_picture(name, bytes)", 2, [](Api& api, const Args& a) { return api.save_picture(a.text(0, "name"), a.any(1, "bytes")); }},
    {"copy_picture", "copy_picture(bytes)", 1, [](Api& api, const Args& a) { return api.copy_picture(a.any(0, "bytes")); }},
    {"current_file", "current_file()", 0, [](Api& api, const Args&) { return api.current_file(); }},
    {"open_file", "open_file()", 0, [](Api& api, const Args&) { return api.open_file(); }},
    {"open_project_text", "open_project_text(name, text)", 2, [](Api& api, const Args& a) { return api.open_project_text(a.text(0, "name"), a.text(1, "text")); }},
    {"project_download", "project_download(values)", 1, [](Api& api, const Args& a) { return api.project_download(a.any(0, "values")); }},
    {"i18n", "i18n(lang='zh')", 1, [](Api& api, const Args& a) { return api.i18n(a.text_or(0, "lang", "zh")); }},
    {"export", "export(lang='bi', tables=null, langs=null, ccy=null)", 4, [](Api& api, const Args& a) { return api.export_workbook(a.text_or(0, "lang", "bi"), a.any_or(1), a.any_or(2), a.any_or(3)); }},
    {"export_sheets", "export_sheets()", 0, [](Api& api, const Args&) { return api.export_sheets(); }},
    {"compare_cases", "compare_cases(cases)", 1, [](Api& api, const Args& a) { return api.compare_cases(a.any(0, "cases")); }},
    {"risk_defaults", "risk_defaults(raw)", 1, [](Api& api, const Args& a) { return api.risk_defaults(a.any(0, "raw")); }},
    {"risk", "risk(raw, options=null)", 2, [](Api& api, const Args& a) { return api.risk(a.any(0, "raw"), a.any_or(1)); }},
    {"risk_start", "risk_start(raw, options=null)", 2, [](Api& api, const Args& a) { return api.risk_start(a.any(0, "raw"), a.any_or(1)); }},
    {"risk_poll", "risk_poll(job)", 1, [](Api& api, const Args& a) { return api.risk_poll(a.text(0, "job")); }},
    {"risk_cancel", "risk_cancel(job)", 1, [](Api& api, const Args& a) { return api.risk_cancel(a.text(0, "job")); }},
    {"quit", "quit()", 0, [](Api& api, const Args&) { return api.quit(); }},
    {"solve", "solve(raw, target, value, driver)", 4, [](Api& api, const Args& a) { return api.solve(a.any(0, "raw"), a.text(1, "target"), a.any(2, "value"), a.text(3, "driver")); }},
};
// clang-format on

// The exit timer of quit.
constexpr auto kQuitDelay = std::chrono::milliseconds(350);

}  // namespace

// The name is read from the member, not from the parameter, which has already been moved from.
// This relies on `asset_base_` being declared before `app_name_` in the class, since members are
// initialised in that order.
Api::Api(std::filesystem::path asset_base, RatesFetch rates)
    : asset_base_(std::move(asset_base)),
      app_name_(read_app_name(asset_base_)),
      rates_fetch_(rates),
      risk_jobs_(std::make_shared<RiskJobs>()) {
  // Saves cut short by a killed process leave their temporary files behind.
  remove_stale_temporaries_at_start();
}

namespace {

// The operation named `op` with its arguments checked against its signature.
const Operation& find_operation(std::string_view op, const Json& args) {
  // Arguments are positional only, so an object or a single bare value is refused before the name
  // is even looked up.
  if (!args.is_null() && !args.is_array()) throw schema::message_error("TypeError", msg::kCallArgsNotList);
  for (const auto& operation : kOperations) {
    if (operation.name != op) continue;
    const std::size_t given = args.is_array() ? args.size() : 0;
    // Surplus arguments are an error, not ignored: compute allows 1, so a list of 2 throws with
    // max 1 and given 2.
    if (given > operation.max_args)
      throw schema::message_error(
          "TypeError", msg::kCallTooManyArgs,
          {{"signature", operation.signature}, {"max", operation.max_args}, {"given", given}});
    // The reference points into the static table and stays valid after the return.
    return operation;
  }
  // Reached only when no row has this name; the comparison is exact, including case.
  throw schema::message_error("AttributeError", msg::kCallUnknownOperation, {{"op", op}});
}

}  // namespace

Json Api::call(std::string_view op, const Json& args) {
  const Operation& operation = find_operation(op, args);
  // The temporary Args lives until the handler has returned, which is as long as its references
  // are needed. Exceptions from the handler pass through uncaught.
  return operation.run(*this, Args(operation.signature, args));
}

std::string Api::call_text(std::string_view op, const Json& args) {
  const Operation& operation = find_operation(op, args);
  const Args a(operation.signature, args);
  // The writer, where present, avoids building a JSON tree for a large answer only to serialise it
  // again.
  return operation.write ? operation.write(*this, a) : base::dump_json(operation.run(*this, a));
}

// Replaces the pointer in one store, so a call on another thread loads either the old dialogs or
// the new ones. A quit already under way keeps the pointer it loaded.
void Api::set_dialogs(std::shared_ptr<Dialogs> dialogs) {
  dialogs_.store(std::move(dialogs));
}

Json Api::i18n(std::string_view lang) {
  return i18n_answer(asset_base_, lang);
}

Json Api::quit() {
  // The window is destroyed from this timer, never inside the call: the shell
  // waits for the call on the thread that would have to close the window.
  std::thread([dialogs = dialogs_.load()] {
    // The pause gives the answer below time to reach the page before the window goes. The thread
    // holds its own share of the dialogs and touches no Api member, so it does not depend on the
    // Api staying alive.
    std::this_thread::sleep_for(kQuitDelay);
    // Without a window there is nothing to close, and the process simply ends after the delay.
    if (dialogs) {
      try {
        dialogs->destroy_window();
      } catch (...) {
        // The process ends all the same.
      }
    }
    // Ends the process at once, with no destructors of static objects and no atexit handlers, so
    // running worker threads are not joined and cannot hold up the exit.
    std::_Exit(0);
  }).detach();
  // Returned right after the thread is detached, so ok means the exit is scheduled, not that the
  // window has closed.
  return {{"ok", true}};
}

}  // namespace trevna::app
