#include "console/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "console/fatal_error.h"

namespace term {

TerminalSession g_terminal;

namespace {

// Sent before the undo from a signal handler: CAN ends any sequence the
// interrupted write left half-sent, and the synchronized update it may have
// begun is ended, so the undo is read as it is meant.
constexpr char kEmergencyPrefix[] = "\x18\x1b[?2026l";

// Room for a handler on a stack that has overflowed.
alignas(16) char signal_stack[64 * 1024];

// The local modes that make a terminal raw: all of them off.
constexpr tcflag_t kCookedLocalModes = ECHO | ICANON | ISIG | IEXTEN;

// The signals whose default action does not end the process: it stops it,
// continues it or ignores the signal (SIGKILL and SIGSTOP cannot be caught).
constexpr int kNotEnding[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                              SIGCONT, SIGCHLD, SIGURG,  SIGWINCH};

bool EndsTheProcess(int signal_number) {
  for (int s : kNotEnding) {
    if (s == signal_number) return false;
  }
  return true;
}

// Writes all of data to fd, waiting while a slow terminal takes it. It gives
// up once the terminal has taken nothing for stall_ms (-1: never), or on an
// error; false then, with the errno in *error (0 when write took nothing,
// ETIMEDOUT after a stall). Only async-signal-safe calls, so the signal
// path uses it too.
bool WriteAll(int fd, const char* data, size_t size, int stall_ms, int* error) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p = {fd, POLLOUT, 0};
      const int ready = poll(&p, 1, stall_ms);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      *error = ready == 0 ? ETIMEDOUT : errno;
      return false;
    }
    *error = n < 0 ? errno : 0;
    return false;
  }
  return true;
}

// A write from the signal path: a stalled link cannot hold the process.
bool WriteBounded(int fd, std::string_view bytes) {
  int error = 0;
  return WriteAll(fd, bytes.data(), bytes.size(), TerminalSession::kStalledMs, &error);
}

bool InForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Takes the signal's default action, as if it were not caught: the handler
// is set aside, the signal unblocked (its handler runs with it blocked) and
// raised. Returns only from an action that lets the process go on (a stop,
// once continued, or one the system refuses), with the handler back.
void RaiseUncaught(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction caught = {};
  sigaction(signal_number, &action, &caught);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  sigaction(signal_number, &caught, nullptr);
}

}  // namespace

uint64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

bool TerminalSession::Open() {
  in_ = open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in_ < 0) return false;
  // Writes never block either: the signal path bounds its waits, and the
  // orderly path waits in Write.
  out_ = open("/dev/tty", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (out_ < 0 || !isatty(in_)) {
    close(in_);
    if (out_ >= 0) close(out_);
    in_ = out_ = -1;
    return false;
  }
  return true;
}

void TerminalSession::Catch(int signal_number, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

bool TerminalSession::CatchSignals() {
  // Room for a handler on a stack that has overflowed; without it such a
  // crash could not give the terminal back.
  stack_t stack = {};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  if (sigaltstack(&stack, nullptr) != 0) return false;
  if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;

  // A signal the program was started with ignored stays ignored, as it
  // would be if the program did not catch it (nohup, a background job).
  const auto ignored = [](int signal_number) {
    struct sigaction found = {};
    return sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
  };

  // An ending signal may interrupt its own handler (the second one ends the
  // process at once); a stop or continue waits until it is done.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTSTP);
  sigaddset(&stops, SIGCONT);
  for (int s = 1; s < NSIG; ++s) {
    // Real-time signals the C library keeps for itself refuse a handler.
    if (EndsTheProcess(s) && !ignored(s)) Catch(s, OnEndingSignal, SA_ONSTACK | SA_NODEFER, stops);
  }
  sigset_t none;
  sigemptyset(&none);
  // The continue may come while the stop's handler is stopped in it.
  if (!ignored(SIGTSTP)) Catch(SIGTSTP, OnStop, SA_ONSTACK | SA_RESTART, none);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  Catch(SIGCONT, OnContinue, SA_ONSTACK | SA_RESTART, stop_only);
  Catch(SIGWINCH, OnResize, SA_RESTART, none);
  return true;
}

bool TerminalSession::EnterRawMode() {
  if (tcgetattr(in_, &saved_modes_) != 0) return false;
  raw_modes_ = saved_modes_;
  cfmakeraw(&raw_modes_);
  raw_modes_.c_cc[VMIN] = 1;
  raw_modes_.c_cc[VTIME] = 0;
  // Saved before the change, so that a signal from here on gives them back.
  modes_saved_ = 1;
  errno = 0;
  struct termios now = {};
  if (tcsetattr(in_, TCSANOW, &raw_modes_) == 0 && tcgetattr(in_, &now) == 0 &&
      (now.c_lflag & kCookedLocalModes) == 0) {
    return true;
  }
  // tcsetattr succeeds once it has made any of the changes, so the modes
  // are read back: a terminal that kept its line editing or echo, like one
  // that refused, is given its modes back.
  const int error = errno != 0 ? errno : EINVAL;
  tcsetattr(in_, TCSANOW, &saved_modes_);
  modes_saved_ = 0;
  errno = error;
  return false;
}

void TerminalSession::Change(std::string_view change, std::string_view undo) {
  // A change that could not be undone is never sent.
  if (!undo_.Push(undo, change)) FatalError(kErrorUndoFull);
  Write(change);
}

void TerminalSession::PushUndo(std::string_view undo) {
  if (!undo_.Push(undo)) FatalError(kErrorUndoFull);
}

void TerminalSession::PushUndoLast(std::string_view undo) {
  if (!undo_.PushLast(undo)) FatalError(kErrorUndoFull);
}

void TerminalSession::Write(const char* data, size_t size) {
  // A slow terminal is waited for as long as it takes.
  int error = 0;
  if (WriteAll(out_, data, size, -1, &error)) return;
  // The terminal is gone (a hang-up gives EIO at once). While the undo
  // itself is being sent there is nothing more to try.
  if (undoing_) return;
  FatalError(kErrorTerminalWrite);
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
  if (ready > 0) {
    // A hang-up or error shows as POLLHUP/POLLERR: the read that follows
    // finds it and ends the program.
    wake.input = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (wake_pipe_[0] >= 0 && (fds[1].revents & POLLIN) != 0) {
      char drain[64];
      while (read(wake_pipe_[0], drain, sizeof drain) > 0) {
      }
    }
  }
  // What the handlers saw, taken in one step each so that none is lost.
  wake.resized = __atomic_exchange_n(&resized_, 0, __ATOMIC_SEQ_CST) != 0;
  wake.retaken = __atomic_exchange_n(&retaken_, 0, __ATOMIC_SEQ_CST) != 0;
  wake.continued = __atomic_exchange_n(&continued_, 0, __ATOMIC_SEQ_CST) != 0;
  return wake;
}

void TerminalSession::Size(int& cols, int& rows) const {
  winsize ws = {};
  if (ioctl(out_, TIOCGWINSZ, &ws) != 0) ws = {};
  cols = ws.ws_col;
  rows = ws.ws_row;
}

void TerminalSession::UndoAll() {
  // From here a stop gives the terminal back as usual, but the continue
  // does not take it again.
  finished_ = 1;
  undoing_ = true;
  Write(undo_.Bytes());
  if (modes_saved_) {
    // TCSADRAIN: the undo bytes reach the terminal before the modes change.
    tcsetattr(in_, TCSADRAIN, &saved_modes_);
    modes_saved_ = 0;
  }
  undo_.Clear();
  undoing_ = false;
}

void TerminalSession::DiscardInput() { tcflush(in_, TCIFLUSH); }

void TerminalSession::GiveBack() {
  // A reader in the background (started with &, or continued with bg) that
  // touched the terminal's modes or input would be stopped by SIGTTOU right
  // here, in the handler, where no ending signal could end it: SIGTTOU is
  // held off meanwhile, and in the background the modes and the input are
  // the shell's and are left alone.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t old_mask;
  sigprocmask(SIG_BLOCK, &ttou, &old_mask);
  const std::string_view bytes = undo_.Bytes();
  if (InForeground(in_)) {
    // Keys typed before the signal are the reader's, not the shell's:
    // thrown away first, and again once the undo has been sent.
    tcflush(in_, TCIFLUSH);
    if (out_ >= 0 && !bytes.empty() && WriteBounded(out_, kEmergencyPrefix)) WriteBounded(out_, bytes);
    if (modes_saved_) tcsetattr(in_, TCSANOW, &saved_modes_);
    tcflush(in_, TCIFLUSH);
  } else if (!given_back_ && out_ >= 0 && !bytes.empty() && WriteBounded(out_, kEmergencyPrefix)) {
    // Stopped without giving the terminal back (SIGSTOP) and continued in
    // the background: the screen still shows the reader's changes.
    WriteBounded(out_, bytes);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void TerminalSession::Retake() {
  // In the background the shell has the terminal; the continue that brings
  // the reader to the foreground takes it.
  if (finished_ || !modes_saved_ || !InForeground(in_)) return;
  tcsetattr(in_, TCSANOW, &raw_modes_);
  WriteBounded(out_, undo_.Redo());
  given_back_ = 0;
  retaken_ = 1;
  WakeWait();
}

void TerminalSession::WakeWait() {
  if (wake_pipe_[1] < 0) return;
  const char byte = 0;
  ssize_t ignored = write(wake_pipe_[1], &byte, 1);
  (void)ignored;
}

void TerminalSession::TerminateBySignal(int signal_number) {
  TerminalSession& t = g_terminal;
  if (t.ending_) {
    // A second ending signal while the first is handled (a terminal that
    // reads nothing, or a crash in the handler): the modes and the unread
    // input, which never wait, and the end at once. (In the background they
    // are the shell's, and SIGTTOU would stop the reader here.)
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    if (InForeground(t.in_)) {
      if (t.modes_saved_) tcsetattr(t.in_, TCSANOW, &t.saved_modes_);
      tcflush(t.in_, TCIFLUSH);
    }
  } else {
    t.ending_ = 1;
    t.GiveBack();
  }
  RaiseUncaught(signal_number);
  _exit(128 + signal_number);  // not reached: every signal taken here ends the process
}

void TerminalSession::OnEndingSignal(int signal_number) { TerminateBySignal(signal_number); }

void TerminalSession::OnStop(int signal_number) {
  TerminalSession& t = g_terminal;
  if (t.ending_) return;
  const int saved_errno = errno;
  t.GiveBack();
  t.given_back_ = 1;
  // The stop itself, as if the signal were not caught; the continue's
  // handler takes the terminal again. A stop the system refuses (the
  // process group has no shell to come back to) returns at once.
  RaiseUncaught(signal_number);
  if (t.given_back_) t.Retake();
  errno = saved_errno;
}

void TerminalSession::OnContinue(int) {
  TerminalSession& t = g_terminal;
  const int saved_errno = errno;
  // After any continue the next wait reads the terminal, as the loop reads
  // only what a wait saw come: in the background that read stops the
  // reader for the terminal (SIGTTIN), as a job that wants it stops.
  t.continued_ = 1;
  t.WakeWait();
  if (t.ending_ || t.finished_ || !InForeground(t.in_)) {
    errno = saved_errno;
    return;
  }
  // After a stop that did not give the terminal back (SIGSTOP) the shell may
  // have changed it meanwhile: give it back first, so every change is made
  // afresh and the keyboard protocol is pushed once.
  if (!t.given_back_) t.GiveBack();
  t.Retake();
  errno = saved_errno;
}

void TerminalSession::OnResize(int) {
  const int saved_errno = errno;
  g_terminal.resized_ = 1;
  g_terminal.WakeWait();
  errno = saved_errno;
}

}  // namespace term
