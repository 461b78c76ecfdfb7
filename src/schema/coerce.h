// Between form texts and engine values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::schema {

// The kind name of the first field with that key: "choice", "text", "int",
// "float" or "pct"; "float" for a key that no group holds.
std::string_view param_kind(std::string_view key);
// What the form shows per engine unit of that field: 100 for a percent field
// (the engine holds 0.07, the form 7), otherwise 1.
double form_unit(std::string_view key);
// The Chinese label of that field; the key itself for a key no group holds.
std::string param_label(std::string_view key);

// The form text of one engine value: a choice code becomes its label (the
// first label when none matches), a fraction a percentage number, a real
// number six significant digits; cost-of-capital selections stay their code.
std::string display_value(std::string_view key, const Json& value);

// A JSON scalar as the text the form would have sent (a number in its
// shortest form, null as an empty text); nothing for arrays and objects.
std::optional<std::string> scalar_text(const Json& v);

// Form texts (key -> text; numbers are taken as their decimal text) to a
// sparse parameter set holding only the supplied keys that survive coercion,
// in the order of `raw`. Keys outside the form are dropped; an empty numeric
// text is dropped so that the engine default applies. Fails as a whole with
// InputError on the first invalid value: an unknown choice text gives
// 「{label}」取值无效：{text}, a numeric text that is not a number
// 「{label}」不是有效数字：{text}.
Json coerce_params(const Json& raw);

}  // namespace trevna::schema
