#include "console/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "app/fatal_error.h"

namespace term {

TerminalSession g_terminal;

namespace {

// Signals that end the program: the undo runs, then the default action.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// Sent before the undo from a signal handler: CAN ends any sequence the
// interrupted write left half-sent, and the synchronized update it may have
// begun is ended, so the undo is read as it is meant.
constexpr char kEmergencyPrefix[] = "\x18\x1b[?2026l";

// Room for a handler on a stack that has overflowed.
alignas(16) char signal_stack[64 * 1024];

uint16_t WriteErrorCode(int error) { return static_cast<uint16_t>(error == 0 ? EIO : error); }

}  // namespace

uint64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

bool TerminalSession::Open() {
  in_ = open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in_ < 0) return false;
  out_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out_ < 0 || !isatty(in_)) {
    close(in_);
    if (out_ >= 0) close(out_);
    in_ = out_ = -1;
    return false;
  }
  return true;
}

void TerminalSession::CatchSignals() {
  if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;

  stack_t stack = {};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction ending = {};
  ending.sa_handler = OnEndingSignal;
  sigfillset(&ending.sa_mask);  // one ending at a time
  ending.sa_flags = SA_ONSTACK;
  for (int s : kEndingSignals) sigaction(s, &ending, nullptr);

  struct sigaction resize = {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, nullptr);
}

void TerminalSession::EnterRawMode() {
  if (tcgetattr(in_, &saved_modes_) != 0) return;
  modes_saved_ = 1;
  struct termios raw = saved_modes_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_, TCSANOW, &raw);
}

void TerminalSession::Change(std::string_view change, std::string_view undo) {
  undo_.Push(undo);
  Write(change);
}

void TerminalSession::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(out_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The terminal is gone (a hang-up gives EIO at once). While the undo
    // itself is being sent there is nothing more to try.
    if (undoing_) return;
    FatalError(WriteErrorCode(n < 0 ? errno : 0));
  }
}

size_t TerminalSession::Read(uint8_t* buffer, size_t size) {
  for (;;) {
    const ssize_t n = read(in_, buffer, size);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n < 0 && errno == EINTR) continue;
    TerminateBySignal(SIGHUP);  // end of file or a failed read: the terminal is gone
  }
}

TerminalSession::Wake TerminalSession::Wait(uint64_t deadline_us) {
  Wake wake;
  pollfd fds[2] = {{in_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
  timespec timeout = {};
  timespec* timeout_ptr = nullptr;
  if (deadline_us != 0) {
    const uint64_t now = NowUs();
    const uint64_t left = deadline_us > now ? deadline_us - now : 0;
    timeout.tv_sec = static_cast<time_t>(left / 1000000u);
    timeout.tv_nsec = static_cast<long>(left % 1000000u) * 1000;
    timeout_ptr = &timeout;
  }
  const int ready = ppoll(fds, wake_pipe_[0] >= 0 ? 2 : 1, timeout_ptr, nullptr);
  if (ready <= 0) return wake;
  // A hang-up or error shows as POLLHUP/POLLERR: the read that follows
  // finds it and ends the program.
  wake.input = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (wake_pipe_[0] >= 0 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (read(wake_pipe_[0], drain, sizeof drain) > 0) {
    }
    wake.resized = true;
  }
  return wake;
}

void TerminalSession::Size(int& cols, int& rows) const {
  winsize ws = {};
  if (ioctl(out_, TIOCGWINSZ, &ws) != 0) ws = {};
  cols = ws.ws_col;
  rows = ws.ws_row;
}

void TerminalSession::UndoAll() {
  undoing_ = true;
  Write(undo_.Bytes());
  undo_.Clear();
  if (modes_saved_) {
    // TCSADRAIN: the undo bytes reach the terminal before the modes change.
    tcsetattr(in_, TCSADRAIN, &saved_modes_);
    modes_saved_ = 0;
  }
  undoing_ = false;
}

void TerminalSession::DiscardInput() { tcflush(in_, TCIFLUSH); }

void TerminalSession::EmergencyUndo() {
  // Only async-signal-safe calls: write and tcsetattr.
  if (out_ >= 0) {
    ssize_t ignored = write(out_, kEmergencyPrefix, sizeof kEmergencyPrefix - 1);
    const std::string_view bytes = undo_.Bytes();
    if (!bytes.empty()) ignored = write(out_, bytes.data(), bytes.size());
    (void)ignored;
  }
  if (modes_saved_) tcsetattr(in_, TCSANOW, &saved_modes_);
}

void TerminalSession::TerminateBySignal(int signal_number) {
  g_terminal.EmergencyUndo();
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // a signal whose default action is to ignore it
}

void TerminalSession::OnEndingSignal(int signal_number) { TerminateBySignal(signal_number); }

void TerminalSession::OnResize(int) {
  const int saved_errno = errno;
  if (g_terminal.wake_pipe_[1] >= 0) {
    const char byte = 0;
    ssize_t ignored = write(g_terminal.wake_pipe_[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

}  // namespace term
