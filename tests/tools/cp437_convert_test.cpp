// The converter as the build runs it: a document the program can
// hold becomes code page 437; one it cannot hold fails the build with a
// message that says why.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

// An empty output stands both for a file that was not written and for one with nothing in it.
struct Result {
  int exit_code = -1;
  std::string message;  // standard error
  std::string output;   // the generated file
};

// A file that cannot be opened gives an empty string rather than a failure, and the rejected cases
// below rely on that. Binary mode keeps the bytes as they are.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Result Convert(const std::string& source) {
  // The case's own folder: CTest may run the cases side by side.
  const support::TempFolder dir("quillmor-convert-");
  const std::string in = dir.File("in.txt"), out = dir.File("out.inc");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the converter starts. Binary mode keeps CRLF and malformed bytes exactly as the
  // case spells them.
  std::ofstream(in, std::ios::binary) << source;
  const support::Outcome run = support::RunCollecting({CP437_CONVERT, in, out}, {});
  Result r;
  r.exit_code = run.exit_code;
  r.message = run.err;
  // Read here, while the folder object is still alive.
  r.output = Slurp(out);
  return r;
}

// The last line gets its line end too, so Lines(512) holds exactly 512 line ends.
std::string Lines(int count, const std::string& line = "x") {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\n";
  return s;
}

// Adds no line ends. A piece may be several bytes long: 255 times the two-byte character makes 510
// bytes, yet counts as 255 characters.
std::string Repeat(int count, const std::string& piece) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

TEST(Cp437Convert, AcceptsWhatTheLineTableHoldsAndRejectsTheRestWithAReason) {
  struct Case {
    const char* what;
    std::string source;
    const char* message;  // empty: accepted
  };
  // Each rejected source breaks one limit alone. The last has 300 lines of 250 characters, within
  // both the line and the length limits, but 300 * 250 = 75000 exceeds 65535. The overlong line
  // follows two short ones, hence ":3:".
  const Case cases[] = {
      {"512 lines, the line table's capacity", Lines(512), ""},
      {"513 lines", Lines(513), "513 lines, but the program's line table holds at most 512"},
      {"far more lines", Lines(40000), "40000 lines, but the program's line table holds at most 512"},
      {"a line of 255 characters", Lines(1, Repeat(255, "a")), ""},
      {"a line of 255 two-byte characters", Lines(1, Repeat(255, "\xC3\xA9")), ""},
      {"a line of 256 characters", Lines(2, "b") + Repeat(256, "a") + "\n",
       ":3: a line holds at most 255 characters"},
      {"a tab", "a\tb\n", ":1: character U+0009 has no printable code page 437 byte"},
      {"a character outside the code page", "ok\n\xE2\x82\xAC\n", ":2: character U+20AC"},
      {"malformed UTF-8", "\xC3\n", ":1: malformed UTF-8"},
      {"more characters than the document holds", Lines(300, Repeat(250, "c")),
       "75000 characters, but the program's document holds at most 65535"},
  };
  for (const Case& c : cases) {
    const Result r = Convert(c.source);
    // An empty message has to be told apart first, since searching for an empty string succeeds in
    // any text.
    if (*c.message == '\0') {
      EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.message;
      EXPECT_NE(r.output.find("kIssueLineCount"), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(r.exit_code, 1) << c.what;
      EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
      EXPECT_EQ(r.output, "") << c.what << ": nothing is written";
    }
  }
}

TEST(Cp437Convert, CountsTheLinesTheProgramWillHold) {
  // The semicolon is part of the search so that a longer number beginning with the same digits
  // cannot match.
  EXPECT_NE(Convert(Lines(512)).output.find("kIssueLineCount = 512;"), std::string::npos);
  EXPECT_NE(Convert("a\r\nb").output.find("kIssueLineCount = 2;"), std::string::npos)
      << "CRLF, no final line end";
}

}  // namespace
