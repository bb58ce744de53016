#include "tmux_pane.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/process.h"

namespace e2e {
namespace {

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Every mode flag tmux 3.3 keeps for a pane's terminal.
constexpr const char* kModeFormat =
    "alternate=#{alternate_on} cursor=#{cursor_flag} insert=#{insert_flag} "
    "keypad_cursor=#{keypad_cursor_flag} "
    "keypad=#{keypad_flag} mouse_all=#{mouse_all_flag} mouse_any=#{mouse_any_flag} "
    "mouse_button=#{mouse_button_flag} mouse_sgr=#{mouse_sgr_flag} mouse_standard=#{mouse_standard_flag} "
    "mouse_utf8=#{mouse_utf8_flag} origin=#{origin_flag} wrap=#{wrap_flag} "
    "region=#{scroll_region_upper}-#{scroll_region_lower}";

}  // namespace

TmuxPane::TmuxPane(const std::vector<std::string>& command) : dir_(folder_.path()) {
  if (dir_.empty()) return;
  socket_ = "quillmor-e2e-" + std::to_string(getpid()) + "-" + dir_.substr(dir_.size() - 6);
  // The pane's shell: no core files, modes recorded before and after, the
  // program's standard output kept apart, then it stays for inspection.
  const std::string script =
      "cd " + support::ShellQuoted(dir_) + " && ulimit -c 0; stty -g > before; " +
      "while [ ! -e go ]; do sleep 0.02; done; " + support::ShellCommand(command) +
      " > stdout; echo $? > code.tmp; stty -g > after; mv code.tmp code; exec sleep 600";
  std::ofstream(dir_ + "/pane.sh") << script << "\n";
  // Given as two arguments, the command is started as it stands: no shell
  // of the user's (whatever $SHELL or the login shell is) stands between
  // the pane and sh, so the pane's process is sh and the program its child.
  Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "main", "sh",
        dir_ + "/pane.sh"});
  ready_ = WaitUntil([&] { return !ReadFile("before").empty(); }, 10);
}

TmuxPane::~TmuxPane() { Tmux({"kill-server"}); }

std::string TmuxPane::ReadFile(const std::string& name) {
  std::ifstream in(dir_ + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void TmuxPane::Start() { std::ofstream(dir_ + "/go") << "\n"; }

std::string TmuxPane::Tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  // The server's socket folder inside the pane's own folder, not tmux's
  // per-user folder in /tmp; the locale UTF-8 whatever the user's is.
  std::vector<std::string> env = {"TMUX_TMPDIR=" + dir_};
  env.insert(env.end(), support::kUtf8Locale.begin(), support::kUtf8Locale.end());
  support::RunCommand(argv, env, &out, support::kCommandLimit, support::Output::kBoth);
  return out;
}

void TmuxPane::SendKeys(const std::string& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  std::istringstream names(keys);
  std::string name;
  while (names >> name) args.push_back(name);
  Tmux(args);
}

void TmuxPane::SendBytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    args.push_back(buf);
  }
  Tmux(args);
}

vt::Screen TmuxPane::Capture() {
  const std::string text = Tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"});
  // At least the page's 80x25, so a larger pane's cells beyond it stay
  // beyond it.
  const int cols = cols_ > 80 ? cols_ : 80;
  const int rows = rows_ > 25 ? rows_ : 25;
  vt::Screen screen(cols, rows);
  screen.FillUnknown();
  screen.Feed("\x1b[?7l");
  int y = 0;
  size_t start = 0;
  while (y < rows && start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    screen.Feed("\x1b[" + std::to_string(y + 1) + "H" + text.substr(start, end - start));
    start = end + 1;
    ++y;
  }
  return screen;
}

bool TmuxPane::WaitUntil(const std::function<bool()>& condition, double seconds) {
  const auto limit =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
  return support::WaitUntil(condition, limit);
}

bool TmuxPane::WaitForScreen(const vc::Screen& want, std::string* diff, double seconds) {
  return WaitUntil(
      [&] {
        *diff = Capture().DiffFrom(want);
        return diff->empty();
      },
      seconds);
}

std::string TmuxPane::ModeFlags() { return Trim(Tmux({"display", "-p", "-t", "main", kModeFormat})); }

int TmuxPane::ProgramPid() {
  const std::string shell = Trim(Tmux({"display", "-p", "-t", "main", "#{pane_pid}"}));
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  int pid = 0;
  children >> pid;
  if (pid == 0) return 0;
  // The pane's shell runs sleep while it waits and after the program.
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  comm >> name;
  return name == "quillmor" ? pid : 0;
}

bool TmuxPane::Ended(int* code) {
  const std::string text = ReadFile("code");
  if (text.empty()) return false;
  *code = std::atoi(text.c_str());
  return true;
}

std::string TmuxPane::TtyModesBefore() { return Trim(ReadFile("before")); }
std::string TmuxPane::TtyModesAfter() { return Trim(ReadFile("after")); }
std::string TmuxPane::StandardOutput() { return ReadFile("stdout"); }

void TmuxPane::Cursor(int* x, int* y) {
  const std::string text = Tmux({"display", "-p", "-t", "main", "#{cursor_x} #{cursor_y}"});
  std::sscanf(text.c_str(), "%d %d", x, y);
}

std::string TmuxPane::Line(int y) {
  const std::string text =
      Tmux({"capture-pane", "-p", "-t", "main", "-S", std::to_string(y), "-E", std::to_string(y)});
  return Trim(text);
}

void TmuxPane::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  Tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

}  // namespace e2e
