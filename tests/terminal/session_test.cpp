// The terminal session on a pty of its own, without the reader: every
// change undone latest first with the tty modes, the signal path giving the
// terminal back and taking it again, and each failure ending the program
// with its own code before anything is sent that could not be taken back.
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "console/fatal_error.h"
#include "console/terminal/terminal_session.h"
#include "orphaned_group.h"
#include "support/pty.h"

// The fatal-error path as these tests see it: the code as the exit status.
void FatalError(uint16_t code) { _exit(code); }

namespace {

using std::chrono::milliseconds;

// Exit statuses of a session that could not start.
constexpr int kNoTerminal = 91;
constexpr int kNoSignals = 92;
constexpr int kNoRawMode = 93;

// What every session writes once it has started, and the bytes its signal
// path sends before the undo.
constexpr std::string_view kReady = "<ready>";
constexpr std::string_view kEmergency = "\x18\x1b[?2026l";

constexpr tcflag_t kCooked = ECHO | ICANON | ISIG;

// A child on a pty of its own whose session is open, catches signals and is
// in raw mode; there body runs, and the child ends with status 0 after it.
struct Setup {
  bool catch_signals = true;
  int ignored_signal = 0;  // a signal ignored before the session starts (0: none)
};

class SessionOnPty {
 public:
  explicit SessionOnPty(const std::function<void(term::TerminalSession&)>& body, Setup setup = {}) {
    master_ = support::StartOnPty(
        child_, 80, 25,
        [&] {
          if (setup.ignored_signal != 0) signal(setup.ignored_signal, SIG_IGN);
          term::TerminalSession session;
          if (!session.Open()) _exit(kNoTerminal);
          if (setup.catch_signals && !session.CatchSignals()) _exit(kNoSignals);
          if (!session.EnterRawMode()) _exit(kNoRawMode);
          session.Write(kReady);
          body(session);
          _exit(0);
        },
        &before_);
  }
  ~SessionOnPty() {
    if (master_ >= 0) close(master_);
  }

  bool started() const { return master_ >= 0; }
  pid_t pid() const { return child_.pid(); }
  int master() const { return master_; }
  const std::string& output() const { return output_; }
  // What came after kReady.
  std::string after_ready() const {
    const size_t at = output_.find(kReady);
    return at == std::string::npos ? "" : output_.substr(at + kReady.size());
  }
  const termios& before() const { return before_; }
  termios Modes() const {
    termios modes = {};
    tcgetattr(master_, &modes);
    return modes;
  }

  void Send(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Reads what the session writes until text has come (true) or 10 s pass.
  bool ReadUntil(std::string_view text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until || !ReadFor(milliseconds(50))) {
        if (std::chrono::steady_clock::now() > until) return false;
      }
    }
    return true;
  }

  // Waits for the child to end, reading what it writes meanwhile; its wait
  // status, or -1 after 10 s.
  int End() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (child_.Running()) {
      if (std::chrono::steady_clock::now() > until) return -1;
      ReadFor(milliseconds(20));
    }
    while (ReadFor(milliseconds(0))) {
    }
    return child_.wait_status().value_or(-1);
  }

  // Closes the terminal's side: the session's terminal hangs up.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  bool ReadFor(milliseconds ms) {
    if (master_ < 0) {
      usleep(static_cast<useconds_t>(ms.count()) * 1000);
      return false;
    }
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ms.count())) != 1) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  support::Child child_;
  int master_ = -1;
  termios before_ = {};
  std::string output_;
};

// Waits in the session until the terminal sends something.
void AwaitInput(term::TerminalSession& session) {
  while (!session.Wait(0).input) {
  }
}

void ExpectModesAsBefore(const SessionOnPty& run) {
  const termios now = run.Modes();
  EXPECT_EQ(now.c_lflag, run.before().c_lflag);
  EXPECT_EQ(now.c_iflag, run.before().c_iflag);
  EXPECT_EQ(now.c_oflag, run.before().c_oflag);
}

// The changes the tests make, and the undo each leaves.
void MakeChanges(term::TerminalSession& session) {
  session.Change("[a]", "<a>");
  session.PushUndo("<pen>");
  session.Change("[b]", "<b>");
  session.PushUndoLast("{found}");
}
constexpr std::string_view kChanges = "[a][b]";
constexpr std::string_view kUndo = "<b><pen><a>{found}";

TEST(TerminalSession, EveryChangeIsUndoneLatestFirstAndTheModesComeBack) {
  SessionOnPty run([](term::TerminalSession& session) {
    MakeChanges(session);
    session.Write("<made>");
    AwaitInput(session);
    session.UndoAll();
  });
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil("<made>"));
  EXPECT_EQ(run.Modes().c_lflag & kCooked, 0u) << "raw while the session runs";
  EXPECT_EQ(run.output(), std::string(kReady) + std::string(kChanges) + "<made>");
  run.Send("x");
  const int status = run.End();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.after_ready(), std::string(kChanges) + "<made>" + std::string(kUndo));
  ExpectModesAsBefore(run);
}

TEST(TerminalSession, AnEndingSignalGivesTheTerminalBackAndEndsWithIt) {
  const struct {
    const char* what;
    int signal;
    int ignored_at_start;
    bool ends;
  } cases[] = {
      {"SIGTERM", SIGTERM, 0, true},
      {"SIGHUP", SIGHUP, 0, true},
      {"SIGUSR1", SIGUSR1, 0, true},
      {"SIGINT ignored at start, then SIGTERM", SIGINT, SIGINT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOnPty run(
        [](term::TerminalSession& session) {
          MakeChanges(session);
          session.Write("<made>");
          for (;;) session.Wait(0);
        },
        {.ignored_signal = c.ignored_at_start});
    ASSERT_TRUE(run.ReadUntil("<made>"));
    ASSERT_EQ(kill(run.pid(), c.signal), 0);
    int last = c.signal;
    if (!c.ends) {
      usleep(200000);
      EXPECT_EQ(run.after_ready(), std::string(kChanges) + "<made>") << "an ignored signal changes nothing";
      last = SIGTERM;
      ASSERT_EQ(kill(run.pid(), last), 0);
    }
    const int status = run.End();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), last) << "the signal's own default action";
    EXPECT_EQ(run.after_ready(),
              std::string(kChanges) + "<made>" + std::string(kEmergency) + std::string(kUndo));
    ExpectModesAsBefore(run);
  }
}

TEST(TerminalSession, AfterAStopTheContinueTakesTheTerminalAgain) {
  // SIGSTOP cannot be caught: the continue gives back what the stop left
  // and makes every change again. SIGTSTP gives the terminal back first;
  // here, in a group no shell could continue, the system refuses the stop,
  // and the session takes the terminal again at once.
  for (const int stop : {SIGSTOP, SIGTSTP}) {
    SCOPED_TRACE(strsignal(stop));
    SessionOnPty run([](term::TerminalSession& session) {
      MakeChanges(session);
      session.Write("<made>");
      while (!session.Wait(0).retaken) {
      }
      session.Write("<retaken>");
      AwaitInput(session);
      session.UndoAll();
    });
    ASSERT_TRUE(run.ReadUntil("<made>"));
    ASSERT_EQ(kill(run.pid(), stop), 0);
    if (stop == SIGSTOP) {
      usleep(100000);
      EXPECT_EQ(run.after_ready(), std::string(kChanges) + "<made>") << "nothing happens until the continue";
      ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
    }
    ASSERT_TRUE(run.ReadUntil("<retaken>"));
    EXPECT_EQ(run.after_ready(), std::string(kChanges) + "<made>" + std::string(kEmergency) +
                                     std::string(kUndo) + std::string(kChanges) + "<retaken>");
    EXPECT_EQ(run.Modes().c_lflag & kCooked, 0u) << "raw again";
    run.Send("x");
    const int status = run.End();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ExpectModesAsBefore(run);
  }
}

TEST(TerminalSession, AResizeWakesTheWait) {
  SessionOnPty run([](term::TerminalSession& session) {
    while (!session.Wait(0).resized) {
    }
    int cols = 0;
    int rows = 0;
    session.Size(cols, rows);
    char size[32];
    snprintf(size, sizeof size, "<%dx%d>", cols, rows);
    session.Write(size);
  });
  ASSERT_TRUE(run.ReadUntil(kReady));
  winsize ws = {};
  ws.ws_col = 100;
  ws.ws_row = 30;
  ASSERT_EQ(ioctl(run.master(), TIOCSWINSZ, &ws), 0);
  EXPECT_TRUE(run.ReadUntil("<100x30>")) << run.output();
  EXPECT_TRUE(WIFEXITED(run.End()));
}

TEST(TerminalSession, AChangeWithNoRoomForItsUndoIsNeverSent) {
  SessionOnPty run([](term::TerminalSession& session) {
    const std::string undo(term::UndoStack::kCapacity / 3, 'u');
    for (const char* change : {"[1]", "[2]", "[3]", "[4]"}) session.Change(change, undo);
  });
  const int status = run.End();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kErrorUndoFull);
  EXPECT_EQ(run.after_ready(), "[1][2][3]") << "the fourth had no room for its undo";
}

TEST(TerminalSession, ATerminalThatIsGoneEndsTheSession) {
  // SIGHUP ignored (nohup), so the hang-up is found by the next read or
  // write: a read ends the session as the hang-up's signal would, a write
  // with run-time error 101.
  const struct {
    const char* what;
    bool reads;
  } cases[] = {{"a read", true}, {"a write", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOnPty run(
        [reads = c.reads](term::TerminalSession& session) {
          for (;;) {
            if (reads) {
              uint8_t byte;
              session.Wait(0);
              session.Read(&byte, 1);
            } else {
              session.Write("x");
              usleep(1000);
            }
          }
        },
        {.ignored_signal = SIGHUP});
    ASSERT_TRUE(run.ReadUntil(kReady));
    run.HangUp();
    const int status = run.End();
    if (c.reads) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGHUP);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), kErrorTerminalWrite);
    }
  }
}

TEST(TerminalSession, ATerminalThatRefusesRawModeIsLeftAsItWas) {
  // A job whose shell has gone: the terminal refuses it a change of modes.
  support::Child child;
  termios before = {};
  const int master = support::StartOnPty(
      child, 80, 25,
      [] {
        _exit(e2e::RunInOrphanedGroup([] {
          term::TerminalSession session;
          if (!session.Open()) return 1;
          if (!session.CatchSignals()) return 2;
          errno = 0;
          if (session.EnterRawMode()) return 3;
          return errno == EIO ? 0 : 4;
        }));
      },
      &before);
  ASSERT_GE(master, 0);
  ASSERT_TRUE(child.WaitExit(std::chrono::seconds(15)).has_value());
  EXPECT_EQ(child.exit_code(), 0) << "1: no terminal, 2: no signals, 3: raw mode set, 4: another error";
  termios after = {};
  tcgetattr(master, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(master);
}

}  // namespace
