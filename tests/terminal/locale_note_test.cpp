// The note a locale that is not UTF-8 gets after the farewell: which
// setting is in force, when the name decides, and what the note shows of a
// value; and the facts as this process's environment gives them.
#include "console/terminal/locale_note.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

namespace {

std::string Note(const term::LocaleFacts& facts) {
  char out[160];
  const size_t n = term::LocaleNote(facts, out, sizeof out);
  return std::string(out, n);
}

TEST(LocaleNote, OnlyALocaleThatIsNotUtf8GetsANoteNamingTheSettingInForce) {
  const std::string long_value(60, 'x');
  const std::string long_note = "quillmor: LANG=" + std::string(40, 'x') +
                                "... is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n";
  const struct {
    const char* what;
    term::LocaleFacts facts;  // LC_ALL, LC_CTYPE, LANG, the character set set
    const char* note;         // empty: none
  } cases[] = {
      {"a UTF-8 locale", {nullptr, nullptr, "C.UTF-8", "UTF-8"}, ""},
      {"its character set in small letters", {nullptr, nullptr, "en_GB.utf8", "utf8"}, ""},
      {"the C locale",
       {nullptr, nullptr, "C", "ANSI_X3.4-1968"},
       "quillmor: LANG=C is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n"},
      {"nothing set",
       {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
       "quillmor: no locale is set (LANG); if the page looked wrong, try LANG=C.UTF-8\n"},
      {"LC_ALL before LANG",
       {"C", nullptr, "C.UTF-8", "ANSI_X3.4-1968"},
       "quillmor: LC_ALL=C is not UTF-8; if the page looked wrong, try LC_ALL=C.UTF-8\n"},
      {"LC_CTYPE before LANG",
       {nullptr, "POSIX", "en_US.UTF-8", "ANSI_X3.4-1968"},
       "quillmor: LC_CTYPE=POSIX is not UTF-8; if the page looked wrong, try LC_CTYPE=C.UTF-8\n"},
      {"an empty LC_ALL counts as not set",
       {"", nullptr, "C", "ANSI_X3.4-1968"},
       "quillmor: LANG=C is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n"},
      {"another character set",
       {nullptr, nullptr, "de_DE@euro", "ISO-8859-15"},
       "quillmor: LANG=de_DE@euro is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n"},
      // Not installed: the name says what the user means.
      {"a UTF-8 name not installed", {nullptr, nullptr, "de_DE.utf8", nullptr}, ""},
      {"with a modifier", {nullptr, nullptr, "sr_RS.UTF-8@latin", nullptr}, ""},
      {"a Latin-1 name not installed",
       {nullptr, nullptr, "de_DE.ISO-8859-1", nullptr},
       "quillmor: LANG=de_DE.ISO-8859-1 is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n"},
      {"a name without a character set",
       {nullptr, nullptr, "xx_YY", nullptr},
       "quillmor: LANG=xx_YY is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n"},
      // What reaches the terminal of a value is printable and short.
      {"control characters",
       {nullptr, nullptr, "\x1b[2J\x07", nullptr},
       "quillmor: LANG=?[2J? is not UTF-8; if the page looked wrong, try LANG=C.UTF-8\n"},
      {"a long value", {nullptr, nullptr, long_value.c_str(), nullptr}, long_note.c_str()},
  };
  for (const auto& c : cases) EXPECT_EQ(Note(c.facts), c.note) << c.what;
}

TEST(LocaleNote, ANoteLongerThanItsRoomIsCutAndEnded) {
  char out[12];
  const size_t n = term::LocaleNote({nullptr, nullptr, "C", "ANSI_X3.4-1968"}, out, sizeof out);
  EXPECT_EQ(n, sizeof out - 1);
  EXPECT_EQ(std::string(out), "quillmor: L");
  EXPECT_EQ(term::LocaleNote({nullptr, nullptr, "C", "ANSI_X3.4-1968"}, out, 0), 0u);
}

TEST(LocaleNote, TheFactsAreTheEnvironmentsAndLeaveTheProcessLocaleAlone) {
  const std::string before = setlocale(LC_CTYPE, nullptr);
  const struct {
    const char* lc_all;
    bool utf8;
  } cases[] = {{"C.UTF-8", true}, {"C", false}, {"POSIX", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(setenv("LC_ALL", c.lc_all, 1), 0);
    const term::LocaleFacts facts = term::ReadLocaleFacts();
    EXPECT_STREQ(facts.lc_all, c.lc_all);
    ASSERT_NE(facts.codeset, nullptr) << c.lc_all << " is always there";
    EXPECT_EQ(std::string(facts.codeset) == "UTF-8", c.utf8) << c.lc_all << ": " << facts.codeset;
    EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before) << c.lc_all;
  }
  // A locale that is not installed: no character set, the name decides.
  ASSERT_EQ(setenv("LC_ALL", "xx_YY.UTF-8", 1), 0);
  EXPECT_EQ(term::ReadLocaleFacts().codeset, nullptr);
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
  unsetenv("LC_ALL");
}

}  // namespace
