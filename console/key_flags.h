// The seven key flags and the scan-code rules that keep them.
//
// Only the keyboard handler (an interrupt handler on MS-DOS, the backend's
// input step elsewhere) writes the flags, and only the navigation loop reads
// them. They are volatile so that every test fetches them from memory: the
// handler can change any of them between two tests.
#pragma once

#include <stdint.h>

struct KeyFlagSet {
  volatile uint8_t Esc;
  volatile uint8_t Up;
  volatile uint8_t Down;
  volatile uint8_t PageUp;
  volatile uint8_t PageDown;
  volatile uint8_t Home;
  volatile uint8_t End;
};

extern KeyFlagSet KeyFlags;

// The seven keys, in the order of their flags.
enum class Key : uint8_t { Esc, Up, Down, PageUp, PageDown, Home, End };
inline constexpr int kKeyCount = 7;

// The one table of the seven keys: each key's flag, its scan code set 1 make
// code (a break code is its make code plus kBreakBit; the cursor block sends
// the same codes after E0h) and the short name tools and tests call it by.
struct KeyEntry {
  Key key;
  uint8_t make_code;
  const char* name;
  volatile uint8_t KeyFlagSet::*flag;
};
inline constexpr KeyEntry kKeyTable[kKeyCount] = {
    {Key::Esc, 0x01, "esc", &KeyFlagSet::Esc},
    {Key::Up, 0x48, "up", &KeyFlagSet::Up},
    {Key::Down, 0x50, "down", &KeyFlagSet::Down},
    {Key::PageUp, 0x49, "pgup", &KeyFlagSet::PageUp},
    {Key::PageDown, 0x51, "pgdn", &KeyFlagSet::PageDown},
    {Key::Home, 0x47, "home", &KeyFlagSet::Home},
    {Key::End, 0x4F, "end", &KeyFlagSet::End},
};
inline constexpr uint8_t kBreakBit = 0x80;
// The byte the enhanced keyboard sends before each code of its extra keys
// (the cursor block among them).
inline constexpr uint8_t kScanExtendedPrefix = 0xE0;

// The key's entry in the table.
inline constexpr const KeyEntry& EntryOf(Key key) { return kKeyTable[static_cast<uint8_t>(key)]; }

// The key's make code and break code.
inline constexpr uint8_t MakeCode(Key key) { return EntryOf(key).make_code; }
inline constexpr uint8_t BreakCode(Key key) { return static_cast<uint8_t>(MakeCode(key) | kBreakBit); }

// The key's flag in a set of flags.
inline volatile uint8_t& FlagOf(KeyFlagSet& flags, Key key) { return flags.*(EntryOf(key).flag); }

// The make codes by name, for the keyboard handler's compare chain.
inline constexpr uint8_t kScanEsc = MakeCode(Key::Esc);
inline constexpr uint8_t kScanUp = MakeCode(Key::Up);
inline constexpr uint8_t kScanDown = MakeCode(Key::Down);
inline constexpr uint8_t kScanPageUp = MakeCode(Key::PageUp);
inline constexpr uint8_t kScanPageDown = MakeCode(Key::PageDown);
inline constexpr uint8_t kScanHome = MakeCode(Key::Home);
inline constexpr uint8_t kScanEnd = MakeCode(Key::End);

// Applies one scan code as the keyboard handler does: Esc's make code sets
// Esc for good, a movement key's make code sets its flag and its break code
// clears it; every other code changes nothing. At most one flag is stored;
// true when that store changed the flag's value. A C name, as the MS-DOS
// interrupt handler calls it from assembly.
extern "C" bool ApplyScanCode(uint8_t code);
