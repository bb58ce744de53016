// A private X display (Xvfb) for the window's end-to-end tests, and the
// program running on it, driven with xdotool's real input events.
//
// Xvfb picks a free display number itself (-displayfd), so parallel runs
// never meet. Every process started here is ended by its owner's
// destructor, also when a test fails half-way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "screen_reader.h"

namespace window_e2e {

// Runs a command (no shell) with NAME=value entries added to the
// environment ("NAME=" removes NAME), returns its exit code (-1 when it
// could not run or was killed) and collects its standard output, or its
// standard error when want_stderr is set.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
               std::chrono::milliseconds timeout = std::chrono::seconds(20), bool want_stderr = false);

class XServer {
 public:
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // xdotool with these arguments on this display; true when it succeeded.
  bool Xdo(const std::vector<std::string>& args, std::string* out = nullptr) const;

  // A screenshot of the window's contents straight from the server
  // (XGetImage, as xwd and import take them), fast enough to catch the
  // frames of a glide; nullopt when the window is gone.
  std::optional<Image> Capture(unsigned long window) const;

  // Where the server has the pointer, on the screen.
  bool PointerAt(int* x, int* y) const;

  // The window that has the keyboard focus.
  unsigned long FocusedWindow() const;

 private:
  void* connection_ = nullptr;  // the test's own Xlib connection
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// quillmor-window on the server, with the pointer parked outside its window.
class WindowProgram {
 public:
  WindowProgram(const XServer& server, const std::string& program, const std::string& close_helper);
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // Waits for the window to appear and gives it the keyboard focus.
  bool Start(std::string* why);

  std::optional<Image> Shot() const;
  // The screenshot's cells, or an all-unreadable screen.
  vc::Screen Cells() const;

  // Polls the screen until pred holds for its cells, or the time-out; the
  // last cells read are left in last.
  template <typename Pred>
  bool WaitFor(Pred pred, vc::Screen* last, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      *last = Cells();
      if (pred(*last)) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // Polls until two reads in a row agree and every cell is readable.
  bool WaitSteady(vc::Screen* steady, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

  // Real input: keys by X keysym name, the pointer to the middle of a cell,
  // buttons 1 (left) and 3 (right).
  bool KeyDown(const std::string& keysym) const { return server_.Xdo({"keydown", keysym}); }
  bool KeyUp(const std::string& keysym) const { return server_.Xdo({"keyup", keysym}); }
  bool PointerToCell(int col, int row) const;
  // The screen point in the middle of a cell of the window.
  void CellCentre(int col, int row, int* x, int* y) const;
  bool PointerToScreen(int x, int y) const;
  bool ButtonDown(int button) const { return server_.Xdo({"mousedown", std::to_string(button)}); }
  bool ButtonUp(int button) const { return server_.Xdo({"mouseup", std::to_string(button)}); }
  // What a window manager sends when its close button is clicked.
  bool CloseButton() const;
  // Resizes the window, as a user dragging its corner.
  bool Resize(int width, int height);

  // Waits for the program to end; its exit code, or nullopt on time-out.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  bool Running();

  const ScreenReader& reader() const { return reader_; }
  const Geometry& geometry() const { return geometry_; }

 private:
  bool ReadGeometry();

  const XServer& server_;
  std::string program_;
  std::string close_helper_;
  std::string window_id_;
  Geometry geometry_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  ScreenReader reader_;
};

}  // namespace window_e2e
