#include "viewer/indicator.h"

#include "console/text_device.h"

namespace {

constexpr uint8_t kFooterRow = 25;
constexpr uint8_t kBeginningCol = 66;
constexpr uint8_t kEndCol = 73;
constexpr uint8_t kPastEndCol = 68;
constexpr uint8_t kPercentCol = 75;

}  // namespace

int32_t ComputePercent(int16_t pos, int16_t last_top) {
  // Division first, then the multiplication, as the indicator always did.
  const double product = static_cast<double>(pos) / static_cast<double>(last_top) * 100.0;
  // Truncation toward zero, then the half away from zero: exact for halves.
  int32_t whole = static_cast<int32_t>(product);
  const double fraction = product - whole;
  if (fraction >= 0.5) {
    ++whole;
  } else if (fraction <= -0.5) {
    --whole;
  }
  return whole;
}

void WriteIndicator(int32_t percent) {
  if (percent == 0) {
    MoveCursor(kBeginningCol, kFooterRow);
    WriteText(TextOf("The Beginnning"));
  } else if (percent == 100) {
    MoveCursor(kEndCol, kFooterRow);
    WriteText(TextOf("The End"));
  } else if (percent > 100) {
    MoveCursor(kPastEndCol, kFooterRow);
    WriteText(TextOf("Past The End"));
  } else {
    MoveCursor(kPercentCol, kFooterRow);
    WriteText(percent, TextOf("% "));
  }
  ClearToEol();
}
