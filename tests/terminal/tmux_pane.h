// A tmux server of its own running the reader in one 80x25 pane, for the
// end-to-end tests: keys and raw bytes go in, the screen and tmux's view of
// the terminal's modes come out. The server is killed when the object goes,
// whatever the test did.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/virtual/virtual_console.h"
#include "support/temp_folder.h"
#include "vt_screen.h"

namespace e2e {

class TmuxPane {
 public:
  // Starts the server with a shell in the pane that records the tty modes
  // and then waits for Start before it runs the command (a program and its
  // arguments, each passed on as it stands).
  explicit TmuxPane(const std::vector<std::string>& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool ready() const { return ready_; }

  // Runs the program in the pane.
  void Start();

  // A tmux command on this server, as arguments; what it wrote.
  std::string Tmux(const std::vector<std::string>& args);

  // Keys by tmux's names, separated by blanks ("Down", "Up Up", "Escape").
  void SendKeys(const std::string& keys);
  // Raw bytes, as a terminal would send them (mouse reports).
  void SendBytes(const std::string& bytes);

  // The pane's screen with its colours; erased cells that tmux leaves out
  // of the capture are marked unknown.
  vt::Screen Capture();

  // Polls until the pane shows `want`; false (with the last difference in
  // diff) when it has not after `seconds`.
  bool WaitForScreen(const vc::Screen& want, std::string* diff, double seconds = 15);
  // Polls until the condition holds.
  bool WaitUntil(const std::function<bool()>& condition, double seconds = 15);

  // tmux's flags for the pane's terminal modes, as one comparable line.
  std::string ModeFlags();
  // The program's process id, 0 while it is not running.
  int ProgramPid();
  // True once the program has ended; *code is the shell's $?.
  bool Ended(int* code);
  // stty -g in the pane before and after the program.
  std::string TtyModesBefore();
  std::string TtyModesAfter();
  // What the program wrote to standard output.
  std::string StandardOutput();
  // The pane's cursor, 0-based.
  void Cursor(int* x, int* y);
  // A text line of the pane as tmux shows it (no colours).
  std::string Line(int y);
  void Resize(int cols, int rows);

 private:
  std::string ReadFile(const std::string& name);

  support::TempFolder folder_{"quillmor-e2e-"};
  std::string dir_;
  std::string socket_;
  bool ready_ = false;
  int cols_ = 80;  // the pane's size, as last set
  int rows_ = 25;
};

}  // namespace e2e
