// ./run.sh and ./test.sh as a newcomer meets them: --help and --version
// answer and exit 0, a wrong argument is named above the usage with exit
// code 2, and a mode that cannot show anything here says so in one line.
// Every case ends before anything is built (the checks that need the
// mode's packages come after run.sh has found them installed).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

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
  // The two usage lines, then a line per mode (ssh's on two), each
  // within 80 columns.
  EXPECT_EQ(CountLines(run.out), 8) << run.out;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_LE(end - at, 80u) << run.out.substr(at, end - at);
  }
  for (const char* mode : {"terminal", "window", "dos", "web [PORT]", "ssh [PORT]"}) {
    EXPECT_NE(run.out.find("\n  " + std::string(mode)), std::string::npos) << mode << " in\n" << run.out;
  }

  for (const char* spelling : {"-V", "--version"}) {
    const support::Outcome version = support::RunCollecting({kRun, spelling}, {});
    EXPECT_EQ(version.exit_code, 0) << spelling << version.err;
    EXPECT_EQ(version.out, "run.sh (Quillmor) 1.0\n") << spelling;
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
      {{kRun, "terminal", "extra"}, "terminal takes no further argument, not \"extra\""},
      {{kRun, "window", "--help"}, "window takes no further argument, not \"--help\""},
      {{kRun, "web", "1", "2"}, "web takes at most a port, not also \"2\""},
      {{kRun, "web", "http"}, "the port must be a number from 1 to 65535, not \"http\""},
      {{kRun, "web", "0"}, "not \"0\""},
      {{kRun, "web", "65536"}, "not \"65536\""},
      {{kRun, "web", "-1"}, "not \"-1\""},
      {{kRun, "web", "8080;x"}, "not \"8080;x\""},
      {{kRun, "ssh", "22", "x"}, "ssh takes at most a port, not also \"x\""},
      {{kRun, "ssh", ""}, "not \"\""},
      {{kRun, "ssh", "22x"}, "not \"22x\""},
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

// A DISPLAY left from an ended session: DOSBox would draw the PC screen as
// text art in the terminal, so run.sh asks the display first. No X server
// has a display number this high.
TEST(ScriptsEndToEnd, DosWithADisplayThatDoesNotAnswerSaysSoInOneLine) {
  const support::Outcome run = support::RunCollecting({kRun, "dos"}, {"DISPLAY=:64999", "WAYLAND_DISPLAY="});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "run.sh: the MS-DOS build (in DOSBox) needs an X display, and DISPLAY=:64999 does not answer; "
            "./run.sh shows the issue in this terminal\n");
}

TEST(ScriptsEndToEnd, WebOnAPortInUseSaysSoWithAHint) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const support::Outcome run = support::RunCollecting({kRun, "web", port}, {});
  close(listener);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "run.sh: port " + port +
                         " is in use by another program; ./run.sh web without a port takes a free one\n");
}

// test.sh's closing summary from CTest's JUnit reports: each failure and
// each skip with the reason the test gave, then the counts.
TEST(ScriptsEndToEnd, TheSummaryNamesFailuresAndSkipsWithTheirReasons) {
  const support::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // As CTest writes them: a GoogleTest skip (its reason on the line after
  // "Skipped"), a skip by exit code 77 (its first line), markup escaped.
  std::ofstream(folder.File("a.xml")) << R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="a" tests="4" failures="1" disabled="0" skipped="2">
	<testcase name="Good.One" classname="Good.One" time="0.1" status="run">
		<system-out>[ RUN      ] Good.One
[       OK ] Good.One (0 ms)
</system-out>
	</testcase>
	<testcase name="Bad.One&lt;int&gt;" classname="Bad.One" time="0.1" status="fail">
		<failure message=""/>
		<system-out>it broke
</system-out>
	</testcase>
	<testcase name="Links.InScreen" classname="Links.InScreen" time="0" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Links.InScreen
e2e_links_test.cpp:277: Skipped
GNU screen is not &quot;installed&quot; &amp; so on

[  SKIPPED ] Links.InScreen (0 ms)
</system-out>
	</testcase>
	<testcase name="web_e2e" classname="web_e2e" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>web test skipped: its browser driver is not installed
</system-out>
	</testcase>
</testsuite>
)";
  std::ofstream(folder.File("b.xml")) << R"(<testsuite>
	<testcase name="Quiet.Skip" classname="Quiet.Skip" time="0" status="notrun">
		<skipped message="Disabled"/>
	</testcase>
	<testcase name="Good.Two" classname="Good.Two" time="0" status="run">
	</testcase>
</testsuite>
)";
  std::ofstream(folder.File("left-out.txt")) << "dos_e2e_test: it needs DOSBox (dosbox)\n";
  const support::Outcome run = support::RunCollecting(
      {std::string(SOURCE_DIR) + "/tools/test_summary.sh", folder.File("a.xml"), folder.File("b.xml"), "--",
       folder.File("left-out.txt"), folder.File("absent.txt")},
      {});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "failed: Bad.One<int>\n"
            "skipped: Links.InScreen: GNU screen is not \"installed\" & so on\n"
            "skipped: web_e2e: web test skipped: its browser driver is not installed\n"
            "skipped: Quiet.Skip: Disabled\n"
            "skipped: dos_e2e_test: it needs DOSBox (dosbox) (left out when configured)\n"
            "Summary: 2 passed, 1 failed, 4 skipped\n");
}

}  // namespace
