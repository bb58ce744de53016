// quillmor-window on a private X display for the window's end-to-end
// tests, driven with xdotool's real input events and read back from
// screenshots. The program is ended by its owner's destructor, also when a
// test fails half-way.
#pragma once

#include <stdint.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "screen_reader.h"
#include "support/process.h"
#include "support/x_server.h"

namespace window_e2e {

using support::Geometry;
using support::XServer;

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

  // Polls the screen as fast as it can be read until pred holds for its
  // cells, or the time-out; the last cells read are left in last.
  template <typename Pred>
  bool WaitFor(Pred pred, vc::Screen* last,
               std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    return support::WaitUntil(
        [&] {
          *last = Cells();
          return pred(*last);
        },
        timeout, std::chrono::milliseconds(0));
  }

  // Polls until two reads in a row agree and every cell is readable.
  bool WaitSteady(vc::Screen* steady, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

  // Real input: keys by X keysym name, the pointer to the middle of a cell,
  // buttons 1 (left) and 3 (right).
  bool KeyDown(const std::string& keysym) const { return server_.Xdo({"keydown", keysym}); }
  bool KeyUp(const std::string& keysym) const { return server_.Xdo({"keyup", keysym}); }
  bool Press(const std::string& keysym, std::chrono::milliseconds hold) const {
    return server_.Press(keysym, hold);
  }
  bool PointerToCell(int col, int row) const;
  // The screen point in the middle of a cell of the window.
  void CellCentre(int col, int row, int* x, int* y) const;
  bool PointerToScreen(int x, int y) const;
  bool ButtonDown(int button) const { return server_.Xdo({"mousedown", std::to_string(button)}); }
  bool ButtonUp(int button) const { return server_.Xdo({"mouseup", std::to_string(button)}); }
  // What a window manager sends when its close button is clicked.
  bool CloseButton() const;
  // The window's title, as xdotool reads it; empty when it cannot.
  std::string Title() const;
  // The icon the window gives the window manager (_NET_WM_ICON): its size
  // and its 0xAARRGGBB pixels, row after row; none when it gives none.
  struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
  };
  Icon WindowIcon() const;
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
  support::WindowId window_ = 0;
  Geometry geometry_;
  support::Child child_;
  ScreenReader reader_;
};

}  // namespace window_e2e
