// Transitional: the text helpers live in base/text.h and base/utf8.h.
#pragma once

#include "base/text.h"
#include "base/utf8.h"

namespace trevna::schema {
using base::trim;
}  // namespace trevna::schema
