#include "console/terminal/colorterm.h"

#include <string_view>

namespace term {
namespace {

// The keyboard protocol query, the 24-bit colour capabilities by their two
// names (XTGETTCAP "RGB" and "Tc", asked one at a time since one unknown
// name spoils a joint answer), then primary device attributes, which every
// terminal answers: an answer to the others before that one means yes.
constexpr std::string_view kAllQueries = "\x1b[?u\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[c";
// The same without the capability request.
constexpr std::string_view kQueriesWithoutCapabilities = "\x1b[?u\x1b[c";

}  // namespace

bool ColortermMeansDirectColour(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v(value);
  return v == "truecolor" || v == "24bit";
}

std::string_view StartupQueries(bool colour_announced) {
  // Where the environment has said so already, the answer could only say
  // the same, and a terminal that knows neither name, or only one, may log
  // the request as an error on its own output (kitty does).
  return colour_announced ? kQueriesWithoutCapabilities : kAllQueries;
}

}  // namespace term
