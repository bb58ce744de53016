// The one variable of the environment the reader reads: COLORTERM, by which
// terminals that have 24-bit colour but do not answer the capability
// request (alacritty among them) announce it.
#pragma once

#include <string_view>

namespace term {

// Whether a COLORTERM of `value` (null when it is not set) announces 24-bit
// colour: "truecolor" or "24bit", exactly, as the convention has it.
bool ColortermMeansDirectColour(const char* value);

// The queries sent at start-up: the keyboard protocol query, the 24-bit
// colour capability request unless COLORTERM has already announced 24-bit
// colour (`colour_announced`), then primary device attributes.
std::string_view StartupQueries(bool colour_announced);

}  // namespace term
