// TEXTRUN.COM: draws the text-device script (text_script.h) on the colour
// text memory through the reader's own text device, with the cursor hidden,
// and keeps it on the screen until Esc, for the end-to-end test to read.
#include "app/program.h"
#include "console/key_flags.h"
#include "console/platform.h"
#include "tests/dos/text_script.h"

namespace {

constexpr uint8_t kCursorOffStart = 0x21;

}  // namespace

// The start-up's entry: this program's sequence in place of the reader's.
void QuillmorMain() {
  InitTextScreen();
  InstallKeyboardHandler();
  SetCursorShape(kCursorOffStart, 0);
  DrawTextScript();
  while (!KeyFlags.Esc) {
  }
  const uint16_t shape = CursorShapeAtStart();
  SetCursorShape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape));
  RemoveKeyboardHandler();
  ExitProcess(0);
}
