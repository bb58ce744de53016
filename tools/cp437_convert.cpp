// Turns the UTF-8 source into the program's code page 437 bytes.
//
// Usage: cp437_convert INPUT.txt OUTPUT.inc
// Each line of the input is one document line (LF or CRLF endings; the final
// line end is optional). A character that code page 437 cannot hold, a
// control character, malformed UTF-8, a line too long for the line table's
// length byte or more lines than the line table holds fails the build with
// a message that names the line or the count.
#include <cstdio>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/text.h"
#include "document/line_table.h"
#include "tools/file_io.h"

namespace {

// The document in code page 437: the characters of every line one after the
// other, and where each line starts (one entry more than there are lines).
struct Document {
  std::string bytes;
  std::vector<size_t> line_start{0};
};

// The whole file at path into source; false, with a message, when it cannot
// be read.
bool ReadSource(const char* path, std::string* source) {
  if (!tools::ReadFile(path, source)) {
    std::fprintf(stderr, "%s: cannot be read\n", path);
    return false;
  }
  return true;
}

// Splits the UTF-8 source into lines and turns each into code page 437;
// false, with a message that names the line or the count, for a document
// the program cannot hold.
bool Convert(const char* path, const std::string& source, Document* document) {
  std::string& bytes = document->bytes;
  std::vector<size_t>& line_start = document->line_start;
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
    std::fprintf(stderr, "%s: %zu lines, but the program's line table holds at most %d\n", path, lines.size(),
                 kLineTableCapacity);
    return false;
  }

  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    for (size_t i = 0; i < line.size();) {
      uint32_t cp = 0;
      const auto* at = reinterpret_cast<const uint8_t*>(line.data()) + i;
      const int length = DecodeUtf8(at, reinterpret_cast<const uint8_t*>(line.data()) + line.size(), &cp);
      i += static_cast<size_t>(length);
      if (length == 0) {
        std::fprintf(stderr, "%s:%zu: malformed UTF-8\n", path, n + 1);
        return false;
      }
      // The issue holds no control bytes, nor their graphics.
      const int found = UnicodeToCp437(cp);
      const int b = (found < 0x20 || found == 0x7F) ? -1 : found;
      if (b < 0) {
        std::fprintf(stderr, "%s:%zu: character U+%04X has no printable code page 437 byte\n", path, n + 1,
                     static_cast<unsigned>(cp));
        return false;
      }
      bytes.push_back(static_cast<char>(b));
    }
    if (bytes.size() - line_start.back() > kMaxTextLength) {
      std::fprintf(stderr, "%s:%zu: a line holds at most 255 characters\n", path, n + 1);
      return false;
    }
    line_start.push_back(bytes.size());
  }
  if (bytes.size() > 0xFFFF) {
    std::fprintf(stderr, "%s: %zu characters, but the program's document holds at most 65535\n", path,
                 bytes.size());
    return false;
  }

  return true;
}

// The generated source text for the document.
std::string Generate(const Document& document) {
  const std::string& bytes = document.bytes;
  const std::vector<size_t>& line_start = document.line_start;
  std::string out = "// Generated from the issue's source text by cp437_convert. Do not edit.\n";
  out += "inline constexpr int16_t kIssueLineCount = " + std::to_string(line_start.size() - 1) + ";\n";
  // One length a line; a document without lines still has an array.
  out += "inline constexpr uint16_t kIssueLineLength[] = {";
  for (size_t k = 0; k + 1 < line_start.size(); ++k) {
    if (k % 16 == 0) out += "\n    ";
    out += std::to_string(line_start[k + 1] - line_start[k]) + ",";
  }
  if (line_start.size() == 1) out += "0";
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
  if (line_start.size() == 1) out += " \"\"";
  out += ";\n";

  return out;
}

// Writes text to the file at path; false, with a message, when it cannot.
bool WriteOutput(const char* path, const std::string& text) {
  if (!tools::WriteFile(path, text.data(), text.size())) {
    std::fprintf(stderr, "%s: cannot be written\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp437_convert INPUT.txt OUTPUT.inc\n");
    return 2;
  }
  std::string source;
  Document document;
  if (!ReadSource(argv[1], &source) || !Convert(argv[1], source, &document)) return 1;
  return WriteOutput(argv[2], Generate(document)) ? 0 : 1;
}
