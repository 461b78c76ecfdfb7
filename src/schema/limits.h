// The words of the range rules and of the form's problems: every problem is a
// stable code with arguments, rendered here as its Chinese text and by the
// page in the interface language from the same templates. The numbers of the
// rules are the engine's (engine/limits.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "engine/limits.h"
#include "engine/model.h"
#include "schema/json_writer.h"
#include "schema/messages.h"

namespace trevna::schema {

// The band of the user's own exchange rate (model-currency units per unit of
// the display currency), the rates the exchange-rate feed could give: the
// display currency anywhere in the feed's band (1e-3 to 1e7 per US dollar),
// the model currency within its own band (the dollar at 1, the yuan from 3.6
// to 14.4). Every result is divided by the rate, so one far outside would
// turn them into nothing or into hundreds of digits.
engine::Bounds user_rate_band(std::string_view model_ccy);

// A message template: Chinese and English, with {name} placeholders filled
// from a problem's arguments (the rows of schema/messages.h).
using MessageTemplate = Message;
// Every template, one per code: the whole message catalog.
extern const std::span<const MessageTemplate> MESSAGES;

// One problem of a request: an error refuses it, a warning does not.
struct Problem {
  std::string key;  // the field, or "" for a problem of the results
  std::string code;
  Json args;  // object; always with "label", "label_en" and "value" for a field
  bool error = true;
};

// The Chinese text of a problem.
std::string problem_message(const Problem& p);
// Whether `code` is one of the form's problems or the results' warnings (an
// input error of such a code is shown as a problem of its field).
bool is_form_problem(std::string_view code);
// {key, code, severity ("error"/"warning"), args, message}.
Json problem_json(const Problem& p);
Json problems_json(const std::vector<Problem>& problems);

// The outcome of checking form texts: the parameter set of the texts that
// could be read, and every problem found (errors first in form order, then
// warnings). Reading follows coerce_params; the range rules are then applied
// to that set over the engine's defaults.
struct FormCheck {
  Json params = Json::object();
  std::vector<Problem> problems;
  bool ok() const;
};
FormCheck check_form(const Json& raw);

// Warnings about the results of a run: a minimum DSCR below 1, a negative cash
// balance, an IRR that does not exist.
std::vector<Problem> result_warnings(const engine::ModelResult& m);

// An input error (of coercion or of the engine's domain check) as a problem
// with the field's words; the value is written as the form would show it.
Problem problem_of(const InputError& e);
// "kind: message" of an input error in the words of the form (the field's
// label, the value, the allowed range with its unit); an error without a
// code keeps its own text.
std::string form_words(const InputError& e);

// The range rules for the page: key -> {lo, hi, lo_open, hi_open, hi_key,
// hi_factor, soft_lo, soft_hi} in form units (percent fields in percent; an
// absent bound null), and the message catalog code -> {zh, en}.
void write_limits(JsonWriter& w);
void write_messages(JsonWriter& w);

}  // namespace trevna::schema
