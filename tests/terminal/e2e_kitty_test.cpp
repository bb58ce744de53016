// The keyboard protocol path on a pty: a harness answers the reader's
// query as a terminal with the protocol does, then sends press, repeat and
// release events, and follows the screen through a model terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/virtual/virtual_console.h"
#include "support/runs.h"
#include "vt_screen.h"

namespace {

using vc::Key;

const std::string kProgram = QUILLMOR_TERMINAL_PROGRAM;
const int kMaxTop = kBuiltInIssue.line_count - 12;  // the issue's last top line

// The reader on the slave side of a pty; everything it writes goes through
// the model terminal, and its queries are answered as the protocol's
// terminals answer them.
class PtyRun {
 public:
  // speaks_protocol: answer the keyboard protocol query before the
  // attributes request, as a terminal with the protocol does. colorterm:
  // the reader's COLORTERM (null: not set).
  explicit PtyRun(bool speaks_protocol, const char* colorterm = nullptr) : speaks_protocol_(speaks_protocol) {
    winsize ws = {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (colorterm != nullptr) {
        setenv("COLORTERM", colorterm, 1);
      } else {
        unsetenv("COLORTERM");
      }
      execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) tcgetattr(master_, &modes_before_);
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  const vt::Screen& screen() const { return screen_; }
  const std::string& output() const { return output_; }

  void Send(const std::string& bytes) {
    ssize_t ignored = write(master_, bytes.data(), bytes.size());
    (void)ignored;
  }

  // Reads what the reader writes for up to `ms`; true when anything came.
  bool Pump(int ms) {
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return false;
    char buf[8192];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    const size_t old = output_.size();
    output_.append(buf, static_cast<size_t>(n));
    screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    // The query and the attributes request, answered as such a terminal does.
    // The protocol's terminal also has 24-bit colour and says so for "RGB".
    if (!answered_ && output_.find("\x1b[c", old > 8 ? old - 8 : 0) != std::string::npos) {
      answered_ = true;
      Send(speaks_protocol_ ? "\x1b[?0u\x1bP1+r524742=38\x1b\\\x1bP0+r5463\x1b\\\x1b[?62;22c" : "\x1b[?62;22c");
    }
    return true;
  }

  // Pumps until the condition holds or `seconds` pass.
  template <typename Condition>
  bool PumpUntil(Condition condition, double seconds = 15) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Pump(20);
    }
    return true;
  }

  // Pumps until nothing has come for `quiet_ms`.
  void Settle(int quiet_ms = 300) {
    while (Pump(quiet_ms)) {
    }
  }

  // The top line the model terminal shows, or 0 when it shows no frame of
  // the issue with the pointer at its start position.
  int ShownTop() const {
    // Every frame of the issue with the pointer at its start, made once.
    static const std::vector<vc::Screen> frames = [] {
      std::vector<vc::Screen> all;
      for (int pos = 1; pos <= kMaxTop; ++pos) all.push_back(runs::FrameWithPointer(pos, 40, 12));
      return all;
    }();
    for (int pos = 1; pos <= kMaxTop; ++pos) {
      if (screen_.DiffFrom(frames[pos - 1]).empty()) return pos;
    }
    return 0;
  }

  bool Wait(int* status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      Pump(20);
      if (waitpid(pid_, status, WNOHANG) == pid_) {
        ended_ = true;
        Settle(100);
        return true;
      }
    }
    return false;
  }

  // Closes the terminal's side: the reader's terminal hangs up.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Waits for the reader to end without reading its output.
  bool WaitGone(int* status, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (waitpid(pid_, status, WNOHANG) == pid_) {
        ended_ = true;
        return true;
      }
      usleep(10000);
    }
    return false;
  }

  termios modes_before_ = {};
  int master_ = -1;

 private:
  bool speaks_protocol_;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool answered_ = false;
  std::string output_;
  vt::Screen screen_;
};

TEST(KeyboardProtocolEndToEnd, HeldKeysRepeatsReleasesAndKeypadCodes) {
  PtyRun run(true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.PumpUntil([&] { return run.output().find("\x1b[>11u") != std::string::npos; }))
      << "the protocol's flags were not pushed";
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  EXPECT_NE(run.output().find("38;2;"), std::string::npos) << "the VGA palette in 24-bit colour";

  // One press held: the view moves on every tick until the release.
  run.Send("\x1b[B");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() >= 10; })) << "a held key moves the view again and again";
  run.Send("\x1b[1;1:3B");
  run.Settle();
  const int held_to = run.ShownTop();
  ASSERT_GE(held_to, 10);
  EXPECT_FALSE(run.Pump(300)) << "nothing moves after the release";

  // A press and its release in one read: exactly one step.
  run.Send("\x1b[B\x1b[1;1:3B");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == held_to + 1; }));
  run.Settle();
  EXPECT_EQ(run.ShownTop(), held_to + 1);

  // The keypad's 8 with Num Lock (lock bit in the modifiers): Up while held.
  const int before_keypad = run.ShownTop();
  run.Send("\x1b[57407;129u");
  ASSERT_TRUE(run.PumpUntil([&] { const int top = run.ShownTop(); return top != 0 && top <= before_keypad - 3; }));
  run.Send("\x1b[57407;129:3u");
  run.Settle();
  EXPECT_LT(run.ShownTop(), before_keypad);

  // End with a repeat, then its release: the glide goes to the end.
  run.Send("\x1b[1;1:1F\x1b[1;1:2F");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == kMaxTop; }));
  run.Send("\x1b[1;1:3F");
  // Home on the keypad without Num Lock, press and release.
  run.Send("\x1b[57423u");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  run.Send("\x1b[57423;1:3u");
  run.Settle();
  EXPECT_EQ(run.ShownTop(), 1);

  // Esc as the protocol reports it ends the run; the exit waits for its
  // release, which would otherwise reach the shell as text.
  run.Send("\x1b[27u");
  ASSERT_FALSE(run.Pump(200)) << "nothing is undone before Esc is released";
  run.Send("\x1b[27;1:3u");
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string& out = run.output();
  const size_t pop = out.rfind("\x1b[<u");
  const size_t leave = out.rfind("\x1b[?1049l");
  ASSERT_NE(pop, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(pop, leave) << "the protocol is popped on the alternate screen";
  EXPECT_TRUE(run.screen().errors().empty()) << run.screen().errors().front();
  EXPECT_FALSE(run.screen().Mode(1003));
  EXPECT_FALSE(run.screen().Mode(1006));
  EXPECT_FALSE(run.screen().Mode(2004));
  EXPECT_FALSE(run.screen().Mode(1049));
  EXPECT_FALSE(run.screen().keypad_application());
  termios after = {};
  tcgetattr(run.master_, &after);
  EXPECT_EQ(after.c_lflag, run.modes_before_.c_lflag);
  EXPECT_EQ(after.c_iflag, run.modes_before_.c_iflag);
  EXPECT_EQ(after.c_oflag, run.modes_before_.c_oflag);
}

TEST(KeyboardProtocolEndToEnd, WithoutAnAnswerTheLegacyPathIsTaken) {
  // A terminal that answers only the attributes request: no push, and a
  // legacy press is one step; its colours are the sixteen ANSI ones unless
  // COLORTERM announces 24-bit colour.
  for (const char* colorterm : {static_cast<const char*>(nullptr), "truecolor"}) {
    SCOPED_TRACE(colorterm ? colorterm : "COLORTERM not set");
    PtyRun run(false, colorterm);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    run.Send("\x1b[B");
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 2; }));
    run.Settle();
    EXPECT_EQ(run.ShownTop(), 2);
    run.Send("\x1b");
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.output().find("\x1b[>11u"), std::string::npos);
    EXPECT_EQ(run.output().find("38;2;") != std::string::npos, colorterm != nullptr);
  }
}

TEST(KeyboardProtocolEndToEnd, AHangUpEndsTheReaderAtOnce) {
  PtyRun run(true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  run.HangUp();
  int status = 0;
  // Generous for a loaded machine; the reader itself ends at once.
  ASSERT_TRUE(run.WaitGone(&status, 10)) << "the reader did not end after the hang-up";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
}

}  // namespace
