// A private X display (Xvfb) for the end-to-end tests, with the programs
// started on it, real input through xdotool, and screenshots.
//
// Xvfb picks a free display number itself (-displayfd), so parallel runs
// never meet; the number is read under a time limit. The server and every
// program started with Launch end with their owners (see process.h).
//
// Typical use, from the start of a program to its screen as cells:
//
//   support::XServer server(1024, 768);
//   ASSERT_TRUE(server.ok()) << server.error();
//   support::Child program;
//   ASSERT_TRUE(server.Launch(&program, {"some-program", "--flag"}));
//   const support::WindowId window = server.WaitForWindow(
//       {"--pid", std::to_string(program.pid())}, std::chrono::seconds(20),
//       [&] { return program.Running(); });
//   ASSERT_NE(window, 0u);
//   ASSERT_TRUE(server.Focus(window, std::chrono::seconds(10)));
//   ASSERT_TRUE(server.Xdo({"key", "Return"}));
//   const std::optional<support::Image> shot = server.Capture(window);
//
// and a support::CellMatcher (cell_matcher.h) reads *shot into cells.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/image.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace support {

// An X window, as Xlib and xdotool number it; 0 is none.
using WindowId = unsigned long;

// A window's place on the screen and its size, in pixels.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XServer {
 public:
  // Starts Xvfb with one screen of width x height pixels in 24-bit colour;
  // ok() says whether it came up, error() why not.
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  // The display's name, ":N".
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // Starts argv on this display: DISPLAY, a home of the display's own
  // (HOME and the XDG folders for configuration, caches, data and state:
  // Mesa's shader cache, say, would otherwise go to the user's home), and
  // then env on top of the test's environment (see Child::Start).
  bool Launch(Child* child, const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              Stdio stdio = {}) const;
  // Runs a command on this display to its end, as RunCommand does.
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr,
          milliseconds timeout = kCommandLimit, Output which = Output::kStdout) const;
  // xdotool with these arguments on this display; true when it succeeded.
  // Its standard output goes to out when given.
  bool Xdo(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // Holds the key (an X keysym name) down for hold, then lets it go; true
  // when both went through.
  bool Press(const std::string& keysym, milliseconds hold) const;

  // The visible windows that `xdotool search` finds by these criteria
  // (such as {"--pid", "123"} or {"--class", "dosbox"}), in its order.
  std::vector<WindowId> Windows(const std::vector<std::string>& criteria) const;
  // Polls until such a window is visible and returns the first one listed;
  // 0 on time-out, or as soon as still_running (when given) says the
  // program that should show it has gone.
  WindowId WaitForWindow(const std::vector<std::string>& criteria, milliseconds timeout,
                         const std::function<bool()>& still_running = {}) const;

  // Gives window the keyboard focus (Xvfb has no window manager to do it)
  // and confirms it with the server, trying again for up to timeout: just
  // after a window is mapped the server can refuse, and xdotool's own
  // --sync can miss the change.
  bool Focus(WindowId window, milliseconds timeout) const;
  // The window that has the keyboard focus.
  WindowId FocusedWindow() const;

  // Sets the keyboard's autorepeat, as xset r rate does: the first repeat
  // delay_ms after the press, then one every interval_ms; true when the
  // server took it.
  bool SetAutoRepeat(int delay_ms, int interval_ms) const;

  // Where the server has the pointer, on the screen.
  bool PointerAt(int* x, int* y) const;
  // Moves the pointer to screen point (x, y) and confirms it arrived.
  bool MovePointer(int x, int y) const;

  // The window's place and size, as xdotool reports them.
  std::optional<Geometry> GeometryOf(WindowId window) const;

  // A screenshot of the window's contents straight from the server
  // (XGetImage, as xwd and import take them), fast enough to follow the
  // frames of a glide; nullopt when the window is gone or not mapped.
  std::optional<Image> Capture(WindowId window) const;

 private:
  TempFolder home_{"quillmor-x-home-"};
  Child xvfb_;
  void* connection_ = nullptr;  // the test's own Xlib connection
  std::string display_;
  std::string error_;
};

}  // namespace support
