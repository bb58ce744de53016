// ./run.sh and ./test.sh as a newcomer meets them: --help answers and exits
// 0, a wrong argument gets the usage and exit code 2, and a mode that
// cannot show anything here says so in one line. Every case ends before
// anything is installed or built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace {

const std::string kRun = std::string(SOURCE_DIR) + "/run.sh";
const std::string kTest = std::string(SOURCE_DIR) + "/test.sh";

int CountLines(const std::string& s) {
  int lines = 0;
  for (char c : s) lines += c == '\n';
  return lines;
}

TEST(ScriptsEndToEnd, HelpAnswersOnStandardOutput) {
  const support::Outcome run = support::RunCollecting({kRun, "--help"}, {});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The usage line, then one line per mode.
  EXPECT_EQ(CountLines(run.out), 5) << run.out;
  for (const char* mode : {"terminal", "window", "dos", "web [PORT]"}) {
    EXPECT_NE(run.out.find("\n  " + std::string(mode)), std::string::npos) << mode << " in\n" << run.out;
  }

  const support::Outcome test = support::RunCollecting({kTest, "--help"}, {});
  EXPECT_EQ(test.exit_code, 0) << test.err;
  EXPECT_NE(test.out.find("tools/packages"), std::string::npos) << test.out;
  EXPECT_NE(test.out.find("npm registry"), std::string::npos) << test.out;
  EXPECT_NE(test.out.find("tests/web/package-lock.json"), std::string::npos) << test.out;
}

TEST(ScriptsEndToEnd, AWrongArgumentGetsTheUsageAndExitCodeTwo) {
  const struct {
    std::vector<std::string> argv;
    const char* said;  // in the first line on standard error
  } cases[] = {
      {{kRun, "bogus"}, "unknown mode \"bogus\""},
      {{kRun, "terminal", "extra"}, "usage: ./run.sh"},
      {{kRun, "web", "1", "2"}, "usage: ./run.sh"},
      {{kRun, "web", "http"}, "the port must be a number from 1 to 65535, not \"http\""},
      {{kRun, "web", "0"}, "not \"0\""},
      {{kRun, "web", "65536"}, "not \"65536\""},
      {{kRun, "web", "-1"}, "not \"-1\""},
      {{kRun, "web", "8080;x"}, "not \"8080;x\""},
      {{kTest, "--bogus"}, "unknown argument: --bogus"},
      {{kTest, "a", "b"}, "usage: ./test.sh"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (size_t i = 1; i < c.argv.size(); ++i) args += " " + c.argv[i];
    SCOPED_TRACE(args);
    const support::Outcome run = support::RunCollecting(c.argv, {});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(c.said), std::string::npos) << run.err;
  }
}

TEST(ScriptsEndToEnd, WindowAndDosWithoutADisplaySaySoInOneLine) {
  for (const char* mode : {"window", "dos"}) {
    SCOPED_TRACE(mode);
    const support::Outcome run = support::RunCollecting({kRun, mode}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("needs a graphical display"), std::string::npos) << run.err;
  }
}

}  // namespace
