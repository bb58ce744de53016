// Turns the UTF-8 source into the program's code page 437 bytes.
//
// Usage: cp437_convert INPUT.txt OUTPUT.inc
// Each line of the input is one document line (LF or CRLF endings; the final
// line end is optional). A character that code page 437 cannot hold, a
// control character, malformed UTF-8, a line too long for the line table's
// length byte or more lines than the line table holds fails the build with
// a message that names the line or the count.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "document/line_table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp437_convert INPUT.txt OUTPUT.inc\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::vector<std::string> lines;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }

  if (lines.size() > static_cast<size_t>(kLineTableCapacity)) {
    std::fprintf(stderr, "%s: %zu lines, but the program's line table holds at most %d\n", argv[1],
                 lines.size(), kLineTableCapacity);
    return 1;
  }

  std::string bytes;
  std::vector<size_t> line_start{0};
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    for (size_t i = 0; i < line.size();) {
      uint32_t cp = 0;
      const auto* at = reinterpret_cast<const uint8_t*>(line.data()) + i;
      const int length = DecodeUtf8(at, reinterpret_cast<const uint8_t*>(line.data()) + line.size(), &cp);
      i += static_cast<size_t>(length);
      if (length == 0) {
        std::fprintf(stderr, "%s:%zu: malformed UTF-8\n", argv[1], n + 1);
        return 1;
      }
      // The issue holds no control bytes, nor their graphics.
      const int found = UnicodeToCp437(cp);
      const int b = (found < 0x20 || found == 0x7F) ? -1 : found;
      if (b < 0) {
        std::fprintf(stderr, "%s:%zu: character U+%04X has no printable code page 437 byte\n", argv[1], n + 1,
                     static_cast<unsigned>(cp));
        return 1;
      }
      bytes.push_back(static_cast<char>(b));
    }
    if (bytes.size() - line_start.back() > 255) {
      std::fprintf(stderr, "%s:%zu: a line holds at most 255 characters\n", argv[1], n + 1);
      return 1;
    }
    line_start.push_back(bytes.size());
  }
  if (bytes.size() > 0xFFFF) {
    std::fprintf(stderr, "%s: %zu characters, but the program's document holds at most 65535\n", argv[1],
                 bytes.size());
    return 1;
  }

  std::string out = "// Generated from the issue's source text by cp437_convert. Do not edit.\n";
  out += "inline constexpr int16_t kIssueLineCount = " + std::to_string(lines.size()) + ";\n";
  out += "inline constexpr uint16_t kIssueLineStart[] = {";
  for (size_t k = 0; k < line_start.size(); ++k) {
    if (k % 12 == 0) out += "\n    ";
    out += std::to_string(line_start[k]) + ",";
  }
  out += "\n};\n";
  out += "inline constexpr char kIssueChars[] =";
  for (size_t k = 0; k + 1 < line_start.size(); ++k) {
    out += "\n    \"";
    for (size_t i = line_start[k]; i < line_start[k + 1]; ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03o", c);
        out += esc;
      }
    }
    out += "\"";
  }
  if (lines.empty()) out += " \"\"";
  out += ";\n";

  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  if (!file) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
