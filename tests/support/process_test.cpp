// The child processes of the end-to-end tests: what a command gets and
// gives back, and that every wait ends.
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace support {
namespace {

using std::chrono::milliseconds;

TEST(RunCommand, GivesTheExitCodeAndTheChosenOutput) {
  struct Case {
    const char* script;
    Output which;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {"echo out; echo err >&2", Output::kStdout, 0, "out\n"},
      {"echo out; echo err >&2", Output::kStderr, 0, "err\n"},
      {"echo out; sleep 0.05; echo err >&2", Output::kBoth, 0, "out\nerr\n"},
      {"printf partial; exit 3", Output::kStdout, 3, "partial"},
      {"kill -9 $$", Output::kStdout, -1, ""},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(RunCommand({"sh", "-c", c.script}, {}, &out, kCommandLimit, c.which), c.code) << c.script;
    EXPECT_EQ(out, c.out) << c.script;
  }
}

TEST(RunCommand, PassesArgumentsAsTheyAreWithoutAShell) {
  std::string out;
  ASSERT_EQ(RunCommand({"printf", "%s|", "two words", "$HOME", "'q'"}, {}, &out), 0);
  EXPECT_EQ(out, "two words|$HOME|'q'|");
}

TEST(RunCommand, PutsEntriesOnTopOfTheEnvironmentAndRemovesEmptyOnes) {
  setenv("QUILLMOR_PROCESS_TEST_KEPT", "kept", 1);
  setenv("QUILLMOR_PROCESS_TEST_GONE", "there", 1);
  setenv("QUILLMOR_PROCESS_TEST_CHANGED", "old", 1);
  std::string out;
  ASSERT_EQ(RunCommand({"env"},
                       {"QUILLMOR_PROCESS_TEST_GONE=", "QUILLMOR_PROCESS_TEST_CHANGED=newer",
                        "QUILLMOR_PROCESS_TEST_CHANGED=new", "A_NEW_ONE=1", "A_GONE_ONE=1", "A_GONE_ONE="},
                       &out),
            0);
  EXPECT_NE(out.find("QUILLMOR_PROCESS_TEST_KEPT=kept\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("QUILLMOR_PROCESS_TEST_GONE"), std::string::npos) << out;
  EXPECT_NE(out.find("QUILLMOR_PROCESS_TEST_CHANGED=new\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("QUILLMOR_PROCESS_TEST_CHANGED=old"), std::string::npos) << out;
  EXPECT_EQ(out.find("QUILLMOR_PROCESS_TEST_CHANGED=newer"), std::string::npos) << out;
  EXPECT_EQ(out.find("A_GONE_ONE"), std::string::npos) << out;
  EXPECT_NE(out.find("A_NEW_ONE=1\n"), std::string::npos) << out;
}

TEST(RunCommand, EndsACommandThatOutlivesItsLimit) {
  struct Case {
    const char* what;
    const char* script;
  };
  // One that keeps writing, one that closes its output and goes on, and one
  // that ignores SIGTERM.
  const Case cases[] = {
      {"writing", "while :; do echo x; sleep 0.01; done"},
      {"silent", "exec >/dev/null; sleep 30"},
      {"deaf", "trap '' TERM; sleep 30"},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(RunCommand({"sh", "-c", c.script}, {}, &out, milliseconds(200)), -1) << c.what;
    EXPECT_EQ(out, "unchanged") << c.what;
  }
}

TEST(RunCommand, ACommandThatCannotRunIsMinusOne) {
  EXPECT_EQ(RunCommand({"/nonexistent/quillmor-no-such-program"}, {}, nullptr), -1);
  EXPECT_EQ(RunCommand({}, {}, nullptr), -1);
}

TEST(RunCollecting, KeepsTheOutputsApartOrSendsStandardOutputElsewhere) {
  const Outcome both = RunCollecting({"sh", "-c", "echo out; echo err >&2; echo more; exit 4"}, {});
  EXPECT_EQ(both.exit_code, 4);
  EXPECT_EQ(both.out, "out\nmore\n");
  EXPECT_EQ(both.err, "err\n");
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Outcome failed = RunCollecting({"sh", "-c", "echo out || echo cannot >&2"}, {}, kCommandLimit, full);
  close(full);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("cannot"), std::string::npos) << failed.err;
  const Outcome late = RunCollecting({"sh", "-c", "echo out; sleep 30"}, {}, milliseconds(200));
  EXPECT_EQ(late.exit_code, -1);
  EXPECT_EQ(late.out, "");
}

TEST(Child, RunsInASessionOfItsOwn) {
  // Field 6 of /proc/PID/stat is the session: the shell leads its own, so
  // no terminal of the test's is its controlling terminal.
  EXPECT_EQ(RunCommand({"sh", "-c",
                        "read -r pid comm state ppid pgrp session rest < /proc/$$/stat; "
                        "[ \"$session\" = \"$$\" ] && [ \"$pgrp\" = \"$$\" ]"},
                       {}, nullptr),
            0);
}

TEST(Child, StartFailsWhenTheProgramCannotBeExecuted) {
  Child child;
  EXPECT_FALSE(child.Start({"quillmor-no-such-program-on-path"}));
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.pid(), -1);
}

TEST(Child, ReportsItsEndAndItsCode) {
  Child child;
  // Standard input is /dev/null: the read ends at once.
  ASSERT_TRUE(child.Start({"sh", "-c", "read line; exit 7"}));
  EXPECT_EQ(child.WaitExit(kCommandLimit), std::optional<int>(7));
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.exit_code(), std::optional<int>(7));
}

// Starts a shell script writing to a pipe, on standard output or on
// descriptor 3; the pipe's reading end, or -1 when it did not start.
int StartWritingToPipe(Child* child, const std::string& script, bool on_fd3) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  Stdio stdio;
  (on_fd3 ? stdio.fd3 : stdio.out) = fds[1];
  const bool started = child->Start({"sh", "-c", script}, {}, stdio);
  close(fds[1]);
  if (!started) close(fds[0]);
  return started ? fds[0] : -1;
}

TEST(Child, StopEndsItsWholeGroupAlsoWhenTermIsIgnored) {
  Child child;
  // The shell ignores SIGTERM; its background sleep holds the pipe open, so
  // the pipe ends only when the group's last member has gone.
  const int output = StartWritingToPipe(&child, "trap '' TERM; sleep 60 & echo started; wait", false);
  ASSERT_GE(output, 0);
  std::string line;
  ASSERT_TRUE(ReadLine(output, &line, kCommandLimit));
  EXPECT_EQ(line, "started");
  child.Stop(milliseconds(100));
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.exit_code(), std::optional<int>(-1));
  // End of file once every member has gone; a sleep still holding the
  // pipe would leave it open and empty.
  std::string rest;
  EXPECT_FALSE(ReadLine(output, &rest, std::chrono::seconds(5)));
  ASSERT_EQ(fcntl(output, F_SETFL, O_NONBLOCK), 0);
  char c;
  EXPECT_EQ(read(output, &c, 1), 0) << "the background sleep outlived the stop";
  close(output);
}

TEST(Child, HandsDescriptorThreeOn) {
  Child child;
  const int output = StartWritingToPipe(&child, "echo 42 >&3", true);
  ASSERT_GE(output, 0);
  std::string line;
  EXPECT_TRUE(ReadLine(output, &line, kCommandLimit));
  EXPECT_EQ(line, "42");
  close(output);
  EXPECT_EQ(child.WaitExit(kCommandLimit), std::optional<int>(0));
}

TEST(ReadLine, StopsAtTheNewlineOrFailsOnEndTimeOutOrOverlength) {
  struct Case {
    const char* what;
    std::string written;
    bool close_after;
    size_t max_bytes;
    bool ok;
    const char* line;
  };
  const Case cases[] = {
      {"a line", "17\nrest", false, 4096, true, "17"},
      {"end of file first", "17", true, 4096, false, ""},
      {"nothing comes", "", false, 4096, false, ""},
      {"too long", std::string(300, 'x') + "\n", false, 100, false, ""},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(write(fds[1], c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    if (c.close_after) close(fds[1]);
    std::string line;
    EXPECT_EQ(ReadLine(fds[0], &line, milliseconds(100), c.max_bytes), c.ok) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    close(fds[0]);
    if (!c.close_after) close(fds[1]);
  }
}

TEST(WaitUntil, TriesUntilTheConditionHoldsAndAtLeastOnce) {
  int tries = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++tries == 3; }, kCommandLimit, milliseconds(1)));
  EXPECT_EQ(tries, 3);
  tries = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++tries > 0; }, milliseconds(0)));
  EXPECT_EQ(tries, 1);
  tries = 0;
  EXPECT_FALSE(WaitUntil([&] { return ++tries < 0; }, milliseconds(30), milliseconds(1)));
  EXPECT_GE(tries, 2);
}

}  // namespace
}  // namespace support
