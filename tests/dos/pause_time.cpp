// PAUSETIM.COM: times the reader's Pause for the heading flash's 300 ms on
// the BIOS timer tick, the clock the pause is calibrated against, and
// writes "PAUSE 300 MS: " and the ticks it lasted at the cursor. The
// emulator counts both the spins and the ticks in its own time, so the
// count holds however loaded the machine that runs it is.
#include <stdint.h>

#include "app/program.h"
#include "console/dos/bios.h"
#include "console/platform.h"
#include "console/text_device.h"

// The start-up's entry: this program's sequence in place of the reader's.
void QuillmorMain() {
  InitTextScreen();  // calibrates the pause
  // From the start of a tick, so that the count is the whole ticks the
  // pause took.
  const uint16_t before = bios::TickCount();
  while (bios::TickCount() == before) {
  }
  const uint16_t from = bios::TickCount();
  Pause(300);
  const uint16_t ticks = static_cast<uint16_t>(bios::TickCount() - from);
  WriteText(TextOf("PAUSE 300 MS: "), int32_t{ticks}, TextOf(" TICKS\r\n"));
  ExitProcess(0);
}
