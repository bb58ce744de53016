// The hosted programs' command line, run as a user runs them: -h/--help
// and -V/--version answer on standard output and exit 0 without a
// terminal or a display; any other argument is named in one line on
// standard error, with exit code 2.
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
  bool traces;       // it takes --trace FILE
};

void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

const Program kPrograms[] = {
    {"quillmor", QUILLMOR_TERMINAL_PROGRAM, true},
    {"quillmor-window", QUILLMOR_WINDOW_PROGRAM, false},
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

TEST_P(CommandLineEndToEnd, HelpNamesTheProgramItsOptionsKeysAndTheManual) {
  for (const char* spelling : {"-h", "--help"}) {
    SCOPED_TRACE(spelling);
    const Outcome o = Run({spelling});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string options =
        GetParam().traces ? "-h | --help | -V | --version | --trace FILE" : "-h | --help | -V | --version";
    EXPECT_EQ(o.out.rfind(std::string("Usage: ") + GetParam().name + " [" + options + "]\n", 0), 0u) << o.out;
    EXPECT_EQ(o.out.find("--trace FILE") != std::string::npos, GetParam().traces) << o.out;
    for (const char* word : {"Quillmor", "80x25", "-h, --help", "-V, --version", "PgUp", "Home", "Esc",
                             "right button", "man quillmor"}) {
      EXPECT_NE(o.out.find(word), std::string::npos) << word << " in\n" << o.out;
    }
    for (const std::string& line : Lines(o.out)) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST_P(CommandLineEndToEnd, VersionIsOneLine) {
  for (const char* spelling : {"-V", "--version"}) {
    SCOPED_TRACE(spelling);
    const Outcome o = Run({spelling});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, std::string(GetParam().name) + " 1.0\n");
  }
}

// Without an argument the reader starts, and here it finds neither a
// terminal nor a display: the answers above came without either.
TEST_P(CommandLineEndToEnd, WithoutAnArgumentTheReaderStartsAndNeedsItsScreen) {
  const Outcome o = Run({});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
}

// A wrong argument is named, shown so that it cannot act on the terminal
// (controls as \xHH, a long one cut), in one line with exit code 2.
TEST_P(CommandLineEndToEnd, AWrongArgumentIsNamedInOneLineWithExitCode2) {
  const std::string long_argument(100, 'x');
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"-hV"}, "unrecognized option '-hV'"},
      {{"--HELP"}, "unrecognized option '--HELP'"},
      {{"--versio"}, "unrecognized option '--versio'"},
      {{"--help=1"}, "unrecognized option '--help=1'"},
      {{""}, "unexpected argument ''"},
      {{"-"}, "unexpected argument '-'"},
      {{"issue.txt"}, "unexpected argument 'issue.txt'"},
      {{"--help", "--version"}, "unexpected argument '--version'"},
      {{"-V", "x"}, "unexpected argument 'x'"},
      {{"--version", "--bogus"}, "unrecognized option '--bogus'"},
      {{"--\x1b[2J\x07\\"}, "unrecognized option '--\\x1b[2J\\x07\\x5c'"},
      {{"--\xc3\xa9"}, "unrecognized option '--\\xc3\\xa9'"},
      {{long_argument}, "unexpected argument '" + long_argument.substr(0, 60) + "...'"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              std::string(GetParam().name) + ": " + c.named + " (see " + GetParam().name + " --help)\n");
  }
}

TEST_P(CommandLineEndToEnd, OnlyTheTerminalProgramTakesATraceFileAndSaysWhenItCannotWriteIt) {
  const std::string name = GetParam().name;
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"--trace"},
       2,
       GetParam().traces ? name + ": a file name must follow '--trace' (see " + name + " --help)\n"
                         : name + ": unrecognized option '--trace' (see " + name + " --help)\n"},
      {{"--trace", "/nonexistent/folder/trace"},
       GetParam().traces ? 1 : 2,
       GetParam().traces ? name + ": cannot write the trace file: No such file or directory\n"
                         : name + ": unrecognized option '--trace' (see " + name + " --help)\n"},
      {{"--trace", "t", "x"},
       2,
       GetParam().traces ? name + ": unexpected argument 'x' (see " + name + " --help)\n"
                         : name + ": unrecognized option '--trace' (see " + name + " --help)\n"},
      {{"-h", "--trace"},
       2,
       name + (GetParam().traces ? ": unexpected argument" : ": unrecognized option") + " '--trace' (see " +
           name + " --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

TEST_P(CommandLineEndToEnd, AnAnswerThatCannotBeWrittenIsAFailureSaidInOneLine) {
  for (const char* arg : {"-h", "--help", "-V", "--version"}) {
    SCOPED_TRACE(arg);
    const Outcome o = Run({arg}, true);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err,
              std::string(GetParam().name) + ": cannot write to standard output: No space left on device\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineEndToEnd, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name) == "quillmor" ? "Terminal" : "Window";
                         });

}  // namespace
