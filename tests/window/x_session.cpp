#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

namespace window_e2e {

using std::chrono::milliseconds;

WindowProgram::WindowProgram(const XServer& server, const std::string& program,
                             const std::string& close_helper)
    : server_(server), program_(program), close_helper_(close_helper) {}

// The program takes SIGTERM as its close button and would wait at the
// farewell, so one still running when a test ends is killed at once.
WindowProgram::~WindowProgram() { child_.Stop(milliseconds(0)); }

bool WindowProgram::Start(std::string* why) {
  // The pointer outside where the window will be: the program must show it
  // at (40, 12) until it first moves over the window.
  if (!PointerToScreen(0, 0)) {
    *why = "xdotool cannot move the pointer";
    return false;
  }
  // The program's environment on top of the test's; the server adds DISPLAY.
  std::vector<std::string> env;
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
  if (!server_.Launch(&child_, {program_}, env)) {
    *why = "cannot start " + program_;
    return false;
  }
  const std::vector<std::string> its_windows = {"--pid", std::to_string(child_.pid())};
  window_ = server_.WaitForWindow(its_windows, std::chrono::seconds(20), [&] { return child_.Running(); });
  if (window_ == 0) {
    *why = child_.Running() ? "no window appeared" : "the program ended before its window appeared";
    return false;
  }
  // Xvfb has no window manager: the window takes the focus from us, which
  // is retried until the server confirms it.
  const bool focused = support::WaitUntil(
      [&] {
        // A window can be replaced by another while the program starts up:
        // the program's newest visible window is the one.
        const std::vector<support::WindowId> windows = server_.Windows(its_windows);
        if (!windows.empty()) window_ = windows.back();
        return server_.Focus(window_, milliseconds(0));
      },
      std::chrono::seconds(10), milliseconds(0));
  if (!focused) {
    std::vector<std::string> search = {"search"};
    search.insert(search.end(), its_windows.begin(), its_windows.end());
    std::string all;
    server_.Xdo(search, &all);
    *why = "cannot focus the window " + std::to_string(window_) + " (the focus is on " +
           std::to_string(server_.FocusedWindow()) + "); the program's windows: " + all;
    return false;
  }
  if (!ReadGeometry()) {
    *why = "no window geometry";
    return false;
  }
  return true;
}

bool WindowProgram::ReadGeometry() {
  const std::optional<Geometry> geometry = server_.GeometryOf(window_);
  if (geometry) geometry_ = *geometry;
  return geometry.has_value();
}

bool WindowProgram::Resize(int width, int height) {
  if (!server_.Xdo(
          {"windowsize", "--sync", std::to_string(window_), std::to_string(width), std::to_string(height)})) {
    return false;
  }
  return ReadGeometry() && geometry_.width == width && geometry_.height == height;
}

std::optional<Image> WindowProgram::Shot() const { return server_.Capture(window_); }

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
  vc::Screen previous = Cells();
  return support::WaitUntil(
      [&] {
        *steady = Cells();
        const bool readable = std::find(steady->begin(), steady->end(), kUnreadable) == steady->end();
        const bool same = *steady == previous;
        previous = *steady;
        return readable && same;
      },
      timeout, milliseconds(0));
}

bool WindowProgram::PointerToScreen(int x, int y) const { return server_.MovePointer(x, y); }

void WindowProgram::CellCentre(int col, int row, int* x, int* y) const {
  const Placement at = PlacementIn(geometry_.width, geometry_.height);
  *x = geometry_.x + at.left + (col * kCellWidth + kCellWidth / 2) * at.scale;
  *y = geometry_.y + at.top + (row * kCellHeight + kCellHeight / 2) * at.scale;
}

bool WindowProgram::PointerToCell(int col, int row) const {
  int x, y;
  CellCentre(col, row, &x, &y);
  return PointerToScreen(x, y);
}

std::string WindowProgram::Title() const {
  std::string out;
  if (!server_.Xdo({"getwindowname", std::to_string(window_)}, &out)) return "";
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

WindowProgram::Icon WindowProgram::WindowIcon() const {
  Icon icon;
  Display* display = XOpenDisplay(server_.display().c_str());
  if (display == nullptr) return icon;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // The property is width, height, then the pixels, each a 32-bit value
  // that Xlib hands over in a long; the first icon is enough.
  constexpr long kMostLongs = 2 + 1024 * 1024;
  if (XGetWindowProperty(display, window_, XInternAtom(display, "_NET_WM_ICON", False), 0, kMostLongs, False,
                         XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count >= 2) {
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
    const unsigned long pixels = values[0] * values[1];
    if (pixels <= count - 2) {
      icon.width = static_cast<int>(values[0]);
      icon.height = static_cast<int>(values[1]);
      for (unsigned long i = 0; i < pixels; ++i) icon.pixels.push_back(static_cast<uint32_t>(values[2 + i]));
    }
  }
  if (data != nullptr) XFree(data);
  XCloseDisplay(display);
  return icon;
}

bool WindowProgram::CloseButton() const { return server_.Run({close_helper_, std::to_string(window_)}) == 0; }

bool WindowProgram::Running() { return child_.Running(); }

std::optional<int> WindowProgram::WaitExit(std::chrono::milliseconds timeout) {
  return child_.WaitExit(timeout);
}

}  // namespace window_e2e
