/*
 * Renders a virtual console screen as text in two passes over its cells: first the characters,
 * with | marking each row's end, then one letter per attribute, so colours can be compared in
 * plain test output.
 */
#include "support/screen_dump.h"

#include "console/pc.h"
#include "viewer/attributes.h"

namespace support {

std::string Dump(const vc::Screen& screen) {
  std::string out;
  for (int y = 0; y < kScreenRows; ++y) out += vc::RowText(screen, y) + "|\n";
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenCols; ++x) {
      switch (vc::AttrAt(screen, x, y)) {
        case kBodyAttr: out += 'B'; break;
        case kBarAttr: out += 'g'; break;
        case kHighlightAttr: out += 'c'; break;
        case kPointerAttr: out += 'r'; break;
        case kDosScreenAttr: out += '.'; break;
        default: out += '?'; break;
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace support
