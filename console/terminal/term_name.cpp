/*
 * Classifies a TERM value by case-sensitive text matching alone; null gives false.
 */
#include "console/terminal/term_name.h"

#include <string_view>

namespace term {

bool TermIsDumb(const char* value) { return value != nullptr && std::string_view(value) == "dumb"; }

bool TermMayEraseInDefaultColours(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v(value);
  // Prefix match: "screen-256color" gives true, "screen-256color-bce" false.
  return v.substr(0, 6) == "screen" && v.find("bce") == std::string_view::npos;
}

}  // namespace term
