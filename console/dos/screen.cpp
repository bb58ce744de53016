// The text screen on the PC's colour display: the mode check, the retrace
// on the adapter's status port, the hardware cursor and the calibrated
// pause. The cells themselves are the colour text memory, reached by the
// shared cell store through FS.
#include "console/cell_store.h"
#include "console/dos/bios.h"
#include "console/dos/hardware_cursor.h"
#include "console/dos/ports.h"
#include "console/platform.h"
#include "console/text_device.h"

namespace {

// The display is taken as found in video mode 2 or 3 (the 80-column colour
// text modes at B800h, 2 with the colour burst off) with 80 columns, page 0
// and 25 rows; otherwise mode 3 is switched to.
constexpr uint8_t kTextColumns = kScreenCols;

using bios::kBiosDataSegment;
using bios::kTickCounterOffset;
// The BIOS data area's number of text rows minus one, kept by EGA and later
// adapters (a CGA leaves it 0, and has only 25 rows).
constexpr uint16_t kRowsMinusOneOffset = 0x0084;
constexpr uint8_t kLastRowOf25 = kScreenRows - 1;

// One BIOS timer tick is 65536 periods of the 1.193182 MHz timer clock:
// 54.9254 ms, so a millisecond is 10/549 of a tick (to 0.01 %).
constexpr uint32_t kMsPerTenTicksNumerator = 10;
constexpr uint32_t kMsPerTickDenominator = 549;

uint16_t cursor_shape_at_start;
uint32_t spins_per_ms;

// The text device's cursor and the hardware cursor's place, each as the
// 0-based row in the high byte and the column in the low byte, as INT 10h
// takes them.
uint16_t cursor_wanted;
uint16_t cursor_placed;

bool InColourText80x25() {
  const bios::VideoState video = bios::GetVideoState();
  if (video.mode != bios::kColourText80Mode && video.mode != bios::kColourText80GreyMode) return false;
  if (video.columns != kTextColumns || video.page != 0) return false;
  const uint8_t last_row = bios::PeekByte(kBiosDataSegment, kRowsMinusOneOffset);
  return last_row == kLastRowOf25 || last_row == 0;
}

// Counts count down while the word at segment:offset still holds value;
// returns what is left of the count. The calibration and the pause run this
// same loop, so a count measured against the timer tick waits as long when
// it watches a word that never changes.
__attribute__((noinline)) uint32_t SpinWhileUnchanged(uint16_t segment, uint16_t offset, uint16_t value,
                                                      uint32_t count) {
  asm volatile(
      "pushw %%gs\n\t"
      "movw %w[segment], %%gs\n"
      "1:\n\t"
      "cmpw %%gs:(%k[offset]), %w[value]\n\t"
      "jne 2f\n\t"
      "subl $1, %[count]\n\t"
      "jnz 1b\n"
      "2:\n\t"
      "popw %%gs"
      : [count] "+r"(count)
      : [segment] "r"(segment), [offset] "r"(uint32_t{offset}), [value] "r"(value)
      : "cc", "memory");
  return count;
}

// Measures how many spins one timer tick lasts: from the start of one tick
// to the start of the next.
void CalibratePause() {
  constexpr uint32_t kForever = 0xFFFFFFFF;
  SpinWhileUnchanged(kBiosDataSegment, kTickCounterOffset, bios::TickCount(), kForever);
  const uint32_t left = SpinWhileUnchanged(kBiosDataSegment, kTickCounterOffset, bios::TickCount(), kForever);
  const uint32_t per_tick = kForever - left;
  spins_per_ms = per_tick / kMsPerTickDenominator * kMsPerTenTicksNumerator;
  if (spins_per_ms == 0) spins_per_ms = 1;
}

// The word the pause watches: it never changes.
const uint16_t kSteadyWord = 0;

}  // namespace

void InitTextScreen() {
  // Anything but 80x25 colour text on page 0 (a 40-column, 43- or 50-row,
  // monochrome or graphics mode) is switched, which clears the screen.
  if (!InColourText80x25()) bios::SetVideoMode(bios::kColourText80Mode);
  const bios::CursorState cursor = bios::GetCursor();
  cursor_shape_at_start = cursor.shape;
  cursor_placed = static_cast<uint16_t>(cursor.row << 8 | cursor.col);
  cursor_wanted = cursor_placed;
  const uint16_t under = LoadCell(cursor.row * kScreenCols + cursor.col);
  TextDeviceAttach(static_cast<uint8_t>(cursor.col + 1), static_cast<uint8_t>(cursor.row + 1),
                   CellAttr(under));
  CalibratePause();
}

void WaitRetrace() {
  PlaceHardwareCursor();
  // A retrace already under way is let pass, then the next one awaited.
  while (ports::In(kInputStatusPort) & kVerticalRetraceBit) {
  }
  while (!(ports::In(kInputStatusPort) & kVerticalRetraceBit)) {
  }
}

void Pause(uint16_t ms) {
  PlaceHardwareCursor();
  const uint16_t segment = bios::CodeSegment();
  const uint16_t offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&kSteadyWord));
  for (uint16_t i = 0; i < ms; ++i) SpinWhileUnchanged(segment, offset, kSteadyWord, spins_per_ms);
}

void SetCursorShape(uint8_t start, uint8_t end) { bios::SetCursorType(start, end); }

uint16_t CursorShapeAtStart() { return cursor_shape_at_start; }

void CursorMoved(uint8_t col, uint8_t row) {
  cursor_wanted = static_cast<uint16_t>((row - 1) << 8 | (col - 1));
}

void PlaceHardwareCursor() {
  if (cursor_wanted == cursor_placed) return;
  bios::SetCursorPosition(static_cast<uint8_t>(cursor_wanted), static_cast<uint8_t>(cursor_wanted >> 8));
  cursor_placed = cursor_wanted;
}

// The display itself shows the cells as they are stored: nothing to present.
void FrameComplete(int16_t) {}

// The viewer polls the keys and the mouse, whose flags and answers follow
// them by themselves; a pass with nothing to do simply runs the next one.
void StartPass() {}
void IdlePass() {}
