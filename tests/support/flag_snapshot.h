// The seven key flags at one moment, for the tests of whatever keeps them:
// compared whole, and printed by name when a comparison fails.
#pragma once

#include <stdint.h>

#include <cstring>
#include <ostream>

#include "console/key_flags.h"

namespace support {

struct FlagSnapshot {
  uint8_t esc, up, down, page_up, page_down, home, end;
  bool operator==(const FlagSnapshot&) const = default;
};

// The flags as they stand now.
inline FlagSnapshot ReadFlags() {
  return {KeyFlags.Esc,      KeyFlags.Up,   KeyFlags.Down, KeyFlags.PageUp,
          KeyFlags.PageDown, KeyFlags.Home, KeyFlags.End};
}

// Clears every flag, as at the program's start.
inline void ClearFlags() { std::memset(const_cast<KeyFlagSet*>(&KeyFlags), 0, sizeof KeyFlags); }

// The names of the flags that are set ("Up Down"), or "none".
inline void PrintTo(const FlagSnapshot& flags, std::ostream* os) {
  const struct {
    uint8_t value;
    const char* name;
  } named[] = {{flags.esc, "Esc"},
               {flags.up, "Up"},
               {flags.down, "Down"},
               {flags.page_up, "PageUp"},
               {flags.page_down, "PageDown"},
               {flags.home, "Home"},
               {flags.end, "End"}};
  bool any = false;
  for (const auto& flag : named) {
    if (flag.value == 0) continue;
    *os << (any ? " " : "") << flag.name;
    if (flag.value != 1) *os << "=" << static_cast<int>(flag.value);
    any = true;
  }
  if (!any) *os << "none";
}

}  // namespace support
