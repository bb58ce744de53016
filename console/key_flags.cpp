#include "console/key_flags.h"

KeyFlagSet KeyFlags;

void ApplyScanCode(uint8_t code) {
  // The thirteen comparisons, in the order of the key table; the first that
  // matches makes the one store.
  if (code == kScanEsc) {
    KeyFlags.Esc = 1;
  } else if (code == kScanUp) {
    KeyFlags.Up = 1;
  } else if (code == (kScanUp | kBreakBit)) {
    KeyFlags.Up = 0;
  } else if (code == kScanDown) {
    KeyFlags.Down = 1;
  } else if (code == (kScanDown | kBreakBit)) {
    KeyFlags.Down = 0;
  } else if (code == kScanPageUp) {
    KeyFlags.PageUp = 1;
  } else if (code == (kScanPageUp | kBreakBit)) {
    KeyFlags.PageUp = 0;
  } else if (code == kScanPageDown) {
    KeyFlags.PageDown = 1;
  } else if (code == (kScanPageDown | kBreakBit)) {
    KeyFlags.PageDown = 0;
  } else if (code == kScanHome) {
    KeyFlags.Home = 1;
  } else if (code == (kScanHome | kBreakBit)) {
    KeyFlags.Home = 0;
  } else if (code == kScanEnd) {
    KeyFlags.End = 1;
  } else if (code == (kScanEnd | kBreakBit)) {
    KeyFlags.End = 0;
  }
}
