#include "console/terminal/word_wrap.h"

#include <stddef.h>

namespace term {

int WrapWords(std::string_view text, int width, std::string_view* lines, int max_lines) {
  if (width < 1) return 0;
  const size_t w = static_cast<size_t>(width);
  int count = 0;
  size_t pos = 0;
  while (count < max_lines) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    std::string_view line = text.substr(pos);
    if (line.size() > w) {
      // The last blank within reach ends the line; a blank just past it
      // lets the line take the whole width.
      const size_t blank = text.substr(pos, w + 1).rfind(' ');
      line = text.substr(pos, blank == std::string_view::npos ? w : blank);
    }
    pos += line.size();
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines[count++] = line;
  }
  return count;
}

}  // namespace term
