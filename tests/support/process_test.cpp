// The child processes of the end-to-end tests: what a command gets and
// gives back, and that every wait ends.
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/pty.h"

namespace support {
namespace {

using std::chrono::milliseconds;

// The string starts as "unchanged" so a run that fails to assign it shows up. RunCommand replaces
// the text instead of adding to it, and does so even for a command ended by a signal: the kill -9
// row gives -1 with an empty string, while a time-out gives -1 and leaves the string alone.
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
  // printf repeats its format for the arguments left over, so three arguments come out as three
  // fields, each ended by |. A shell in between would have expanded $HOME and stripped the quotes
  // from 'q'.
  ASSERT_EQ(RunCommand({"printf", "%s|", "two words", "$HOME", "'q'"}, {}, &out), 0);
  EXPECT_EQ(out, "two words|$HOME|'q'|");
}

// Each word comes out of sh as one argument, exactly as it went in.
TEST(ShellCommand, EachWordReachesTheProgramWhole) {
  const std::vector<std::string> words = {
      "plain", "with space",  "a'quote",    "''", "",          "$HOME",
      "`id`",  "back\\slash", "semi;colon", "*",  "new\nline",
  };
  // The brackets show where each word begins and ends: the empty word appears as [], and the one
  // with a newline stays inside a single pair.
  std::vector<std::string> argv = {"printf", "[%s]"};
  argv.insert(argv.end(), words.begin(), words.end());
  std::string want;
  for (const std::string& word : words) want += "[" + word + "]";
  std::string out;
  // Here a shell is wanted: sh has to parse the quoted line, program name and format included,
  // back into the same argument list.
  ASSERT_EQ(RunCommand({"sh", "-c", ShellCommand(argv)}, {}, &out), 0);
  EXPECT_EQ(out, want);
}

TEST(RunCommand, PutsEntriesOnTopOfTheEnvironmentAndRemovesEmptyOnes) {
  // These calls change the test process itself and are not undone, so the names are peculiar to
  // this test.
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
  // The newline in the search text matters: without it, "=new" would also match the earlier entry
  // "=newer", which the later one must replace.
  EXPECT_NE(out.find("QUILLMOR_PROCESS_TEST_CHANGED=new\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("QUILLMOR_PROCESS_TEST_CHANGED=old"), std::string::npos) << out;
  EXPECT_EQ(out.find("QUILLMOR_PROCESS_TEST_CHANGED=newer"), std::string::npos) << out;
  // A_GONE_ONE is set and then removed within the same list, so a removal also has to undo an
  // entry given before it, not just an inherited variable.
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
    // Nothing is handed over on a time-out, not even the lines that the writing case has produced
    // by then.
    EXPECT_EQ(out, "unchanged") << c.what;
  }
}

TEST(RunCommand, ACommandThatCannotRunIsMinusOne) {
  EXPECT_EQ(RunCommand({"/nonexistent/quillmor-no-such-program"}, {}, nullptr), -1);
  // An empty list has no argv[0] to look up and must give -1 like a program that is not there.
  EXPECT_EQ(RunCommand({}, {}, nullptr), -1);
}

TEST(RunCollecting, KeepsTheOutputsApartOrSendsStandardOutputElsewhere) {
  const Outcome both = RunCollecting({"sh", "-c", "echo out; echo err >&2; echo more; exit 4"}, {});
  EXPECT_EQ(both.exit_code, 4);
  EXPECT_EQ(both.out, "out\nmore\n");
  EXPECT_EQ(both.err, "err\n");
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // Writes to /dev/full fail for lack of space, so the first echo fails and the second one reports
  // it on standard error. That shows the descriptor really became the command's standard output.
  const Outcome failed = RunCollecting({"sh", "-c", "echo out || echo cannot >&2"}, {}, kCommandLimit, full);
  close(full);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("cannot"), std::string::npos) << failed.err;
  // The first line is written well before the 200 ms are over, yet it must be dropped, since a
  // time-out collects nothing.
  const Outcome late = RunCollecting({"sh", "-c", "echo out; sleep 30"}, {}, milliseconds(200));
  EXPECT_EQ(late.exit_code, -1);
  EXPECT_EQ(late.out, "");
}

// The shell's name in field 2 is "(sh)", without a space, so read's splitting puts the later
// fields into the right variables. The exit code is 0 only if both comparisons hold.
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
  // The failed exec must come back from Start itself, not as a child that started and then exited
  // with some code.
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
  // The code outlives the reaping: WaitExit and Running have both already dealt with the ended
  // child, and the stored value must remain.
  EXPECT_EQ(child.exit_code(), std::optional<int>(7));
}

TEST(Child, AForkedChildEndsAsItsBodyDoes) {
  struct Case {
    const char* what;
    std::function<void()> body;
    int exit_code;
    int signal;  // 0: it exited
  };
  const Case cases[] = {
      {"exits", [] { _exit(5); }, 5, 0},
      {"returns", [] {}, 127, 0},
      {"is killed", [] { kill(getpid(), SIGUSR1); }, -1, SIGUSR1},
  };
  for (const Case& c : cases) {
    Child child;
    ASSERT_TRUE(child.Fork(c.body)) << c.what;
    // A child killed by a signal gives a value of -1 here, which differs from nullopt, the answer
    // for a time-out.
    EXPECT_EQ(child.WaitExit(kCommandLimit), std::optional<int>(c.exit_code)) << c.what;
    ASSERT_TRUE(child.wait_status().has_value()) << c.what;
    const int status = *child.wait_status();
    // WTERMSIG means something only when WIFSIGNALED holds, so a normal exit is mapped to 0 to
    // match the table.
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, c.signal) << c.what;
  }
}

// Reads the master until the child has ended (and nothing more comes), for
// at most kCommandLimit.
std::string ReadUntilEnd(Child& child, int master) {
  std::string got;
  // The child's end stops the loop, not the end of its output. The poll of up to 20 ms serves as
  // the pause between tries, and each step takes at most 256 bytes.
  WaitUntil([&] { return !child.Running(); }, kCommandLimit,
            [&] {
              pollfd p{master, POLLIN, 0};
              char buffer[256];
              if (poll(&p, 1, 20) > 0) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                // Once the slave side is closed, Linux lets poll report a hang-up and read fail,
                // so a result of 0 or less adds nothing.
                if (n > 0) got.append(buffer, static_cast<size_t>(n));
              }
            });
  return got;
}

TEST(StartOnPty, ThePtyIsTheChildsTerminalOfTheGivenSize) {
  // Field 7 of /proc/PID/stat is the controlling terminal (0: none).
  Child child;
  const int master = StartOnPty(child, 77, 21, [] {
    execlp("sh", "sh", "-c",
           "read -r pid comm state ppid pgrp session tty rest < /proc/$$/stat; "
           "[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && [ \"$session\" = \"$$\" ] && [ \"$tty\" != 0 ] && stty size",
           static_cast<char*>(nullptr));
  });
  ASSERT_GE(master, 0);
  const std::string got = ReadUntilEnd(child, master);
  EXPECT_EQ(child.exit_code(), std::optional<int>(0)) << got;
  // stty prints rows before columns, the reverse of StartOnPty's parameters: 77 columns by 21 rows
  // reads "21 77".
  EXPECT_NE(got.find("21 77"), std::string::npos) << got;
  close(master);
}

TEST(StartOnPty, GivesTheModesFromBeforeTheChildChangedThem) {
  Child child;
  termios before = {};
  const int master = StartOnPty(
      child, 80, 25, [] { execlp("stty", "stty", "raw", "-echo", static_cast<char*>(nullptr)); }, &before);
  ASSERT_GE(master, 0);
  // The modes may be compared only after stty has ended; this wait also reaps the child, which
  // sets the exit code checked next.
  ReadUntilEnd(child, master);
  ASSERT_EQ(child.exit_code(), std::optional<int>(0));
  termios after = {};
  ASSERT_EQ(tcgetattr(master, &after), 0);
  // ICANON serves as the marker: a newly opened pty has it set and stty raw clears it, so before
  // and after must differ in it.
  EXPECT_NE(before.c_lflag & ICANON, 0u);
  EXPECT_EQ(after.c_lflag & ICANON, 0u) << "stty did not change the pty";
  close(master);
}

// Starts a shell script writing to a pipe, on standard output or on
// descriptor 3; the pipe's reading end, or -1 when it did not start.
int StartWritingToPipe(Child* child, const std::string& script, bool on_fd3) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  Stdio stdio;
  (on_fd3 ? stdio.fd3 : stdio.out) = fds[1];
  const bool started = child->Start({"sh", "-c", script}, {}, stdio);
  // The test's own copy of the writing end has to go, or the reader would not see end of file
  // after the child's group has ended.
  close(fds[1]);
  if (!started) close(fds[0]);
  // On success the reading end passes to the caller, who must close it.
  return started ? fds[0] : -1;
}

TEST(Child, StopEndsItsWholeGroupAlsoWhenTermIsIgnored) {
  Child child;
  // The shell ignores SIGTERM; its background sleep holds the pipe open, so
  // the pipe ends only when the group's last member has gone.
  const int output = StartWritingToPipe(&child, "trap '' TERM; sleep 60 & echo started; wait", false);
  ASSERT_GE(output, 0);
  std::string line;
  // Waiting for this line makes sure that the trap is set and the background sleep has been
  // launched before Stop sends its first signal.
  ASSERT_TRUE(ReadLine(output, &line, kCommandLimit));
  EXPECT_EQ(line, "started");
  // The sleep inherits the ignored SIGTERM from the shell, so both members last through the 100 ms
  // of grace and only SIGKILL ends them.
  child.Stop(milliseconds(100));
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.exit_code(), std::optional<int>(-1));
  // End of file once every member has gone; a sleep still holding the
  // pipe would leave it open and empty.
  std::string rest;
  EXPECT_FALSE(ReadLine(output, &rest, std::chrono::seconds(5)));
  // ReadLine returns false for a time-out and for end of file alike. A non-blocking read tells
  // them apart at once: 0 is end of file, -1 means that a writer still holds the pipe.
  ASSERT_EQ(fcntl(output, F_SETFL, O_NONBLOCK), 0);
  char c;
  EXPECT_EQ(read(output, &c, 1), 0) << "the background sleep outlived the stop";
  close(output);
}

TEST(Child, HandsDescriptorThreeOn) {
  Child child;
  // Standard output stays at /dev/null in this mode, so the 42 can only arrive through descriptor
  // 3.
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
    // The longest text is 301 bytes, which fits into the pipe's buffer, so writing it before
    // anyone reads does not block.
    ASSERT_EQ(write(fds[1], c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    if (c.close_after) close(fds[1]);
    std::string line;
    EXPECT_EQ(ReadLine(fds[0], &line, milliseconds(100), c.max_bytes), c.ok) << c.what;
    // On failure the line must stay empty: the "17" read before end of file is not handed over as
    // a partial line.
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
  // With a limit of zero the condition still gets its one try, and a success there counts.
  EXPECT_TRUE(WaitUntil([&] { return ++tries > 0; }, milliseconds(0)));
  EXPECT_EQ(tries, 1);
  tries = 0;
  EXPECT_FALSE(WaitUntil([&] { return ++tries < 0; }, milliseconds(30), milliseconds(1)));
  // Only a lower bound is checked, since the number of tries that fit into 30 ms depends on the
  // machine's load.
  EXPECT_GE(tries, 2);
}

TEST(WaitUntil, RunsTheStepBetweenTriesOnlyAndKeepsTheLimit) {
  int tries = 0;
  int steps = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++tries == 3; }, kCommandLimit, [&] { ++steps; }));
  // Three tries have two gaps between them, so the step must not run before the first try or after
  // the one that succeeds.
  EXPECT_EQ(steps, 2);
  steps = 0;
  EXPECT_FALSE(WaitUntil([] { return false; }, milliseconds(30),
                         [&] {
                           ++steps;
                           usleep(1000);
                         }));
  EXPECT_GE(steps, 1);
}

}  // namespace
}  // namespace support
