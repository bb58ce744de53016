#include "console/vga/text_cursor.h"

#include "console/vga/text_picture.h"

namespace vga {
namespace {

constexpr uint8_t kHideBit = 0x20;
constexpr uint8_t kLineMask = 0x1F;
constexpr int kCgaLastLine = 7;    // the CGA's cells are 8 lines high
constexpr int kCgaUnderline = 6;   // from this line on a CGA cursor is an underline
constexpr int kVgaUnderline = 13;  // where the VGA BIOS puts that underline

}  // namespace

CursorLines CursorLinesFor(uint8_t start, uint8_t end) {
  CursorLines lines;
  if (start & kHideBit) return lines;
  int first = start & kLineMask;
  int last = end & kLineMask;
  if (first <= kCgaLastLine && last <= kCgaLastLine && first <= last) {
    // CGA values: an underline goes to lines 13 and 14, anything else is
    // stretched to twice its height.
    if (first >= kCgaUnderline) {
      first = kVgaUnderline + (first - kCgaUnderline);
      last = kVgaUnderline + (last - kCgaUnderline);
    } else {
      first *= 2;
      last = last * 2 + 1;
    }
  }
  if (last > kCellHeight - 1) last = kCellHeight - 1;
  if (first > last) return lines;  // a start below the end shows nothing
  lines.visible = true;
  lines.first = first;
  lines.last = last;
  return lines;
}

void DrawCursor(uint32_t* pixels, int pitch, int col, int row, const CursorLines& lines, uint8_t attr,
                const PixelColours& colours) {
  if (!lines.visible) return;
  const uint32_t colour = colours.of[AttrForeground(attr)];
  for (int y = lines.first; y <= lines.last; ++y) {
    uint32_t* out = pixels + (row * kCellHeight + y) * pitch + col * kCellWidth;
    for (int x = 0; x < kCellWidth; ++x) out[x] = colour;
  }
}

}  // namespace vga
