/*
 * Checks the path from an SDL key to its PC keyboard bytes and on to the program's key flags.
 * MakeBytes and BreakBytes give the bytes for a press and a release, and Feed passes them to
 * ApplyScanCode, which changes the global KeyFlags. Those flags outlive a test, so a test that
 * reads them first puts them in a known state. One table, kSevenKeys, serves both as the list of
 * keys that must change a flag and as the list left out when the others are shown to change none.
 */
#include "console/window/key_map.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/key_flags.h"
#include "support/flag_snapshot.h"

namespace {

using support::ClearFlags;
using support::ReadFlags;

// Passes the bytes one per call and in order, so an E0h prefix arrives before the code it belongs
// to. A key with count 0 feeds nothing.
void Feed(const window::ScanBytes& bytes) {
  for (int i = 0; i < bytes.count; ++i) ApplyScanCode(bytes.bytes[i]);
}

// Both key blocks of the six movement keys, and Esc: the SDL key, the bytes
// the PC keyboard sends for it, and the flag they keep.
struct SevenKey {
  SDL_Scancode key;
  std::vector<uint8_t> make;
  Key flag;
};

// clang-format off
const SevenKey kSevenKeys[] = {
    {SDL_SCANCODE_ESCAPE, {0x01}, Key::Esc},
    {SDL_SCANCODE_UP, {0xE0, 0x48}, Key::Up},             {SDL_SCANCODE_KP_8, {0x48}, Key::Up},
    {SDL_SCANCODE_DOWN, {0xE0, 0x50}, Key::Down},         {SDL_SCANCODE_KP_2, {0x50}, Key::Down},
    {SDL_SCANCODE_PAGEUP, {0xE0, 0x49}, Key::PageUp},     {SDL_SCANCODE_KP_9, {0x49}, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, Key::PageDown}, {SDL_SCANCODE_KP_3, {0x51}, Key::PageDown},
    {SDL_SCANCODE_HOME, {0xE0, 0x47}, Key::Home},         {SDL_SCANCODE_KP_7, {0x47}, Key::Home},
    {SDL_SCANCODE_END, {0xE0, 0x4F}, Key::End},           {SDL_SCANCODE_KP_1, {0x4F}, Key::End},
};
// clang-format on

TEST(KeyMap, TheSevenKeysSendThePcCodesAndKeepTheirFlags) {
  for (const SevenKey& k : kSevenKeys) {
    const window::ScanBytes make = window::MakeBytes(k.key);
    ASSERT_EQ(std::vector<uint8_t>(make.bytes, make.bytes + make.count), k.make)
        << "scancode " << static_cast<int>(k.key);
    const window::ScanBytes brk = window::BreakBytes(k.key);
    // Must hold before the loop, which indexes the make bytes by the break's count. Up, for
    // example, makes E0 48 and breaks E0 C8; Esc makes 01 and breaks 81.
    ASSERT_EQ(brk.count, make.count);
    for (int i = 0; i < brk.count; ++i) {
      // The prefix stays E0h; the code gets bit 7.
      EXPECT_EQ(brk.bytes[i], i + 1 < brk.count ? make.bytes[i] : (make.bytes[i] | 0x80));
    }

    // Without this, a flag left set by an earlier key, as Esc's is, could pass for the work of
    // this press.
    ClearFlags();
    Feed(make);
    EXPECT_EQ(FlagOf(KeyFlags, k.flag), 1) << "scancode " << static_cast<int>(k.key);
    Feed(make);  // a repeat: still set
    EXPECT_EQ(FlagOf(KeyFlags, k.flag), 1);
    Feed(brk);
    // Esc latches; the movement keys clear on release.
    EXPECT_EQ(FlagOf(KeyFlags, k.flag), k.flag == Key::Esc ? 1 : 0) << "scancode " << static_cast<int>(k.key);
  }
}

// Nothing counts how many of the twins are down: the cursor block's Up is never released here, yet
// the keypad's release alone clears the flag.
TEST(KeyMap, TwinKeysShareOneFlagAndEitherReleaseClearsIt) {
  ClearFlags();
  Feed(window::MakeBytes(SDL_SCANCODE_UP));
  Feed(window::MakeBytes(SDL_SCANCODE_KP_8));
  Feed(window::BreakBytes(SDL_SCANCODE_KP_8));
  EXPECT_EQ(KeyFlags.Up, 0);
}

TEST(KeyMap, EveryOtherKeyLeavesEveryFlagAlone) {
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    const auto key = static_cast<SDL_Scancode>(code);
    bool seven = false;
    for (const SevenKey& k : kSevenKeys) seven = seven || k.key == key;
    if (seven) continue;
    // Flags are compared only after both press and release, so one start value is not enough. From
    // 0, a key that sets a flag and clears it again would go unnoticed; from 1, its release shows.
    // A key that latches a flag shows from 0.
    for (const uint8_t start : {uint8_t{0}, uint8_t{1}}) {
      std::memset(const_cast<KeyFlagSet*>(&KeyFlags), start, sizeof KeyFlags);
      const support::FlagSnapshot before = ReadFlags();
      Feed(window::MakeBytes(key));
      Feed(window::BreakBytes(key));
      EXPECT_EQ(ReadFlags(), before) << "scancode " << static_cast<int>(key);
    }
  }
}

TEST(KeyMap, OrdinaryKeysSendTheirSetOneCodes) {
  struct Case {
    SDL_Scancode key;
    std::vector<uint8_t> make;
  };
  // An empty list means the key sends no bytes at all.
  const Case cases[] = {
      {SDL_SCANCODE_A, {0x1E}},
      {SDL_SCANCODE_RETURN, {0x1C}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}},
      {SDL_SCANCODE_LSHIFT, {0x2A}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}},
      {SDL_SCANCODE_F12, {0x58}},
      {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {SDL_SCANCODE_AC_BACK, {}},
  };
  for (const Case& c : cases) {
    const window::ScanBytes make = window::MakeBytes(c.key);
    EXPECT_EQ(std::vector<uint8_t>(make.bytes, make.bytes + make.count), c.make)
        << "scancode " << static_cast<int>(c.key);
  }
  // Pause's make already holds its own release: 1D 45, then 9D C5, the same codes with bit 7 set.
  EXPECT_EQ(window::BreakBytes(SDL_SCANCODE_PAUSE).count, 0) << "Pause sends nothing on release";
}

}  // namespace
