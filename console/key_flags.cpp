/*
 * Holds the one set of key flags and the code that updates it: ApplyScanCode picks a flag and its
 * new value, and Store writes it and reports whether it changed. The make codes compared come from
 * the key table by index, so its order is checked at compile time.
 */
#include "console/key_flags.h"

KeyFlagSet KeyFlags;

namespace {

constexpr bool TableInKeyOrder() {
  for (int i = 0; i < kKeyCount; ++i) {
    if (static_cast<int>(kKeyTable[i].key) != i) return false;
  }
  return true;
}
static_assert(TableInKeyOrder(), "EntryOf indexes the key table by key");

// Stores value in flag; true when that changed it.
bool Store(volatile uint8_t& flag, uint8_t value) {
  // Compared before the store: a held key repeats its make code, finds 1 already there and yields
  // false.
  const bool changed = flag != value;
  flag = value;
  return changed;
}

}  // namespace

bool ApplyScanCode(uint8_t code) {
  // The thirteen comparisons, in the order of the key table; the first that
  // matches makes the one store.
  if (code == kScanEsc) {
    return Store(KeyFlags.Esc, 1);
  } else if (code == kScanUp) {
    return Store(KeyFlags.Up, 1);
  } else if (code == (kScanUp | kBreakBit)) {
    return Store(KeyFlags.Up, 0);
  } else if (code == kScanDown) {
    return Store(KeyFlags.Down, 1);
  } else if (code == (kScanDown | kBreakBit)) {
    return Store(KeyFlags.Down, 0);
  } else if (code == kScanPageUp) {
    return Store(KeyFlags.PageUp, 1);
  } else if (code == (kScanPageUp | kBreakBit)) {
    return Store(KeyFlags.PageUp, 0);
  } else if (code == kScanPageDown) {
    return Store(KeyFlags.PageDown, 1);
  } else if (code == (kScanPageDown | kBreakBit)) {
    return Store(KeyFlags.PageDown, 0);
  } else if (code == kScanHome) {
    return Store(KeyFlags.Home, 1);
  } else if (code == (kScanHome | kBreakBit)) {
    return Store(KeyFlags.Home, 0);
  } else if (code == kScanEnd) {
    return Store(KeyFlags.End, 1);
  } else if (code == (kScanEnd | kBreakBit)) {
    return Store(KeyFlags.End, 0);
  }
  // Esc's break code 0x81 ends here, as does the prefix 0xE0, so E0h 48h acts just like 48h alone.
  return false;
}
