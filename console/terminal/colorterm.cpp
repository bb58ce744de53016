#include "console/terminal/colorterm.h"

#include <string_view>

namespace term {

bool ColortermMeansDirectColour(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v(value);
  return v == "truecolor" || v == "24bit";
}

}  // namespace term
