#include "tests/dos/dosbox_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace dos_e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Forks a child that dies with its parent, in a process group of its own.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  setpgid(0, 0);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  if (out_fd >= 0) dup2(out_fd, 3);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

void Kill(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid = -1;
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

DosBoxSession::~DosBoxSession() { Stop(); }

void DosBoxSession::Stop() {
  Kill(dosbox_);
  Kill(xvfb_);
}

bool DosBoxSession::Start(const std::string& drive_c, const std::vector<std::string>& commands, std::string* why) {
  Stop();
  window_.clear();
  // Xvfb picks a free display number itself and writes it to the pipe.
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return false;
  }
  xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;

  std::vector<std::string> argv = {"dosbox", "-conf", QUILLMOR_SOURCE_DIR "/tools/dos/dosbox.conf", "-c",
                                   "mount c " + drive_c, "-c", "c:"};
  for (const std::string& command : commands) {
    argv.push_back("-c");
    argv.push_back(command);
  }
  dosbox_ = Spawn(argv, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, -1);

  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (window_.empty() && Clock::now() < deadline) {
    const std::string found = X("search --onlyvisible --class dosbox 2>/dev/null");
    window_ = found.substr(0, found.find('\n'));
    if (window_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!Running()) {
      *why = "DOSBox ended at start-up";
      return false;
    }
  }
  if (window_.empty()) {
    *why = "no DOSBox window on " + display_;
    return false;
  }
  // Xvfb has no window manager: the keyboard goes where the focus is put.
  X("windowfocus --sync " + window_);
  return true;
}

std::string DosBoxSession::X(const std::string& args) {
  // A time limit on every call, so that no X request can hang a test.
  return Output("DISPLAY=" + display_ + " timeout 20 xdotool " + args);
}

// Keys and buttons go through the X server's test extension to the focused
// window, as a device's would: DOSBox ignores button events sent straight
// to its window.
void DosBoxSession::KeyDown(const std::string& key) { X("keydown " + Quote(key)); }
void DosBoxSession::KeyUp(const std::string& key) { X("keyup " + Quote(key)); }

void DosBoxSession::TypeLine(const std::string& text) {
  X("type --delay 60 " + Quote(text));
  KeyDown("Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  KeyUp("Return");
}

void DosBoxSession::MovePointer(int x, int y) {
  X("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
}

void DosBoxSession::ButtonDown(int button) { X("mousedown " + std::to_string(button)); }
void DosBoxSession::ButtonUp(int button) { X("mouseup " + std::to_string(button)); }

Image DosBoxSession::Screenshot() {
  Image image;
  const std::string geometry = X("getwindowgeometry --shell " + window_);
  const size_t w = geometry.find("WIDTH=");
  const size_t h = geometry.find("HEIGHT=");
  if (w == std::string::npos || h == std::string::npos) return image;
  const int width = std::atoi(geometry.c_str() + w + 6);
  const int height = std::atoi(geometry.c_str() + h + 7);
  const std::string raw = Output("DISPLAY=" + display_ + " timeout 20 import -window " + window_ + " -depth 8 rgb:- 2>/dev/null");
  if (width <= 0 || height <= 0 || raw.size() != static_cast<size_t>(width) * height * 3) return image;
  image.width = width;
  image.height = height;
  image.rgb.assign(raw.begin(), raw.end());
  return image;
}

bool DosBoxSession::Running() {
  if (dosbox_ <= 0) return false;
  if (waitpid(dosbox_, nullptr, WNOHANG) == 0) return true;
  dosbox_ = -1;  // ended and reaped
  return false;
}

}  // namespace dos_e2e
