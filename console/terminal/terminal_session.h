// The controlling terminal as the reader uses it: /dev/tty in raw mode,
// every change paired with its undo, the signals that must give the
// terminal back (and take it again after a stop), and waiting for input
// with a deadline.
//
// Everything that touches the terminal device goes through this class; the
// platform operations decide what to send and when. Its tty I/O is
// terminal_session.cpp; its signal path, which reaches the session only
// through the one registration CatchSignals makes, is terminal_signals.cpp.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include <string_view>

#include "console/terminal/undo_stack.h"

namespace term {

// Microseconds of the monotonic clock.
uint64_t NowUs();

class TerminalSession {
 public:
  // How long the signal path waits for a terminal that reads nothing before
  // it gives up on what it still has to send.
  static constexpr int kStalledMs = 1000;

  // Opens the controlling terminal for reading and writing, both without
  // blocking. False when the process has none; then nothing has been
  // changed.
  bool Open();

  // Registers this session as the one the signal handlers act on, then
  // catches the signals (every one whose default action ends the process,
  // unless it was ignored when the program started), the stop from the
  // terminal (SIGTSTP) and the continue (SIGCONT), and SIGWINCH, which only
  // wakes Wait. Called once, before the first change. False, with nothing
  // caught, when the handlers' own stack cannot be set up (errno says why).
  //
  // An ending signal gives the terminal back (each write bounded by
  // kStalledMs) and throws away unread input, then takes its default action,
  // at once in the background too, where the shell's modes and input are
  // left alone (so no SIGTTOU can stop the reader on the way out),
  // so the exit status is the signal's; a second one while that runs ends the
  // process at once. SIGTSTP gives the terminal back the same way and stops.
  // SIGCONT, after a stop of any kind, takes the terminal again (raw mode
  // and every change made so far, when the reader is the terminal's
  // foreground job) and makes the next Wait report it.
  bool CatchSignals();

  // Raw input: no echo, no line editing, no signals or flow control from
  // keys, no output processing. The modes found are given back last. False
  // when the terminal's modes cannot be read or raw mode cannot be set
  // (errno says why); then the modes are as they were.
  bool EnterRawMode();

  // Pushes undo, then sends change: the pair is made at one moment. Where
  // the undo finds no room, nothing is sent and the program ends with run-
  // time error 204 (kErrorUndoFull); so does each push below.
  void Change(std::string_view change, std::string_view undo);

  // Pushes an undo for a change that later output makes (attributes, the
  // scroll region) without sending anything now.
  void PushUndo(std::string_view undo);

  // Pushes bytes to be sent after every undo (a mode given back as the
  // terminal said it was found), without sending anything now.
  void PushUndoLast(std::string_view undo);

  // Sends bytes, waiting while the terminal is slow; a failed write ends
  // the program with run-time error 101 (kErrorTerminalWrite).
  void Write(const char* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  // Reads what the terminal has sent, without waiting: the byte count, 0
  // when nothing is there. End of file or a failed read ends the program
  // as a hang-up does (EndBySignal(SIGHUP)).
  size_t Read(uint8_t* buffer, size_t size);

  // What woke a Wait.
  struct Wake {
    bool input = false;
    bool resized = false;
    bool retaken = false;    // the terminal was taken again after a stop: repaint all
    bool continued = false;  // a continue came, in the foreground or not: read the terminal
  };
  // Waits until input arrives, the terminal is resized or taken again, or
  // deadline_us passes (0: no deadline).
  Wake Wait(uint64_t deadline_us);

  // True while a stop has given the terminal back and no continue has taken
  // it again (the reader was continued in the background): nothing is to
  // be drawn on the shell's screen.
  bool given_back() const { return given_back_ != 0; }

  // The terminal's size in cells; 0 when it does not say.
  void Size(int& cols, int& rows) const;

  // Takes back every change, the latest first, then gives back the tty
  // modes; failures are ignored (the terminal may be gone). Nothing is
  // taken again after it.
  void UndoAll();

  // Throws away input not yet read, so nothing typed reaches the shell.
  void DiscardInput();

  // Gives the terminal back, as for an ending signal, then takes the
  // signal's default action: what a hang-up found by a read does.
  [[noreturn]] void EndBySignal(int signal_number);

 private:
  // The handlers, each acting on the registered session.
  static void OnEndingSignal(int signal_number);
  static void OnStop(int signal_number);
  static void OnContinue(int signal_number);
  static void OnResize(int signal_number);
  // The signal path's halves; only async-signal-safe calls.
  void GiveBack();
  void Retake();
  void WakeWait();
  void OnStopSignal(int signal_number);
  void OnContinueSignal();
  void OnResizeSignal();

  // Writes all of data to fd, waiting while a slow terminal takes it. It
  // gives up once the terminal has taken nothing for stall_ms (-1: never),
  // or on an error; false then, with the errno in *error (0 when write took
  // nothing, ETIMEDOUT after a stall). Async-signal-safe: the orderly path
  // and the signal path both write with it.
  static bool WriteAll(int fd, const char* data, size_t size, int stall_ms, int* error);
  // A write from the signal path: a stalled link (kStalledMs) cannot hold
  // the process.
  static bool WriteBounded(int fd, std::string_view bytes);

  int in_ = -1;
  int out_ = -1;
  int wake_pipe_[2] = {-1, -1};
  struct termios saved_modes_ = {};
  struct termios raw_modes_ = {};
  volatile sig_atomic_t modes_saved_ = 0;
  volatile sig_atomic_t ending_ = 0;      // an ending signal is being handled
  volatile sig_atomic_t given_back_ = 0;  // by a stop, until taken again
  volatile sig_atomic_t finished_ = 0;    // given back for good: never taken again
  volatile sig_atomic_t resized_ = 0;
  volatile sig_atomic_t retaken_ = 0;
  volatile sig_atomic_t continued_ = 0;
  bool undoing_ = false;
  UndoStack undo_;
};

}  // namespace term
