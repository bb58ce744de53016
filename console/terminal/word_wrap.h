// Word wrapping for the notice shown in a terminal too small for the page.
#pragma once

#include <string_view>

namespace term {

// Breaks text into lines of at most width characters at its blanks (a word
// longer than width is broken inside it), without leading or trailing
// blanks, and stores at most max_lines of them in lines; returns how many
// it stored. Nothing is stored for a width or max_lines below 1.
int WrapWords(std::string_view text, int width, std::string_view* lines, int max_lines);

}  // namespace term
