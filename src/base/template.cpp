/*
 * Scans the text byte by byte, copying it except where braces enclose an argument's name.
 */
#include "base/template.h"

namespace trevna::base {

std::string fill_template(std::string_view text, const Json& args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '{' && args.is_object()) {
      const std::size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        const auto it = args.find(text.substr(i + 1, close - i - 1));
        if (it != args.end()) {
          out += it->is_string() ? it->get<std::string>() : it->dump();
          i = close + 1;
          continue;
        }
      }
    }
    // Only the "{" is copied after a failed look-up, so in "{x{name}" the inner slot is still
    // found and filled.
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace trevna::base
