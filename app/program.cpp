#include "app/program.h"

#include "console/cursor_shape.h"
#include "console/platform/display.h"
#include "console/platform/keyboard.h"
#include "console/platform/mouse.h"
#include "console/platform/process.h"
#include "console/text_device.h"
#include "document/line_table.h"
#include "viewer/viewer.h"

namespace {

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
  CurrentAttr = kDosScreenAttr;  // the command line's light grey on black
  // The shape the display had at start, given back for the command line.
  RestoreCursorShape();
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
