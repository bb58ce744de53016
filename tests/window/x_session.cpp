#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace window_e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The test's environment with the given NAME=value entries on top.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& x : extra) {
    if (x.back() != '=') env.push_back(x);  // "NAME=" removes NAME
  }
  return env;
}

// Starts argv with descriptors 1 and 2 (and 3, when fd3 >= 0) as given,
// /dev/null where -1. The child is killed when the test process ends, also
// by a signal or a time-out, so no server or program outlives a test run.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& extra_env, int out_fd, int err_fd,
            int fd3 = -1) {
  std::vector<std::string> env = Environment(extra_env);
  auto args = Pointers(argv);
  auto envp = Pointers(env);
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(devnull, 0);
    dup2(out_fd >= 0 ? out_fd : devnull, 1);
    dup2(err_fd >= 0 ? err_fd : devnull, 2);
    if (fd3 >= 0) dup2(fd3, 3);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(devnull);
  return pid;
}

void Kill(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
               std::chrono::milliseconds timeout, bool want_stderr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = want_stderr ? Spawn(argv, env, -1, fds[1]) : Spawn(argv, env, fds[1], -1);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  std::string collected;
  const auto end = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    collected.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (Clock::now() >= end) {
    Kill(pid);
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (out != nullptr) *out = std::move(collected);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XServer::XServer(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  // Xvfb writes the display number it chose to descriptor 3.
  std::ostringstream screen;
  screen << width << "x" << height << "x24";
  pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen.str(), "-nolisten", "tcp"}, {}, -1, -1, fds[1]);
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end && number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 200) <= 0) continue;
    char c[16];
    const ssize_t got = read(fds[0], c, sizeof c);
    if (got <= 0) break;
    number.append(c, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb gave no display number";
    return;
  }
  display_.assign(1, ':');
  display_.append(number, 0, number.find('\n'));
  connection_ = XOpenDisplay(display_.c_str());
  if (connection_ == nullptr) {
    error_ = "cannot connect to " + display_;
    display_.clear();
    return;
  }
  // A window that goes away while it is captured is an answer, not a
  // reason to end the test program.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XServer::~XServer() {
  if (connection_ != nullptr) XCloseDisplay(static_cast<Display*>(connection_));
  Kill(pid_);
}

unsigned long XServer::FocusedWindow() const {
  Display* display = static_cast<Display*>(connection_);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

bool XServer::PointerAt(int* x, int* y) const {
  Display* display = static_cast<Display*>(connection_);
  Window root, child;
  int wx, wy;
  unsigned int mask;
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &wx, &wy, &mask);
}

std::optional<Image> XServer::Capture(unsigned long window) const {
  Display* display = static_cast<Display*>(connection_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Image out{attributes.width, attributes.height, {}};
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  // The 24-bit TrueColor visual of Xvfb -screen WxHx24: red, green and blue
  // under their masks.
  auto shift_of = [](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return shift;
  };
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p =
          image->bits_per_pixel == 32
              ? *reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line + x * 4)
              : XGetPixel(image, x, y);
      uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      o[0] = static_cast<uint8_t>((p & image->red_mask) >> rs);
      o[1] = static_cast<uint8_t>((p & image->green_mask) >> gs);
      o[2] = static_cast<uint8_t>((p & image->blue_mask) >> bs);
    }
  }
  XDestroyImage(image);
  return out;
}

bool XServer::Xdo(const std::vector<std::string>& args, std::string* out) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, {"DISPLAY=" + display_}, out) == 0;
}

WindowProgram::WindowProgram(const XServer& server, const std::string& program, const std::string& close_helper)
    : server_(server), program_(program), close_helper_(close_helper) {}

WindowProgram::~WindowProgram() {
  if (!exit_code_) Kill(pid_);
}

bool WindowProgram::Start(std::string* why) {
  // The pointer outside where the window will be: the program must show it
  // at (40, 12) until it first moves over the window.
  if (!PointerToScreen(0, 0)) {
    *why = "xdotool cannot move the pointer";
    return false;
  }
  std::vector<std::string> env = {"DISPLAY=" + server_.display()};
#if defined(QUILLMOR_KEEP_LIBRARIES)
  // Under the sanitizers the leak check stays on: the graphics driver stays
  // mapped to the end (the preload comes before the sanitizer's run-time,
  // hence the order check is off) and the system's libraries' blocks are
  // suppressed by name.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
  env.push_back("LD_PRELOAD=" QUILLMOR_KEEP_LIBRARIES);
  env.push_back("LSAN_OPTIONS=suppressions=" QUILLMOR_LSAN_SUPPRESSIONS ":print_suppressions=0");
#endif
  pid_ = Spawn({program_}, env, -1, -1);
  if (pid_ < 0) {
    *why = "cannot start " + program_;
    return false;
  }
  const auto end = Clock::now() + std::chrono::seconds(20);
  std::string out;
  while (Clock::now() < end) {
    if (server_.Xdo({"search", "--onlyvisible", "--pid", std::to_string(pid_)}, &out) && !out.empty()) break;
    if (!Running()) {
      *why = "the program ended before its window appeared";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  window_id_ = out.substr(0, out.find('\n'));
  if (window_id_.empty()) {
    *why = "no window appeared";
    return false;
  }
  // Xvfb has no window manager: the window takes the focus from us. Just
  // after it is mapped the server can still refuse, so this is retried.
  // xdotool's --sync can miss the change and wait on, so the focus is
  // confirmed here.
  bool focused = false;
  for (const auto until = Clock::now() + std::chrono::seconds(10); !focused && Clock::now() < until;) {
    // A window can be replaced by another while the program starts up: the
    // program's newest visible window is the one.
    if (server_.Xdo({"search", "--onlyvisible", "--pid", std::to_string(pid_)}, &out) && !out.empty()) {
      if (out.back() == '\n') out.pop_back();
      window_id_ = out.substr(out.find_last_of('\n') + 1);
    }
    const unsigned long window = std::strtoul(window_id_.c_str(), nullptr, 10);
    server_.Xdo({"windowfocus", window_id_});
    for (int i = 0; i < 20 && !focused; ++i) {
      focused = server_.FocusedWindow() == window;
      if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!focused) {
    std::string all;
    server_.Xdo({"search", "--pid", std::to_string(pid_)}, &all);
    *why = "cannot focus the window " + window_id_ + " (the focus is on " + std::to_string(server_.FocusedWindow()) +
           "); the program's windows: " + all;
    return false;
  }
  if (!ReadGeometry()) {
    *why = "no window geometry";
    return false;
  }
  return true;
}

bool WindowProgram::ReadGeometry() {
  std::string geometry;
  if (!server_.Xdo({"getwindowgeometry", "--shell", window_id_}, &geometry)) return false;
  std::istringstream lines(geometry);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (name == "X") geometry_.x = value;
    if (name == "Y") geometry_.y = value;
    if (name == "WIDTH") geometry_.width = value;
    if (name == "HEIGHT") geometry_.height = value;
  }
  return geometry_.width > 0;
}

bool WindowProgram::Resize(int width, int height) {
  if (!server_.Xdo({"windowsize", "--sync", window_id_, std::to_string(width), std::to_string(height)})) {
    return false;
  }
  return ReadGeometry() && geometry_.width == width && geometry_.height == height;
}

std::optional<Image> WindowProgram::Shot() const {
  return server_.Capture(std::strtoul(window_id_.c_str(), nullptr, 10));
}

vc::Screen WindowProgram::Cells() const {
  const auto shot = Shot();
  if (!shot) {
    vc::Screen none;
    none.fill(kUnreadable);
    return none;
  }
  return reader_.Read(*shot);
}

bool WindowProgram::WaitSteady(vc::Screen* steady, std::chrono::milliseconds timeout) const {
  const auto end = Clock::now() + timeout;
  vc::Screen previous = Cells();
  while (Clock::now() < end) {
    *steady = Cells();
    const bool readable = std::find(steady->begin(), steady->end(), kUnreadable) == steady->end();
    if (readable && *steady == previous) return true;
    previous = *steady;
  }
  return false;
}

bool WindowProgram::PointerToScreen(int x, int y) const {
  // xdotool's own --sync can wait long when the pointer is already there,
  // so the move is confirmed here.
  if (!server_.Xdo({"mousemove", std::to_string(x), std::to_string(y)})) return false;
  const auto end = Clock::now() + std::chrono::seconds(10);
  int px = -1, py = -1;
  while (Clock::now() < end) {
    if (server_.PointerAt(&px, &py) && px == x && py == y) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void WindowProgram::CellCentre(int col, int row, int* x, int* y) const {
  // The window is the picture at a whole scale, centred.
  const int scale = std::max(1, std::min(geometry_.width / 720, geometry_.height / 400));
  const int ox = (geometry_.width - 720 * scale) / 2;
  const int oy = (geometry_.height - 400 * scale) / 2;
  *x = geometry_.x + ox + (col * 9 + 4) * scale;
  *y = geometry_.y + oy + (row * 16 + 8) * scale;
}

bool WindowProgram::PointerToCell(int col, int row) const {
  int x, y;
  CellCentre(col, row, &x, &y);
  return PointerToScreen(x, y);
}

bool WindowProgram::CloseButton() const {
  return RunCommand({close_helper_, window_id_}, {"DISPLAY=" + server_.display()}, nullptr) == 0;
}

bool WindowProgram::Running() {
  if (exit_code_) return false;
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got == pid_) {
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

std::optional<int> WindowProgram::WaitExit(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Running()) {
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exit_code_;
}

}  // namespace window_e2e
