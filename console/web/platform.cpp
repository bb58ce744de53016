// The platform operations for a browser page: the cell store shown as the
// VGA's 80x25 colour text mode on a canvas, the keys as the PC keyboard's
// scan codes, the pointer as the mouse driver's cell and the display's
// refresh as the 70 Hz clock.
//
// The module runs on the page's one thread. Wherever the program waits (the
// retrace, a pause, a pass with nothing to do, the end) it calls a blocking
// import, and the page's script suspends it there and resumes it from the
// browser's event loop; meanwhile the script feeds the keys and the pointer
// in through the exports below, as the PC's interrupts would.
#include "console/platform.h"

#include "console/cell_store.h"
#include "console/cp437.h"
#include "console/fatal_error.h"
#include "console/heap_arena.h"
#include "console/key_flags.h"
#include "console/mouse_state.h"
#include "console/refresh_clock.h"
#include "console/text_device.h"
#include "console/vga/screen_picture.h"
#include "console/vga/text_picture.h"
#include "console/vga/viewport.h"
#include "console/web/browser_keys.h"
#include "console/web/host.h"
#include "console/web/run.h"

namespace {

constexpr int kMouseLeftButton = 0;  // PointerEvent.button
constexpr int kMouseRightButton = 2;
// Room for the lines, their headers included, many times over.
constexpr uint16_t kStorageBytes = 0xFFF0;
// Where the script writes a key's name for web_key, NUL-terminated.
constexpr int kKeyNameBytes = 16;
// Room for the stack of the suspended program: its call depth is fixed and
// shallow.
constexpr uint32_t kSuspendedStackBytes = 4096;

uint32_t g_pixels[vga::kPictureWidth * vga::kPictureHeight];
uint8_t g_storage[kStorageBytes];
char g_key_name[kKeyNameBytes];

// Where the Asyncify transform keeps the suspended stack: the first word is
// the next free byte, the second the end of the buffer.
struct SuspendedStack {
  uint32_t next;
  uint32_t end;
  uint8_t bytes[kSuspendedStackBytes];
};
SuspendedStack g_suspended;

struct PageMachine {
  vga::ScreenPicture picture{g_pixels, vga::kRgbaBytes};
  vga::Viewport view;  // the picture in the page, in device pixels
  HeapArena storage;
  bool keyboard_installed = false;
  MouseState mouse;
  uint32_t frames = 0;   // retrace waits since the start
  int16_t top_line = 1;  // the top line of the last frame drawn
  // How often the program has read each button: a touch holds a button
  // down until the program has seen it.
  uint32_t left_reads = 0;
  uint32_t right_reads = 0;
  RefreshClock clock{0};
};

PageMachine machine;

int64_t NowNs() { return static_cast<int64_t>(host_now_ms() * kNanosPerMilli); }

// Puts the cell store and the cursor on the canvas when they changed.
void Present() {
  const double started = host_now_ms();
  if (machine.picture.Update(g_cell_store)) host_present(started);
}

}  // namespace

void InitTextScreen() {
  machine.clock = RefreshClock(NowNs());
  TextDeviceStartBlank(kDosScreenAttr);
  Present();
}

void WaitRetrace() {
  ++machine.frames;
  const RefreshClock::Wait wait = machine.clock.Next(NowNs());
  if (wait.present) Present();
  host_sleep_until(static_cast<double>(wait.deadline_ns) / kNanosPerMilli);
}

void Pause(uint16_t ms) {
  if (ms == 0) return;
  const double deadline = host_now_ms() + ms;
  machine.clock.Rest();
  Present();
  host_sleep_until(deadline);
}

void SetCursorShape(uint8_t start, uint8_t end) { machine.picture.SetCursorShape(start, end); }

uint16_t CursorShapeAtStart() { return kDosCursorShape; }

void InstallKeyboardHandler() { machine.keyboard_installed = true; }

void RemoveKeyboardHandler() { machine.keyboard_installed = false; }

// The pointer stands at (40, 12) until it first moves over the page.
void MouseReset() {}

uint8_t MouseCol() { return machine.mouse.col; }
uint8_t MouseRow() { return machine.mouse.row; }
bool MouseLeft() {
  ++machine.left_reads;
  return machine.mouse.left;
}
int8_t MouseWheel() { return TakeWheelNotch(machine.mouse.wheel); }

bool MouseRight() {
  ++machine.right_reads;
  return machine.mouse.right;
}

// The key flags and the mouse follow the page's events by themselves.
void StartPass() {}

void IdlePass() {
  machine.clock.Rest();
  Present();
  host_wait_input();
}

void CursorMoved(uint8_t col, uint8_t row) { machine.picture.MoveCursor(col, row); }

void FrameComplete(int16_t pos) { machine.top_line = pos; }

// WebAssembly code cannot read its return address: the location names this
// routine instead, by its slot in the module's function table, in the one
// segment that a module's code has.
void FatalError(uint16_t code) {
  EndWithRuntimeError(code, CodeLocation{0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&FatalError))});
}

void WriteStandardOutput(uint8_t ch) { host_write_stdout(ch); }

void RestoreMachine() { RemoveKeyboardHandler(); }

void ExitProcess(uint8_t code) {
  // The farewell is the last picture and stays; on the fatal path the page
  // shows the message instead.
  if (code == 0) Present();
  host_exit(code);
  __builtin_unreachable();
}

void* AllocateStorage(uint16_t size) { return machine.storage.Allocate(size); }

void ReleaseStorage(void* block) { machine.storage.Release(block); }

// What the page's script calls.

void WebAttachStorage(uint32_t storage_bytes) {
  if (storage_bytes > kStorageBytes) storage_bytes = kStorageBytes;
  machine.storage.Attach(g_storage, g_storage + storage_bytes);
}

// The picture's size and a cell's, in picture pixels.
QUILLMOR_EXPORT(web_picture_width) int WebPictureWidth() { return vga::kPictureWidth; }
QUILLMOR_EXPORT(web_picture_height) int WebPictureHeight() { return vga::kPictureHeight; }
QUILLMOR_EXPORT(web_cell_width) int WebCellWidth() { return vga::kCellWidth; }
QUILLMOR_EXPORT(web_cell_height) int WebCellHeight() { return vga::kCellHeight; }

// Where the script writes the browser's name of a key (KeyboardEvent.code,
// NUL-terminated) for web_key, and its room; a longer name is none of the
// seven.
QUILLMOR_EXPORT(web_key_name) char* WebKeyName() { return g_key_name; }
QUILLMOR_EXPORT(web_key_name_bytes) int WebKeyNameBytes() { return kKeyNameBytes; }

// The key named at web_key_name went down (a repeat too) or up: its bytes
// from the PC keyboard, E0h first for the cursor block's twin of a keypad
// key, fed to the key flags while the program owns the keyboard. Returns 1
// when it is one of the seven (the page then keeps it from the browser),
// whether or not the program takes it now, and 0 for any other key.
QUILLMOR_EXPORT(web_key) int WebKey(int down) {
  const web::BrowserKey* entry = web::FindBrowserKey(g_key_name, kKeyNameBytes);
  if (entry == nullptr) return 0;
  if (!machine.keyboard_installed) return 1;
  if (entry->cursor_block) ApplyScanCode(kScanExtendedPrefix);
  ApplyScanCode(down != 0 ? MakeCode(entry->key) : BreakCode(entry->key));
  return 1;
}

// The page's size in device pixels: the picture is centred at the largest
// whole scale that fits. Returns the scale; web_view_x and web_view_y give
// the picture's corner. (The script scales the picture down itself on a
// page smaller than it, and then gives the picture's own size here, so
// that the pointer is given in picture pixels.) A smaller size shows the
// picture at scale 1 from the top left rather than cutting off its edges.
QUILLMOR_EXPORT(web_resize) int WebResize(int width, int height) {
  machine.view = vga::FitPicture(width, height);
  if (machine.view.x < 0) machine.view.x = 0;
  if (machine.view.y < 0) machine.view.y = 0;
  return machine.view.scale;
}
QUILLMOR_EXPORT(web_view_x) int WebViewX() { return machine.view.x; }
QUILLMOR_EXPORT(web_view_y) int WebViewY() { return machine.view.y; }

// The pointer at (x, y) device pixels of the page: the cell under it
// through the picture's scale, the nearest edge cell beside the picture.
QUILLMOR_EXPORT(web_pointer) void WebPointer(double x, double y) {
  const vga::CellPoint cell = vga::CellAt(machine.view, x, y);
  machine.mouse.col = static_cast<uint8_t>(cell.col);
  machine.mouse.row = static_cast<uint8_t>(cell.row);
}

// A button went down or up (PointerEvent.button: 0 left, 2 right; others
// change nothing).
QUILLMOR_EXPORT(web_button) void WebButton(int button, int down) {
  if (button == kMouseLeftButton) machine.mouse.left = down != 0;
  if (button == kMouseRightButton) machine.mouse.right = down != 0;
}

// The wheel turned by notches (> 0 toward the end of the document).
QUILLMOR_EXPORT(web_wheel) void WebWheel(int notches) { AddWheelNotches(machine.mouse.wheel, notches); }

QUILLMOR_EXPORT(web_pixels) const uint32_t* WebPixels() { return machine.picture.pixels(); }

QUILLMOR_EXPORT(web_frames) uint32_t WebFrames() { return machine.frames; }

// What the page's text alternative is made of: the 80x25 cells (character
// in the low byte), the code point of each character and the last frame's
// top line.
QUILLMOR_EXPORT(web_cells) const uint16_t* WebCells() { return g_cell_store; }
QUILLMOR_EXPORT(web_unicode) const uint16_t* WebUnicode() { return kCp437ToUnicode; }
QUILLMOR_EXPORT(web_top_line) int WebTopLine() { return machine.top_line; }

// How often the program has read button 0 (left) or 2 (right).
QUILLMOR_EXPORT(web_button_reads) uint32_t WebButtonReads(int button) {
  return button == kMouseRightButton ? machine.right_reads : machine.left_reads;
}

QUILLMOR_EXPORT(web_suspended_stack) SuspendedStack* WebSuspendedStack() {
  g_suspended.next = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_suspended.bytes));
  g_suspended.end = g_suspended.next + kSuspendedStackBytes;
  return &g_suspended;
}
