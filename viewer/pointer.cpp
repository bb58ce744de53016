// Everything the mouse does: the hover highlight, the red pointer cell, and
// the rules of the two buttons.
#include "console/platform/clock.h"
#include "console/platform/mouse.h"
#include "console/text_device.h"
#include "document/toc.h"
#include "viewer/attributes.h"
#include "viewer/screen_rows.h"
#include "viewer/viewer_session.h"

namespace {

// The bars' rows as the pointer's 0-based cell rows.
constexpr int16_t kHeaderCellRow = kHeaderRow - 1;
constexpr int16_t kFooterCellRow = kFooterRow - 1;
constexpr int16_t kHeadingCellRow = 2;  // where a chapter glide leaves the heading
constexpr int16_t kFlashFirstCol = 1;
constexpr int16_t kFlashLastCol = 78;
constexpr uint16_t kFlashPauseMs = 300;
constexpr uint8_t kChapterGlideStep = 4;

// Gives cell (x, y) attribute attr and keeps its character.
void Recolour(int16_t x, int16_t y, uint8_t attr) { PutCell(x, y, attr, GetCellChar(x, y)); }

}  // namespace

int ViewerSession::EntryAt(int16_t col, int16_t row) const {
  // The line on that row, in 16-bit arithmetic; compared with the unsigned
  // Line by value, so a negative line matches no entry.
  const int32_t line = static_cast<int16_t>(state_.Pos + row - 1);
  for (int j = 0; j < kTocEntries; ++j) {
    const TocEntry& entry = TocTable[j];
    if (line == entry.Line && entry.FirstCol <= col && col <= entry.LastCol) return j;
  }
  return -1;
}

void ViewerSession::HoverStep() {
  const int j = EntryAt(state_.Col, state_.Row);
  if (j < 0) return;
  for (int16_t x = TocTable[j].FirstCol; x <= TocTable[j].LastCol; ++x) {
    Recolour(x, state_.Row, kHighlightAttr);
  }
}

void ViewerSession::PointerStep() {
  const int16_t col = MouseCol();
  const int16_t row = MouseRow();
  Recolour(col, row, kPointerAttr);
}

void ViewerSession::LeftButtonRules() {
  if (state_.Row == kHeaderCellRow) {
    --state_.Pos;
  } else if (state_.Row == kFooterCellRow) {
    ++state_.Pos;
  } else {
    const int j = EntryAt(state_.Col, state_.Row);
    if (j < 0) return;
    ScrollTo(static_cast<uint16_t>(TocTable[j].Target - 1), kChapterGlideStep);
    for (int16_t x = kFlashFirstCol; x <= kFlashLastCol; ++x) {
      Recolour(x, kHeadingCellRow, kHighlightAttr);
    }
    Pause(kFlashPauseMs);
  }
}
