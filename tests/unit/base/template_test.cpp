/*
 * Runs a table of templates through fill_template with one shared set of arguments and compares
 * each result exactly; text that names no known argument or leaves a slot unclosed has to come
 * back unchanged.
 */
#include "base/template.h"

#include <gtest/gtest.h>

namespace trevna::base {
namespace {

TEST(FillTemplate, SlotsTakeTheirArgumentsInOnePass) {
  // The value of odd is itself slot text, so a second pass would show up as 3.
  const Json args = {{"label", "债务占比"}, {"value", 1.5}, {"n", 3}, {"odd", "{n}"}};
  struct Case {
    const char* text;
    const char* filled;
  };
  const Case cases[] = {
      {"「{label}」超出范围：{value}", "「债务占比」超出范围：1.5"},
      {"{n}{n} 次", "33 次"},
      {"{missing} stays, {n} goes", "{missing} stays, 3 goes"},
      {"an argument's own braces are not read again: {odd}",
       "an argument's own braces are not read again: {n}"},
      {"unclosed {label", "unclosed {label"},
      {"{}", "{}"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_template(c.text, args), c.filled) << c.text;
  EXPECT_EQ(fill_template("{n}", Json()), "{n}");  // no arguments at all
}

}  // namespace
}  // namespace trevna::base
