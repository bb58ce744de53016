// TEXTRUN.COM: draws the text-device script (text_script.h) on the colour
// text memory through the reader's own text device, with the cursor hidden,
// and keeps it on the screen until Esc, for the end-to-end test to read.
#include "app/program.h"
#include "console/cursor_shape.h"
#include "console/key_flags.h"
#include "console/platform.h"
#include "tests/dos/text_script.h"

// The start-up's entry: this program's sequence in place of the reader's.
void QuillmorMain() {
  InitTextScreen();
  InstallKeyboardHandler();
  SetCursorShape(kCursorOffStart, kCursorOffEnd);
  DrawTextScript();
  while (!KeyFlags.Esc) {
  }
  RestoreCursorShape();
  RemoveKeyboardHandler();
  ExitProcess(0);
}
