/*
 * Runs an Xvfb server for a test and drives it in two ways: over an Xlib connection and by running
 * xdotool with DISPLAY set. The constructor starts the server, reads its display number from a
 * pipe and connects; a failure on the way leaves a text in error_ and no connection. Methods that
 * ask Xlib directly, such as FocusedWindow, PointerAt and Capture, need that connection. Focus and
 * MovePointer send their request through xdotool and then poll over Xlib until the server's state
 * confirms it.
 */
#include "support/x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace support {
namespace {

Display* DisplayOf(void* connection) { return static_cast<Display*>(connection); }

// The place of a colour's lowest bit in a pixel.
int ShiftOf(unsigned long mask) {
  // A mask of 0xFF00 takes eight shifts and gives 8. The test for zero keeps an empty mask from
  // looping for ever.
  int shift = 0;
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

XServer::XServer(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  // Xvfb writes the display number it chose to descriptor 3.
  std::ostringstream screen;
  screen << width << "x" << height << "x24";
  Stdio stdio;
  stdio.fd3 = fds[1];
  const bool started =
      xvfb_.Start({"Xvfb", "-displayfd", "3", "-screen", "0", screen.str(), "-nolisten", "tcp"}, {}, stdio);
  // With this copy closed, an Xvfb that dies early gives end of file at once, and ReadLine need
  // not wait out kCommandLimit.
  close(fds[1]);
  std::string number;
  const bool read = started && ReadLine(fds[0], &number, kCommandLimit);
  close(fds[0]);
  if (!started || !read || number.empty()) {
    error_ = started ? "Xvfb gave no display number" : "cannot start Xvfb";
    xvfb_.Stop();
    return;
  }
  const std::string name = ":" + number;
  connection_ = XOpenDisplay(name.c_str());
  if (connection_ == nullptr) {
    error_ = "cannot connect to " + name;
    xvfb_.Stop();
    return;
  }
  // Set only after the connection stands, so display_ stays empty after any failure above.
  display_ = name;
  // A window that goes away while it is captured is an answer, not a
  // reason to end the test program.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XServer::~XServer() {
  // This body runs before the members are destroyed, so the connection is closed while the server
  // in xvfb_ is still there to answer.
  if (connection_ != nullptr) XCloseDisplay(DisplayOf(connection_));
}

bool XServer::Launch(Child* child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     Stdio stdio) const {
  std::vector<std::string> all = {"DISPLAY=" + display_};
  // Without this check an empty path would produce entries such as "HOME=", which remove the
  // variable instead of setting it.
  if (!home_.path().empty()) {
    for (const char* folder :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      all.push_back(std::string(folder) + "=" + home_.path());
  }
  // The caller's entries go last because the later of two entries for one name counts: a HOME in
  // env wins over the one set above.
  all.insert(all.end(), env.begin(), env.end());
  return child->Start(argv, all, stdio);
}

int XServer::Run(const std::vector<std::string>& argv, std::string* out, milliseconds timeout,
                 Output which) const {
  return RunCommand(argv, {"DISPLAY=" + display_}, out, timeout, which);
}

bool XServer::Xdo(const std::vector<std::string>& args, std::string* out) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, out) == 0;
}

bool XServer::Press(const std::string& keysym, milliseconds hold) const {
  if (!Xdo({"keydown", keysym})) return false;
  // The key is down somewhat longer than hold, as a second xdotool has to start before it is
  // released.
  std::this_thread::sleep_for(hold);
  return Xdo({"keyup", keysym});
}

std::vector<WindowId> XServer::Windows(const std::vector<std::string>& criteria) const {
  std::vector<std::string> args = {"search", "--onlyvisible"};
  args.insert(args.end(), criteria.begin(), criteria.end());
  std::string out;
  std::vector<WindowId> windows;
  // A search that fails and one that finds nothing look the same to the caller: an empty list.
  if (!Xdo(args, &out)) return windows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const WindowId id = std::strtoul(line.c_str(), nullptr, 10);
    if (id != 0) windows.push_back(id);
  }
  return windows;
}

WindowId XServer::WaitForWindow(const std::vector<std::string>& criteria, milliseconds timeout,
                                const std::function<bool()>& still_running) const {
  WindowId found = 0;
  bool gone = false;
  WaitUntil(
      [&] {
        const std::vector<WindowId> windows = Windows(criteria);
        if (!windows.empty()) found = windows.front();
        // Asked only while no window is found, so a program that has ended stops the wait early.
        // The result is then 0, as on a time-out.
        gone = found == 0 && still_running && !still_running();
        return found != 0 || gone;
      },
      timeout, milliseconds(50));
  return found;
}

bool XServer::Focus(WindowId window, milliseconds timeout) const {
  return WaitUntil(
      [&] {
        // The exit code is ignored because only FocusedWindow decides. The request is repeated
        // after each 200 ms without success, and that inner wait is the pause between tries.
        Xdo({"windowfocus", std::to_string(window)});
        return WaitUntil([&] { return FocusedWindow() == window; }, milliseconds(200), milliseconds(10));
      },
      timeout, milliseconds(0));
}

WindowId XServer::FocusedWindow() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(DisplayOf(connection_), &focus, &revert);
  // This may also be None (0) or PointerRoot (1), which are not windows.
  return focus;
}

bool XServer::SetAutoRepeat(int delay_ms, int interval_ms) const {
  Display* display = DisplayOf(connection_);
  if (!XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delay_ms),
                            static_cast<unsigned>(interval_ms))) {
    return false;
  }
  unsigned delay = 0;
  unsigned interval = 0;
  // The rate is read back, so true means that the server reports both values exactly as asked.
  return XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval) &&
         delay == static_cast<unsigned>(delay_ms) && interval == static_cast<unsigned>(interval_ms);
}

bool XServer::PointerAt(int* x, int* y) const {
  Display* display = DisplayOf(connection_);
  Window root, child;
  int wx, wy;
  unsigned int mask;
  // The coordinates are relative to the root window; the result is false when the pointer is on
  // another screen.
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &wx, &wy, &mask);
}

bool XServer::MovePointer(int x, int y) const {
  // xdotool's own --sync can wait long when the pointer is already there,
  // so the move is confirmed here.
  if (!Xdo({"mousemove", std::to_string(x), std::to_string(y)})) return false;
  return WaitUntil(
      [&] {
        int px = -1, py = -1;
        return PointerAt(&px, &py) && px == x && py == y;
      },
      std::chrono::seconds(10), milliseconds(5));
}

std::optional<Geometry> XServer::GeometryOf(WindowId window) const {
  std::string out;
  if (!Xdo({"getwindowgeometry", "--shell", std::to_string(window)}, &out)) return std::nullopt;
  Geometry geometry;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    // Text that is not a number becomes 0, and a width or height of 0 is turned into nullopt
    // below.
    const int value = std::atoi(line.c_str() + eq + 1);
    if (name == "X") geometry.x = value;
    if (name == "Y") geometry.y = value;
    if (name == "WIDTH") geometry.width = value;
    if (name == "HEIGHT") geometry.height = value;
  }
  if (geometry.width <= 0 || geometry.height <= 0) return std::nullopt;
  return geometry;
}

std::optional<Image> XServer::Capture(WindowId window) const {
  Display* display = DisplayOf(connection_);
  XWindowAttributes attributes;
  // XGetImage fails on a window that is not viewable. One that disappears after this check yields
  // a null image, since the error handler set in the constructor lets the program go on.
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Image out{attributes.width, attributes.height, {}};
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  // The 24-bit TrueColor visual of Xvfb -screen WxHx24: red, green and blue
  // under their masks.
  const int rs = ShiftOf(image->red_mask), gs = ShiftOf(image->green_mask), bs = ShiftOf(image->blue_mask);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The direct read spares a call per pixel and relies on the image having this machine's byte
      // order. Rows are stepped by bytes_per_line, which may include padding.
      const unsigned long p = image->bits_per_pixel == 32
                                  ? *reinterpret_cast<const uint32_t*>(
                                        image->data + static_cast<size_t>(y) * image->bytes_per_line + x * 4)
                                  : XGetPixel(image, x, y);
      uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      // With a red mask of 0xFF0000 the shift is 16, so a pixel of 0x123456 gives a red of 0x12.
      o[0] = static_cast<uint8_t>((p & image->red_mask) >> rs);
      o[1] = static_cast<uint8_t>((p & image->green_mask) >> gs);
      o[2] = static_cast<uint8_t>((p & image->blue_mask) >> bs);
    }
  }
  XDestroyImage(image);
  return out;
}

}  // namespace support
