// The scan-code rules that keep the seven key flags.
#include "console/key_flags.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/flag_snapshot.h"

namespace {

using Flags = support::FlagSnapshot;

// Plays scan codes through ApplyScanCode and compares the seven flags they leave behind. The flags
// are shared state that outlives a call, so they are cleared before each sequence and read after
// it. The first test runs a table of sequences; the second plays the codes of each kKeyTable entry
// and also looks at the live KeyFlags, which still hold what the last sequence left.
Flags Feed(const std::vector<uint8_t>& codes) {
  support::ClearFlags();
  for (uint8_t code : codes) ApplyScanCode(code);
  return support::ReadFlags();
}

TEST(KeyFlags, ScanCodeSequences) {
  const struct {
    const char* name;
    std::vector<uint8_t> codes;
    // Esc's flag comes first, then those of codes 0x48 and 0x50, as the cases that set only these
    // show.
    Flags want;
  } cases[] = {
      {"each make code sets its flag", {0x48, 0x50, 0x49, 0x51, 0x47, 0x4F}, {0, 1, 1, 1, 1, 1, 1}},
      {"each break code clears its flag",
       {0x48, 0x50, 0x49, 0x51, 0x47, 0x4F, 0xC8, 0xD0, 0xC9, 0xD1, 0xC7, 0xCF},
       {0, 0, 0, 0, 0, 0, 0}},
      {"Esc latches: its break code does not clear it", {0x01, 0x81}, {1, 0, 0, 0, 0, 0, 0}},
      {"repeated make codes keep a held key set", {0x48, 0x48, 0x48}, {0, 1, 0, 0, 0, 0, 0}},
      {"the cursor block's E0h prefix is ignored", {0xE0, 0x48, 0xE0, 0x50}, {0, 1, 1, 0, 0, 0, 0}},
      {"keypad 8 and cursor Up share one flag: either break clears it",
       {0x48, 0xE0, 0x48, 0xE0, 0xC8},
       {0, 0, 0, 0, 0, 0, 0}},
      {"fake shifts around cursor keys change nothing",
       {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xAA},
       {0, 1, 0, 0, 0, 0, 0}},
      {"other keys, locks, Pause and status bytes change nothing",
       {0x1E, 0x9E, 0x1C, 0x39, 0x3B, 0x1D, 0x38, 0x45, 0xC5, 0xE1, 0x1D,
        0x45, 0xE1, 0x9D, 0xC5, 0xFA, 0xFE, 0x00, 0xFF, 0x53, 0x52},
       {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Feed(c.codes), c.want) << c.name;
}

// Each key's make code as the PC keyboard sends it, written out here
// rather than taken from the key table under test: the table and the
// handler must both agree with the keyboard, and each code sets its own
// key's flag and only that one.
TEST(KeyFlags, EachKeysCodeSetsItsFlagAndOnlyEscLatches) {
  const struct {
    Key key;
    uint8_t make_code;
    const char* name;
  } keys[] = {
      {Key::Esc, 0x01, "Esc"},     {Key::Up, 0x48, "Up"},         {Key::Down, 0x50, "Down"},
      {Key::PageUp, 0x49, "PgUp"}, {Key::PageDown, 0x51, "PgDn"}, {Key::Home, 0x47, "Home"},
      {Key::End, 0x4F, "End"},
  };
  static_assert(sizeof keys / sizeof keys[0] == kKeyCount, "every key of the table, once");
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(MakeCode(k.key), k.make_code) << "the key table's make code";
    const Flags set = Feed({k.make_code});
    EXPECT_EQ(FlagOf(KeyFlags, k.key), 1);
    int flags_set = 0;
    for (const auto& other : keys) flags_set += FlagOf(KeyFlags, other.key);
    EXPECT_EQ(flags_set, 1);
    const Flags after_break = Feed({k.make_code, static_cast<uint8_t>(k.make_code | 0x80)});
    EXPECT_EQ(after_break == set, k.key == Key::Esc) << "only Esc latches";
  }
}

}  // namespace
