#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "console/virtual/virtual_console.h"
#include "support/pty.h"
#include "support/runs.h"

namespace e2e {
namespace {

const char* const kProgram = QUILLMOR_TERMINAL_PROGRAM;
const int kMaxTop = kBuiltInIssue.line_count - 12;  // the issue's last top line

// The shell's reports to the test: a kind byte, a length, the data (the
// reader's pid, the tty modes found at a stop, its exit status, the input
// left for the shell).
enum Report : char { kReaderPid = 'P', kStopped = 'S', kEnded = 'E', kLeftInput = 'I' };
// The test's commands to the shell.
constexpr char kContinue = 'f';
constexpr char kBackground = 'b';
constexpr char kReadLeftInput = 'r';

void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void SendReport(int fd, Report kind, const void* data, uint32_t size) {
  std::string record(1, kind);
  record.append(reinterpret_cast<const char*>(&size), sizeof size);
  record.append(static_cast<const char*>(data), size);
  WriteAll(fd, record.data(), record.size());
}

[[noreturn]] void ExecReader(const std::function<void()>& before_exec, const char* program,
                             const std::vector<std::string>& args) {
  // A UTF-8 locale whatever the user's is (a test may set another), as a
  // terminal that shows the page has.
  for (const std::string& setting : support::kUtf8Locale) {
    const size_t is = setting.find('=');
    setenv(setting.substr(0, is).c_str(), setting.substr(is + 1).c_str(), 1);
  }
  if (before_exec) before_exec();
  std::vector<char*> argv = {const_cast<char*>(program)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(program, argv.data());
  _exit(127);
}

// The job-control shell: runs the reader as its foreground job in a process
// group of its own, takes the terminal back (and its own modes, as shells
// do) when the job stops, gives it back on kContinue, and once the job has
// ended reads what input was left on kReadLeftInput. The job dies with
// the shell, as the shell dies with the test. In the background (as
// `quillmor &` starts it) the job never gets the terminal until kContinue.
[[noreturn]] void RunShell(int reports, int commands, const std::function<void()>& before_exec,
                           const char* program, const std::vector<std::string>& args, bool background) {
  const int slave = STDIN_FILENO;
  const pid_t shell = getpid();
  signal(SIGTTOU, SIG_IGN);  // the shell sets the foreground job from the background
  termios shell_modes = {};
  tcgetattr(slave, &shell_modes);
  const pid_t job = fork();
  if (job == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != shell) _exit(127);  // the shell is already gone
    setpgid(0, 0);
    if (!background) tcsetpgrp(slave, getpid());
    signal(SIGTTOU, SIG_DFL);
    close(reports);
    close(commands);
    ExecReader(before_exec, program, args);
  }
  setpgid(job, job);
  if (!background) tcsetpgrp(slave, job);
  SendReport(reports, kReaderPid, &job, sizeof job);
  int status = 0;
  for (;;) {
    if (waitpid(job, &status, WUNTRACED) != job) _exit(1);
    if (!WIFSTOPPED(status)) break;
    termios found = {};
    tcgetattr(slave, &found);
    SendReport(reports, kStopped, &found, sizeof found);
    tcsetpgrp(slave, getpgrp());
    tcsetattr(slave, TCSADRAIN, &shell_modes);
    constexpr char kNotice[] = "\r\n[1]+  Stopped                 quillmor\r\n$ ";
    WriteAll(slave, kNotice, sizeof kNotice - 1);
    char command = 0;
    if (read(commands, &command, 1) != 1) _exit(1);
    if (command == kContinue) tcsetpgrp(slave, job);
    kill(-job, SIGCONT);
  }
  tcsetpgrp(slave, getpgrp());
  struct {
    int status;
    termios modes;
  } end = {status, {}};
  tcgetattr(slave, &end.modes);
  SendReport(reports, kEnded, &end, sizeof end);
  char command = 0;
  if (read(commands, &command, 1) != 1) _exit(1);
  // What the shell would read next: everything still queued, whole lines
  // or not.
  termios modes = shell_modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(slave, TCSANOW, &modes);
  std::string left;
  char buf[512];
  ssize_t n;
  while ((n = read(slave, buf, sizeof buf)) > 0) left.append(buf, static_cast<size_t>(n));
  SendReport(reports, kLeftInput, left.data(), static_cast<uint32_t>(left.size()));
  _exit(0);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

support::milliseconds Limit(double seconds) {
  return std::chrono::duration_cast<support::milliseconds>(std::chrono::duration<double>(seconds));
}

}  // namespace

PtyRun::PtyRun(TerminalKind kind, Launch launch, int cols, int rows, const std::function<void()>& before_exec,
               const char* program, const std::vector<std::string>& args)
    : kind_(kind), launch_(launch) {
  if (program == nullptr) program = kProgram;
  // The modes the terminal is in before the reader starts: the cursor shown
  // and auto-wrap on, as a terminal starts, and those the kind says.
  screen_.Feed("\x1b[?25h\x1b[?7h");
  for (const auto& [mode, state] : kind_.mode_states) {
    screen_.Feed("\x1b[?" + std::to_string(mode) + (state == 1 ? "h" : "l"));
  }
  int report_pipe[2] = {-1, -1};
  int command_pipe[2] = {-1, -1};
  const auto close_pipes = [&] {
    for (const int fd : {report_pipe[0], report_pipe[1], command_pipe[0], command_pipe[1]}) {
      if (fd >= 0) close(fd);
    }
  };
  if (launch != Launch::Alone &&
      (pipe2(report_pipe, O_CLOEXEC) != 0 || pipe2(command_pipe, O_CLOEXEC) != 0)) {
    close_pipes();
    return;
  }
  master_ = support::StartOnPty(
      child_, cols, rows,
      [&] {
        if (launch == Launch::Alone) ExecReader(before_exec, program, args);
        close(report_pipe[0]);
        close(command_pipe[1]);
        RunShell(report_pipe[1], command_pipe[0], before_exec, program, args, launch == Launch::InBackground);
      },
      &modes_before_);
  if (master_ < 0) {
    close_pipes();
    return;
  }
  started_ = true;
  if (launch == Launch::Alone) {
    reader_pid_ = child_.pid();
    return;
  }
  close(report_pipe[1]);
  close(command_pipe[0]);
  reports_ = report_pipe[0];
  commands_ = command_pipe[1];
  fcntl(reports_, F_SETFL, O_NONBLOCK);
  PumpUntil([&] { return reader_pid_ > 0; }, 10);
}

PtyRun::~PtyRun() {
  // A reader still running gets the time to restore its terminal; under
  // the shell it ends with the shell.
  child_.Stop();
  if (stopper_ >= 0) close(stopper_);
  if (master_ >= 0) close(master_);
  if (reports_ >= 0) close(reports_);
  if (commands_ >= 0) close(commands_);
}

termios PtyRun::Modes() const {
  termios modes = {};
  tcgetattr(master_, &modes);
  return modes;
}

void PtyRun::Send(const std::string& bytes) { WriteAll(master_, bytes.data(), bytes.size()); }

bool PtyRun::Pump(int ms) {
  const auto now = std::chrono::steady_clock::now();
  for (const Answer& a : pending_) {
    const int until_due =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(a.due - now).count());
    if (until_due < ms) ms = until_due < 0 ? 0 : until_due;
  }
  pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
  const int ready = master_ >= 0 ? poll(fds, reports_ >= 0 ? 2 : 1, ms) : 0;
  bool got = false;
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    char buf[8192];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      AnswerQueries();
      got = true;
    }
  }
  ReadReports();
  SendDueAnswers();
  return got;
}

void PtyRun::AnswerQueries() {
  const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kind_.answer_delay_ms);
  const auto answer = [&](std::string bytes) {
    if (!bytes.empty()) pending_.push_back({due, std::move(bytes)});
  };
  const std::string_view kKnown[] = {"\x1b[?u",           "\x1b[>", "\x1b[<u", "\x1bP+q524742\x1b\\",
                                     "\x1bP+q5463\x1b\\", "\x1b[c"};
  for (;;) {
    const size_t esc = output_.find('\x1b', scanned_);
    if (esc == std::string::npos) {
      scanned_ = output_.size();
      return;
    }
    const std::string_view rest = std::string_view(output_).substr(esc);
    scanned_ = esc + 1;
    const size_t digits_end = StartsWith(rest, "\x1b[?") ? rest.find_first_not_of("0123456789", 3) : 0;
    if (digits_end > 3 && (digits_end == std::string_view::npos || rest.substr(digits_end) == "$")) {
      scanned_ = esc;  // perhaps a mode query, not all here yet
      return;
    }
    if (digits_end > 3 && rest.substr(digits_end, 2) == "$p") {
      // A mode query: answered where the terminal knows the query.
      const int mode = std::stoi(std::string(rest.substr(3, digits_end - 3)));
      int state = mode == 25 || mode == 7 ? 1 : 2;
      for (const auto& [m, s] : kind_.mode_states) {
        if (m == mode) state = s;
      }
      if (!kind_.mode_states.empty())
        answer("\x1b[?" + std::to_string(mode) + ";" + std::to_string(state) + "$y");
    } else if (StartsWith(rest, "\x1b[?u")) {
      const int flags = kind_.keeps_flags && !flag_stack_.empty() ? flag_stack_.back() : 0;
      if (kind_.protocol) answer("\x1b[?" + std::to_string(flags) + "u");
    } else if (StartsWith(rest, "\x1b[>")) {
      const size_t u = rest.find_first_not_of("0123456789", 3);
      if (u == std::string_view::npos) {
        scanned_ = esc;  // the rest has not come yet
        return;
      }
      if (rest[u] == 'u') flag_stack_.push_back(std::stoi(std::string(rest.substr(3, u - 3))));
    } else if (StartsWith(rest, "\x1b[<u")) {
      if (!flag_stack_.empty()) flag_stack_.pop_back();
    } else if (StartsWith(rest, "\x1bP+q524742\x1b\\")) {
      // The protocol's terminal also has 24-bit colour and says so for "RGB".
      if (kind_.protocol) answer("\x1bP1+r524742=38\x1b\\");
    } else if (StartsWith(rest, "\x1bP+q5463\x1b\\")) {
      if (kind_.protocol) answer("\x1bP0+r5463\x1b\\");
    } else if (StartsWith(rest, "\x1b[c")) {
      answer(kind_.attributes);
    } else {
      for (std::string_view known : kKnown) {
        if (rest.size() < known.size() && StartsWith(known, rest)) {
          scanned_ = esc;  // perhaps a query, not all here yet
          return;
        }
      }
    }
  }
}

void PtyRun::SendDueAnswers() {
  const auto now = std::chrono::steady_clock::now();
  while (!pending_.empty() && pending_.front().due <= now) {
    Answer& front = pending_.front();
    if (kind_.answer_byte_gap_ms > 0 && front.bytes.size() > 1) {
      // One byte now, the rest later; the answers behind wait their turn.
      if (master_ >= 0) Send(front.bytes.substr(0, 1));
      front.bytes.erase(0, 1);
      front.due = now + std::chrono::milliseconds(kind_.answer_byte_gap_ms);
      return;
    }
    if (master_ >= 0) Send(front.bytes);
    pending_.erase(pending_.begin());
  }
}

void PtyRun::ReadReports() {
  if (reports_ < 0) return;
  std::string& buffer = report_buffer_;
  char buf[1024];
  ssize_t n;
  while ((n = read(reports_, buf, sizeof buf)) > 0) buffer.append(buf, static_cast<size_t>(n));
  for (;;) {
    if (buffer.size() < 5) return;
    uint32_t size = 0;
    memcpy(&size, buffer.data() + 1, sizeof size);
    if (buffer.size() < 5 + size) return;
    const char kind = buffer[0];
    const std::string data = buffer.substr(5, size);
    buffer.erase(0, 5 + size);
    int value = 0;
    if (data.size() >= sizeof value) memcpy(&value, data.data(), sizeof value);
    switch (kind) {
      case kReaderPid: reader_pid_ = value; break;
      case kStopped:
        stopped_ = true;
        if (data.size() == sizeof modes_at_stop_) memcpy(&modes_at_stop_, data.data(), sizeof modes_at_stop_);
        break;
      case kEnded:
        reader_ended_ = true;
        reader_status_ = value;
        if (data.size() >= sizeof(int) + sizeof modes_at_end_) {
          memcpy(&modes_at_end_, data.data() + data.size() - sizeof modes_at_end_, sizeof modes_at_end_);
        }
        break;
      case kLeftInput: left_for_shell_ = data; break;
    }
  }
}

bool PtyRun::PumpUntil(const std::function<bool()>& condition, double seconds) {
  return support::WaitUntil(condition, Limit(seconds), [&] { Pump(20); });
}

void PtyRun::Settle(int quiet_ms) {
  while (Pump(quiet_ms)) {
  }
}

int PtyRun::ShownTop() const {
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

bool PtyRun::Ended(int* status) {
  if (launch_ == Launch::Alone) {
    if (child_.Running() || !child_.wait_status()) return false;
    *status = *child_.wait_status();
    return true;
  }
  if (!reader_ended_) return false;
  *status = reader_status_;
  return true;
}

bool PtyRun::Wait(int* status) {
  if (!PumpUntil([&] { return Ended(status); })) return false;
  // Late answers still on their way reach the terminal's input first; then
  // the shell looks at what was left for it.
  PumpUntil([&] { return pending_.empty(); }, 5);
  Settle(100);
  if (launch_ != Launch::Alone) CollectLeftInput();
  return true;
}

bool PtyRun::CollectLeftInput() {
  WriteAll(commands_, &kReadLeftInput, 1);
  if (!child_.WaitExit(std::chrono::seconds(10))) return false;
  ReadReports();
  return true;
}

bool PtyRun::WaitStopped(double seconds) {
  const bool stopped = PumpUntil([&] { return stopped_; }, seconds);
  stopped_ = false;
  return stopped;
}

void PtyRun::Continue() { WriteAll(commands_, &kContinue, 1); }

void PtyRun::ContinueInBackground() { WriteAll(commands_, &kBackground, 1); }

void PtyRun::StopReading() {
  if (stopper_ < 0) stopper_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  tcflow(stopper_, TCOOFF);
}

void PtyRun::HangUp() {
  close(master_);
  master_ = -1;
}

bool PtyRun::WaitGone(int* status, double seconds) {
  return support::WaitUntil(
      [&] {
        ReadReports();
        return Ended(status);
      },
      Limit(seconds), support::milliseconds(10));
}

}  // namespace e2e
