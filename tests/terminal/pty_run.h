// The reader on the slave side of a pty, for the end-to-end tests: a
// harness plays the terminal (it answers the reader's queries as the chosen
// kind of terminal does, at once or late) and follows the screen through a
// model terminal. The reader runs either as the session's only process or
// as the foreground job of a small job-control shell, which takes the
// terminal back when the job stops, continues it on request, and reports
// what input was left for it when the job ended.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"
#include "vt_screen.h"

namespace e2e {

// How the terminal on the master side answers.
struct TerminalKind {
  // Answers the keyboard protocol query and has 24-bit colour.
  bool protocol = false;
  // Takes the pushed protocol flags; false: accepts the push but answers
  // that no flags are in force, and sends plain keys.
  bool keeps_flags = true;
  // How long each answer takes to come back (a slow link).
  int answer_delay_ms = 0;
  // The gap between the bytes of an answer (a link that delivers a byte at
  // a time); 0: each answer in one piece.
  int answer_byte_gap_ms = 0;
  // The answer to the primary device attributes query.
  const char* attributes = "\x1b[?62;22c";
  // Answers mode queries (DECRQM) when not empty: these modes in these
  // states (1 set, 2 reset) before the reader starts, every other one at
  // its default (25 and 7 set, the rest reset).
  std::vector<std::pair<int, int>> mode_states = {};
};

class PtyRun {
 public:
  // UnderShell: the shell's foreground job; InBackground: its background
  // job, as `quillmor &` starts it.
  enum class Launch { Alone, UnderShell, InBackground };

  // before_exec runs in the reader's process just before it starts;
  // program is the terminal program to run (null: the one built), looked
  // up on PATH, with args as its arguments (such as ssh, which then runs
  // the reader at the other end).
  PtyRun(TerminalKind kind, Launch launch = Launch::Alone, int cols = 80, int rows = 25,
         const std::function<void()>& before_exec = {}, const char* program = nullptr,
         const std::vector<std::string>& args = {});
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return started_; }
  const TerminalKind& kind() const { return kind_; }
  int master() const { return master_; }
  // The reader's process id.
  pid_t reader_pid() const { return reader_pid_; }
  const vt::Screen& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  // The pty's modes when the reader started.
  const termios& modes_before() const { return modes_before_; }
  // The pty's modes now.
  termios Modes() const;

  void Send(const std::string& bytes);

  // Reads what the reader writes for up to `ms`, answering its queries;
  // true when anything came.
  bool Pump(int ms);

  // Pumps until the condition holds or `seconds` pass.
  bool PumpUntil(const std::function<bool()>& condition, double seconds = 15);

  // Pumps until nothing has come for `quiet_ms`.
  void Settle(int quiet_ms = 300);

  // The top line the model terminal shows, or 0 when it shows no frame of
  // the issue with the pointer at its start position.
  int ShownTop() const;

  // Waits (pumping) for the reader to end; false after 15 s.
  bool Wait(int* status);
  // True once the reader has ended (as far as pumping has seen).
  bool Ended() {
    int status = 0;
    return Ended(&status);
  }

  // Under the shell: waits (pumping) until the reader has stopped.
  bool WaitStopped(double seconds = 15);
  // The tty modes the shell found when the reader last stopped, and when
  // it ended.
  const termios& modes_at_stop() const { return modes_at_stop_; }
  const termios& modes_at_end() const { return modes_at_end_; }
  // Under the shell: gives the reader the terminal again and continues it,
  // as the shell's fg does.
  void Continue();
  // Under the shell: continues the reader without the terminal, as bg does.
  void ContinueInBackground();
  // Under the shell, once the reader has ended: the input it left unread
  // for the shell (Wait collects it; after WaitGone, CollectLeftInput).
  const std::string& left_for_shell() const { return left_for_shell_; }
  bool CollectLeftInput();

  // How many keyboard protocol pushes the terminal holds.
  size_t protocol_depth() const { return flag_stack_.size(); }

  // The terminal stops reading: nothing the reader writes gets through
  // (output is suspended as by flow control) until the run ends.
  void StopReading();

  // Closes the terminal's side: the reader's terminal hangs up.
  void HangUp();
  // Waits for the reader to end without reading its output.
  bool WaitGone(int* status, double seconds);

  // Answers not yet sent (a slow link).
  bool answers_pending() const { return !pending_.empty(); }

 private:
  struct Answer {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  void AnswerQueries();
  void SendDueAnswers();
  void ReadReports();
  bool Ended(int* status);

  TerminalKind kind_;
  Launch launch_;
  support::Child child_;  // the reader, or the shell that runs it
  bool started_ = false;
  pid_t reader_pid_ = -1;
  int master_ = -1;
  int reports_ = -1;   // from the shell
  int stopper_ = -1;   // the slave, held to keep its output suspended
  int commands_ = -1;  // to the shell
  bool stopped_ = false;
  bool reader_ended_ = false;
  int reader_status_ = 0;
  termios modes_before_ = {};
  termios modes_at_stop_ = {};
  termios modes_at_end_ = {};
  std::string output_;
  size_t scanned_ = 0;  // output looked at for queries
  std::vector<int> flag_stack_;
  std::vector<Answer> pending_;
  std::string left_for_shell_;
  std::string report_buffer_;  // a report not all read yet
  vt::Screen screen_;
};

}  // namespace e2e
