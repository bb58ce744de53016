// The session's signal path: its registration and its handlers.
//
// Async-signal-safe calls only in everything a handler runs (the handlers
// below and the session's GiveBack, Retake, WakeWait, EndBySignal and the
// writes). A handler reaches the session through the one registration
// CatchSignals makes, a lock-free atomic pointer, never by a global's name.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "console/terminal/terminal_session.h"

namespace term {
namespace {

// The session the handlers act on: set once, before the first handler is
// installed, and only read after that.
std::atomic<TerminalSession*> registered{nullptr};
static_assert(std::atomic<TerminalSession*>::is_always_lock_free, "a handler loads it");

// Sent before the undo from a signal handler: CAN ends any sequence the
// interrupted write left half-sent, and the synchronized update it may have
// begun is ended, so the undo is read as it is meant.
constexpr char kEmergencyPrefix[] = "\x18\x1b[?2026l";

// Room for a handler on a stack that has overflowed.
alignas(16) char signal_stack[64 * 1024];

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

void Catch(int signal_number, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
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

bool TerminalSession::WriteAll(int fd, const char* data, size_t size, int stall_ms, int* error) {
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

bool TerminalSession::WriteBounded(int fd, std::string_view bytes) {
  int error = 0;
  return WriteAll(fd, bytes.data(), bytes.size(), kStalledMs, &error);
}

bool TerminalSession::CatchSignals() {
  // Room for a handler on a stack that has overflowed; without it such a
  // crash could not give the terminal back.
  stack_t stack = {};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  if (sigaltstack(&stack, nullptr) != 0) return false;
  registered.store(this);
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

void TerminalSession::EndBySignal(int signal_number) {
  if (ending_) {
    // A second ending signal while the first is handled (a terminal that
    // reads nothing, or a crash in the handler): the modes and the unread
    // input, which never wait, and the end at once. (In the background they
    // are the shell's, and SIGTTOU would stop the reader here.)
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    if (InForeground(in_)) {
      if (modes_saved_) tcsetattr(in_, TCSANOW, &saved_modes_);
      tcflush(in_, TCIFLUSH);
    }
  } else {
    ending_ = 1;
    GiveBack();
  }
  RaiseUncaught(signal_number);
  _exit(128 + signal_number);  // not reached: every signal taken here ends the process
}

void TerminalSession::OnStopSignal(int signal_number) {
  if (ending_) return;
  GiveBack();
  given_back_ = 1;
  // The stop itself, as if the signal were not caught; the continue's
  // handler takes the terminal again. A stop the system refuses (the
  // process group has no shell to come back to) returns at once.
  RaiseUncaught(signal_number);
  if (given_back_) Retake();
}

void TerminalSession::OnContinueSignal() {
  // After any continue the next wait reads the terminal, as the loop reads
  // only what a wait saw come: in the background that read stops the
  // reader for the terminal (SIGTTIN), as a job that wants it stops.
  continued_ = 1;
  WakeWait();
  if (ending_ || finished_ || !InForeground(in_)) return;
  // After a stop that did not give the terminal back (SIGSTOP) the shell may
  // have changed it meanwhile: give it back first, so every change is made
  // afresh and the keyboard protocol is pushed once.
  if (!given_back_) GiveBack();
  Retake();
}

void TerminalSession::OnResizeSignal() {
  resized_ = 1;
  WakeWait();
}

// Each handler keeps errno as it found it for the code it interrupted.

void TerminalSession::OnEndingSignal(int signal_number) {
  TerminalSession* session = registered.load();
  if (session == nullptr) {
    RaiseUncaught(signal_number);
    _exit(128 + signal_number);
  }
  session->EndBySignal(signal_number);
}

void TerminalSession::OnStop(int signal_number) {
  const int saved_errno = errno;
  if (TerminalSession* session = registered.load()) session->OnStopSignal(signal_number);
  errno = saved_errno;
}

void TerminalSession::OnContinue(int) {
  const int saved_errno = errno;
  if (TerminalSession* session = registered.load()) session->OnContinueSignal();
  errno = saved_errno;
}

void TerminalSession::OnResize(int) {
  const int saved_errno = errno;
  if (TerminalSession* session = registered.load()) session->OnResizeSignal();
  errno = saved_errno;
}

}  // namespace term
