// DrawFrame: one complete frame at the current Pos.
#include "console/fatal_error.h"
#include "console/platform/clock.h"
#include "console/platform/display.h"
#include "console/text_device.h"
#include "document/line_table.h"
#include "viewer/attributes.h"
#include "viewer/indicator.h"
#include "viewer/screen_rows.h"
#include "viewer/viewer_session.h"

namespace {

constexpr Text kHeaderText =
    TextOf(" Quillmor issue #0000001 by Orrisbury-Tamwhistle. Text by Tovrane & Hemsoll.....");
constexpr Text kFooterText = TextOf(" Version 1.0 Use keys or mouse to scroll around. Code: Morvick");
static_assert(kHeaderText.length == 80, "the header fills row 1");
static_assert(kFooterText.length == 62, "the footer takes columns 1 to 62");

}  // namespace

void ViewerSession::DrawFrame() {
  CurrentAttr = kBodyAttr;
  WaitRetrace();

  // Body rows: each row is cleared, then written as a blank and its whole
  // line. A line longer than 79 characters wraps onto the next row, which
  // that row's clear removes; row 24's overflow lands under the footer text.
  int16_t line = state_.Pos;
  for (uint8_t row = kFirstBodyRow; row <= kLastBodyRow; ++row, ++line) {
    MoveCursor(1, row);
    ClearToEol();
    if (line >= 1 && line <= LineCount) WriteText(' ', LineText(line));
  }

  HoverStep();

  CurrentAttr = kBarAttr;
  MoveCursor(1, kHeaderRow);
  WriteText(kHeaderText);
  MoveCursor(1, kFooterRow);
  WriteText(kFooterText);
  ClearToEol();

  const int16_t last_top = LastTop();
  // The indicator divides by LastTop: a document of exactly 12 lines is a
  // division by zero, which ends the program with its error number rather
  // than turning an infinity into a number.
  if (last_top == 0) FatalError(kErrorDivisionByZero);
  WriteIndicator(ComputePercent(state_.Pos, last_top));

  PointerStep();
  ++frames_drawn_;
  FrameComplete(state_.Pos);
}
