// The session's tty I/O on the orderly path: opening the terminal, raw mode,
// the changes and their undo, reading, writing and waiting.
#include "console/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "console/fatal_error.h"

namespace term {
namespace {

// The local modes that make a terminal raw: all of them off.
constexpr tcflag_t kCookedLocalModes = ECHO | ICANON | ISIG | IEXTEN;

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
    EndBySignal(SIGHUP);  // end of file or a failed read: the terminal is gone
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

}  // namespace term
