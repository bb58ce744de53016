// The mouse through the driver interface INT 33h: one reset, and four
// queries that each ask the driver afresh.
//
// Without a driver nothing is called through INT 33h: its vector is null
// or leads straight to an IRET (DOS fills unused vectors so), or the reset
// answers that no driver is installed. The queries then answer both buttons
// up and the pointer in the bottom-right cell, which the footer never fills
// with text, so the red cell stays out of the way and the pointer rules idle.
#include "console/dos/bios.h"
#include "console/platform.h"

namespace {

constexpr uint8_t kIretOpcode = 0xCF;
constexpr uint8_t kEighthsShift = 3;  // the driver counts eighths of a cell
constexpr uint16_t kLeftButton = 0x01;
constexpr uint16_t kRightButton = 0x02;
constexpr uint8_t kIdleCol = 79;
constexpr uint8_t kIdleRow = 24;

bool driver_present;

bool VectorLeadsSomewhere() {
  const bios::FarAddress vector = bios::GetVector(bios::kMouseInt);
  if (vector.segment == 0 && vector.offset == 0) return false;
  return bios::PeekByte(vector.segment, vector.offset) != kIretOpcode;
}

}  // namespace

void MouseReset() { driver_present = VectorLeadsSomewhere() && bios::MouseDriverReset() != 0; }

uint8_t MouseCol() {
  if (!driver_present) return kIdleCol;
  return static_cast<uint8_t>(bios::MouseQuery().x >> kEighthsShift);
}

uint8_t MouseRow() {
  if (!driver_present) return kIdleRow;
  return static_cast<uint8_t>(bios::MouseQuery().y >> kEighthsShift);
}

bool MouseLeft() { return driver_present && (bios::MouseQuery().buttons & kLeftButton) != 0; }

bool MouseRight() { return driver_present && (bios::MouseQuery().buttons & kRightButton) != 0; }

// INT 33h function 3 reports no wheel.
int8_t MouseWheel() { return 0; }
