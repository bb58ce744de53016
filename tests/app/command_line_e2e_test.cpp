// The hosted programs' command line, run as a user runs them: --help and
// --version answer on standard output and exit 0 without a terminal or a
// display; any other argument gets one usage line on standard error and
// exit code 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using support::Outcome;

// Runs the program (in a session of its own, so without a controlling
// terminal) with no display to open a window on. `to_full` sends its
// standard output to /dev/full, where every write fails.
Outcome Run(const std::string& program, const std::vector<std::string>& args, bool to_full = false) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const int full = to_full ? open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
  const Outcome outcome =
      support::RunCollecting(argv, {"DISPLAY=", "WAYLAND_DISPLAY="}, support::kCommandLimit, full);
  if (full >= 0) close(full);
  return outcome;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Program {
  const char* name;
  const char* path;  // empty when the build left the program out
};

void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

const Program kPrograms[] = {
    {"quillmor", QUILLMOR_TERMINAL_PROGRAM},
    {"quillmor-window", QUILLMOR_WINDOW_PROGRAM},
};

class CommandLineEndToEnd : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().path).empty()) GTEST_SKIP() << GetParam().name << " is not built here";
  }
  Outcome Run(const std::vector<std::string>& args, bool to_full = false) {
    return ::Run(GetParam().path, args, to_full);
  }
};

TEST_P(CommandLineEndToEnd, HelpNamesTheProgramItsKeysAndTheManual) {
  const Outcome o = Run({"--help"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out.rfind(std::string("Usage: ") + GetParam().name + " [--help | --version]\n", 0), 0u)
      << o.out;
  for (const char* word : {"Quillmor", "80x25", "PgUp", "Home", "Esc", "right button", "man quillmor"}) {
    EXPECT_NE(o.out.find(word), std::string::npos) << word << " in\n" << o.out;
  }
  for (const std::string& line : Lines(o.out)) EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(CommandLineEndToEnd, VersionIsOneLine) {
  const Outcome o = Run({"--version"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, std::string(GetParam().name) + " 1.0\n");
}

// Without an argument the reader starts, and here it finds neither a
// terminal nor a display: the answers above came without either.
TEST_P(CommandLineEndToEnd, WithoutAnArgumentTheReaderStartsAndNeedsItsScreen) {
  const Outcome o = Run({});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
}

TEST_P(CommandLineEndToEnd, AnyOtherArgumentGetsOneUsageLineAndExitCode2) {
  const std::string usage = std::string("usage: ") + GetParam().name + " [--help | --version]\n";
  const std::vector<std::vector<std::string>> cases = {
      {"-h"},
      {"--HELP"},
      {"--versio"},
      {"--help=1"},
      {""},
      {"-"},
      {"--help", "--version"},
      {"--version", "x"},
      {"issue.txt"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "'" + a + "' ";
    const Outcome o = Run(args);
    EXPECT_EQ(o.exit_code, 2) << shown;
    EXPECT_EQ(o.out, "") << shown;
    EXPECT_EQ(o.err, usage) << shown;
  }
}

TEST_P(CommandLineEndToEnd, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* arg : {"--help", "--version"}) {
    EXPECT_EQ(Run({arg}, true).exit_code, 1) << arg;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineEndToEnd, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name) == "quillmor" ? "Terminal" : "Window";
                         });

}  // namespace
