// The platform operations for a desktop window on SDL2: the cell store shown
// as the VGA's 80x25 colour text mode, the keys as the PC keyboard's scan
// codes, the pointer as the mouse driver's cell and the display's refresh as
// a 70 Hz clock.
//
// Everything runs on the program's one thread. Input is taken in whenever
// the program asks the mouse for something and while it waits (the retrace,
// a pause, a pass with nothing to do), so the key flags follow the keys as
// they would under the PC's keyboard interrupt.
#define SDL_MAIN_HANDLED
#include "console/platform.h"

#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/cell_store.h"
#include "console/key_flags.h"
#include "console/mouse_state.h"
#include "console/refresh_clock.h"
#include "console/text_device.h"
#include "console/vga/icon.h"
#include "console/vga/screen_picture.h"
#include "console/vga/text_picture.h"
#include "console/vga/viewport.h"
#include "console/window/key_map.h"

namespace {

constexpr char kTitle[] = "Quillmor";
// The PC's farewell gave no hint that a key leaves it; the window's title
// gives it, so that the screen stays as the PC's was.
constexpr char kFarewellTitle[] = "Quillmor - press any key to close";
// The icon's size in the window's own pixels: what window managers ask
// for most, and scale from.
constexpr int kIconSize = 64;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct WindowMachine {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(vga::kPictureWidth * vga::kPictureHeight);
  // The cells and the text cursor as pixels, redrawn only on a change.
  vga::ScreenPicture picture{pixels.data(), vga::kArgbPixels};
  bool keyboard_installed = false;
  bool close_requested = false;
  bool farewell_key = false;  // a key went down (not a repeat) since asked
  bool repaint = false;       // the window system lost the picture (exposed, resized)
  int input_events = 0;       // keys, buttons, moves and closes since the last idle pass
  // Set once an event has changed a key flag or a button: the queries take
  // in nothing more until the loop has looked (the next idle pass or wait).
  bool hold_back = false;
  MouseState mouse;  // as the events handled so far leave it
  RefreshClock clock{0};
};

WindowMachine machine;

// The pointer's cell from a point in window coordinates, through the same
// scale and borders as the picture (the drawable can be larger than the
// window's coordinates on a high-density display).
void PointerAt(int x, int y) {
  int win_w, win_h, out_w, out_h;
  SDL_GetWindowSize(machine.window, &win_w, &win_h);
  if (SDL_GetRendererOutputSize(machine.renderer, &out_w, &out_h) != 0 || win_w <= 0 || win_h <= 0) return;
  const vga::Viewport view = vga::FitPicture(out_w, out_h);
  const vga::CellPoint cell = vga::CellAt(view, (x + 0.5) * out_w / win_w, (y + 0.5) * out_h / win_h);
  machine.mouse.col = static_cast<uint8_t>(cell.col);
  machine.mouse.row = static_cast<uint8_t>(cell.row);
}

// Feeds the PC keyboard's bytes for a key to the flags; true when a flag
// changed.
bool Feed(const window::ScanBytes& bytes) {
  if (!machine.keyboard_installed) return false;
  bool changed = false;
  for (int i = 0; i < bytes.count; ++i) changed |= ApplyScanCode(bytes.bytes[i]);
  return changed;
}

// The close button is Esc: the viewer ends and says farewell.
void Close() {
  machine.close_requested = true;
  if (machine.keyboard_installed) ApplyScanCode(kScanEsc);
  ++machine.input_events;
}

void Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      // A repeat is the keyboard's repeated make code: it sets the flag
      // again, so a key already held when the program started acts too.
      if (Feed(window::MakeBytes(e.key.keysym.scancode))) machine.hold_back = true;
      if (!e.key.repeat) machine.farewell_key = true;
      ++machine.input_events;
      break;
    case SDL_KEYUP:
      if (Feed(window::BreakBytes(e.key.keysym.scancode))) machine.hold_back = true;
      ++machine.input_events;
      break;
    case SDL_MOUSEMOTION:
      PointerAt(e.motion.x, e.motion.y);
      ++machine.input_events;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PointerAt(e.button.x, e.button.y);
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      bool* button = e.button.button == SDL_BUTTON_LEFT    ? &machine.mouse.left
                     : e.button.button == SDL_BUTTON_RIGHT ? &machine.mouse.right
                                                           : nullptr;  // a middle button changes nothing
      if (button != nullptr && *button != down) {
        *button = down;
        machine.hold_back = true;
      }
      ++machine.input_events;
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL's y is > 0 for the wheel rolled away from the user (toward the
      // start of the document), unless the system flips it.
      const int away = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      AddWheelNotches(machine.mouse.wheel, -away);
      if (away != 0) machine.hold_back = true;
      ++machine.input_events;
      break;
    }
    case SDL_QUIT: Close(); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Close();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        machine.repaint = true;  // at the next wait
      }
      break;
    default: break;
  }
}

// Takes in the events that have arrived, for a query of the loop. On the PC
// the loop polls every few microseconds, so it sees every press before its
// release; here both can arrive together (a click's press and release, a
// tap on a touchpad). So after an event that changes a key flag or a button
// the rest waits in the queue until the loop has looked: until its next
// idle pass or the next frame's wait.
void TakeInEventsForQuery() {
  SDL_PumpEvents();
  SDL_Event e;
  while (!machine.hold_back && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
    Handle(e);
}

// Takes in every event that has arrived, while the program waits: as under
// the PC's keyboard interrupt, a key pressed and released during a wait
// leaves no trace.
void TakeInEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
  machine.hold_back = false;
}

// Shows the cell store and the cursor: the cells become pixels only when
// they or the cursor changed since the last upload; the picture is then
// scaled into the window, black around it. Nothing is done when the window
// shows these already and the window system has not lost them (a pointer
// moving within its cell wakes the idle wait without changing the screen).
void Present() {
  const bool redrawn = machine.picture.Update(g_cell_store);
  if (!redrawn && !machine.repaint) return;
  machine.repaint = false;
  if (redrawn) SDL_UpdateTexture(machine.texture, nullptr, machine.pixels.data(), vga::kPictureWidth * 4);
  int out_w, out_h;
  if (SDL_GetRendererOutputSize(machine.renderer, &out_w, &out_h) != 0) return;
  const vga::Viewport view = vga::FitPicture(out_w, out_h);
  const SDL_Rect dst{view.x, view.y, vga::kPictureWidth * view.scale, vga::kPictureHeight * view.scale};
  SDL_SetRenderDrawColor(machine.renderer, 0, 0, 0, 255);
  SDL_RenderClear(machine.renderer);
  SDL_RenderCopy(machine.renderer, machine.texture, nullptr, &dst);
  SDL_RenderPresent(machine.renderer);
}

// Sleeps until deadline_ns on the monotonic clock, taking in events as they
// come; the whole time is spent blocked, not polling.
void WaitUntil(int64_t deadline_ns) {
  for (;;) {
    const int64_t left = deadline_ns - NowNs();
    if (left <= 0) break;
    if (left > 2 * kNanosPerMilli) {
      SDL_Event e;
      // Whole milliseconds, a little short of the deadline; the last stretch
      // is slept with the clock's own precision.
      if (SDL_WaitEventTimeout(&e, static_cast<int>(left / kNanosPerMilli) - 1)) Handle(e);
      if (machine.repaint) Present();
      continue;
    }
    timespec until{static_cast<time_t>(deadline_ns / kNanosPerSecond),
                   static_cast<long>(deadline_ns % kNanosPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    break;
  }
  TakeInEvents();
}

void CloseWindow() {
  if (machine.texture) SDL_DestroyTexture(machine.texture);
  if (machine.renderer) SDL_DestroyRenderer(machine.renderer);
  if (machine.window) SDL_DestroyWindow(machine.window);
  machine.texture = nullptr;
  machine.renderer = nullptr;
  machine.window = nullptr;
  SDL_ShowCursor(SDL_ENABLE);
  SDL_Quit();
}

// Gives the window the program's icon, the same drawing the desktop's
// entry shows. Without it the window still works, and says so.
void SetIcon() {
  std::vector<uint32_t> pixels(kIconSize * kIconSize);
  vga::DrawIcon(pixels.data(), kIconSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32,
                                                         kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) {
    std::fprintf(stderr, "quillmor-window: the window has no icon: %s\n", SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(machine.window, icon);
  SDL_FreeSurface(icon);
}

[[noreturn]] void NoWindow(const char* what) {
  std::fprintf(stderr, "quillmor-window: cannot open a window (%s): %s\n", what, SDL_GetError());
  CloseWindow();
  std::exit(1);
}

// Starts SDL's video on a display that people can see. Without a choice
// in SDL_VIDEODRIVER, SDL would fall back to its invisible off-screen
// driver, and the wayland driver complains on stderr when there is no
// compositor; so only the window systems the environment names are tried,
// then the console's kernel mode setting.
bool OpenVideo() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return SDL_Init(SDL_INIT_VIDEO) == 0;
  struct Candidate {
    const char* driver;
    const char* needs;  // an environment variable that must be set, or null
  };
  const Candidate candidates[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}, {"KMSDRM", nullptr}};
  char first_error[256] = "DISPLAY and WAYLAND_DISPLAY are not set";
  bool named = false;
  for (const Candidate& c : candidates) {
    if (c.needs != nullptr && (std::getenv(c.needs) == nullptr || *std::getenv(c.needs) == '\0')) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    if (c.needs != nullptr && !named) {
      std::snprintf(first_error, sizeof first_error, "%s=%s: %s", c.needs, std::getenv(c.needs),
                    SDL_GetError());
      named = true;
    }
  }
  SDL_SetError("%s", first_error);
  return false;
}

}  // namespace

void InitTextScreen() {
  // Signals keep their usual meaning; the close button is the one way in
  // through the window system.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that gives the window the focus is a click, as on the PC.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Picture pixels are scaled as blocks, never blurred.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetMainReady();
  if (!OpenVideo()) NoWindow("no display");

  SDL_Rect usable{0, 0, vga::kPictureWidth, vga::kPictureHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = vga::FittingScale(usable.w, usable.h);
  // Made for OpenGL from the start where there is OpenGL: SDL's usual
  // renderer would otherwise replace the window with a new one.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  for (const Uint32 extra : {Uint32{SDL_WINDOW_OPENGL}, Uint32{0}}) {
    machine.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      vga::kPictureWidth * scale, vga::kPictureHeight * scale, flags | extra);
    if (machine.window != nullptr) break;
  }
  if (machine.window == nullptr) NoWindow("window");
  SetIcon();
  SDL_SetWindowMinimumSize(machine.window, vga::kPictureWidth, vga::kPictureHeight);
  // Vsync where the renderer has it, so that no frame tears.
  machine.renderer = SDL_CreateRenderer(machine.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (machine.renderer == nullptr) machine.renderer = SDL_CreateRenderer(machine.window, -1, 0);
  if (machine.renderer == nullptr) NoWindow("renderer");
  machine.texture = SDL_CreateTexture(machine.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      vga::kPictureWidth, vga::kPictureHeight);
  if (machine.texture == nullptr) NoWindow("texture");
  // The red cell is the pointer: the system's cursor is hidden over the
  // window (CloseWindow shows it again).
  SDL_ShowCursor(SDL_DISABLE);

  TextDeviceStartBlank(kDosScreenAttr);
  machine.clock = RefreshClock(NowNs());
  Present();
}

void WaitRetrace() {
  TakeInEvents();
  const RefreshClock::Wait wait = machine.clock.Next(NowNs());
  if (wait.present) Present();
  WaitUntil(wait.deadline_ns);
}

void Pause(uint16_t ms) {
  if (ms == 0) return;
  const int64_t deadline = NowNs() + static_cast<int64_t>(ms) * kNanosPerMilli;
  machine.clock.Rest();
  TakeInEvents();
  Present();
  WaitUntil(deadline);
}

void SetCursorShape(uint8_t start, uint8_t end) { machine.picture.SetCursorShape(start, end); }

uint16_t CursorShapeAtStart() { return kDosCursorShape; }

void InstallKeyboardHandler() {
  machine.keyboard_installed = true;
  if (machine.close_requested) ApplyScanCode(kScanEsc);
}

void RemoveKeyboardHandler() { machine.keyboard_installed = false; }

// The pointer stands at (40, 12) until it first moves over the window.
void MouseReset() {}

uint8_t MouseCol() {
  TakeInEventsForQuery();
  return machine.mouse.col;
}

uint8_t MouseRow() {
  TakeInEventsForQuery();
  return machine.mouse.row;
}

bool MouseLeft() {
  TakeInEventsForQuery();
  return machine.mouse.left;
}

bool MouseRight() {
  TakeInEventsForQuery();
  return machine.mouse.right;
}

int8_t MouseWheel() {
  TakeInEventsForQuery();
  return TakeWheelNotch(machine.mouse.wheel);
}

// The key flags follow the window's key events as they are taken in.
void StartPass() {}

void IdlePass() {
  // The loop has looked at everything taken in so far.
  machine.hold_back = false;
  machine.clock.Rest();
  TakeInEventsForQuery();
  // Input taken in during the pass, after the loop looked at it, may call
  // for a change: one more pass looks before the program goes to sleep.
  if (machine.input_events > 0) {
    machine.input_events = 0;
    return;
  }
  Present();
  SDL_Event e;
  if (SDL_WaitEvent(&e)) Handle(e);
  machine.input_events = 0;
}

void CursorMoved(uint8_t col, uint8_t row) { machine.picture.MoveCursor(col, row); }

void FrameComplete(int16_t) {}

void WriteStandardOutput(uint8_t ch) { std::fputc(ch, stdout); }

void RestoreMachine() { RemoveKeyboardHandler(); }

void ExitProcess(uint8_t code) {
  std::fflush(stdout);
  if (code == 0 && machine.window != nullptr) {
    // The farewell is the last screen, as on the PC: it stays until a key
    // goes down or the window is closed.
    Present();
    SDL_SetWindowTitle(machine.window, kFarewellTitle);
    machine.farewell_key = false;
    machine.close_requested = false;
    TakeInEvents();
    machine.farewell_key = false;  // keys still on their way from the run
    while (!machine.farewell_key && !machine.close_requested) {
      SDL_Event e;
      if (!SDL_WaitEvent(&e)) break;
      Handle(e);
      if (machine.repaint) Present();
    }
  }
  CloseWindow();
  std::exit(code);
}

void* AllocateStorage(uint16_t size) { return std::malloc(size); }

void ReleaseStorage(void* block) { std::free(block); }
