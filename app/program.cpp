#include "app/program.h"

#include "console/platform.h"
#include "console/text_device.h"
#include "document/line_table.h"
#include "viewer/viewer.h"

namespace {

constexpr uint8_t kExitAttr = 0x07;  // light grey on black
// Bit 5 of the start value turns the cursor off: during the run it would
// only blink behind the position indicator.
constexpr uint8_t kCursorOffStart = 0x21;
constexpr uint8_t kCursorOffEnd = 0x00;

constexpr Text kFarewell1 = TextOf("You lame LOOSER, get the hell back in, you are my slave!!!");
constexpr Text kFarewell2 = TextOf("                    -Quillmor.....");

}  // namespace

void StartUp() {
  InstallKeyboardHandler();
  SetCursorShape(kCursorOffStart, kCursorOffEnd);
  MouseReset();
}

void ShutDown() {
  ReleaseLines();
  CurrentAttr = kExitAttr;
  // The shape the display had at start, given back for the command line.
  const uint16_t shape = CursorShapeAtStart();
  SetCursorShape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape));
  RemoveKeyboardHandler();
  ClearScreen();
}

void QuillmorMain() {
  InitTextScreen();
  StartUp();
  LoadIssue();
  RunViewer();
  ShutDown();
  WriteLine(kFarewell1);
  WriteLine(kFarewell2);
  ExitProcess(0);
}
