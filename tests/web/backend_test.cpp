// The page backend's side of the seam, compiled for the host: what the
// page's script feeds in (keys by their browser names, the pointer, the
// buttons, the page's size) reaches the key flags and the mouse queries as
// the PC's would, input out of range changes nothing, the count of button
// reads that a touch waits on counts the program's queries, and a pause
// lasts its time on the page's clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cell_store.h"
#include "console/key_flags.h"
#include "console/platform.h"
#include "document/line_table.h"

extern "C" {
char* WebKeyName();
int WebKeyNameBytes();
int WebKey(int down);
int WebResize(int width, int height);
int WebViewX();
int WebViewY();
void WebPointer(double x, double y);
void WebButton(int button, int down);
int WebLineCount();
const uint8_t* WebLine(int k);
uint32_t WebButtonReads(int button);
}

namespace {

// The page's clock as the tests set it: a sleep moves it to its deadline
// at once, and each present is noted with the moment it came.
double g_now_ms = 0;
std::vector<double> g_presents;

}  // namespace

extern "C" {
// The page's imports.
double host_now_ms() { return g_now_ms; }
void host_sleep_until(double deadline_ms) {
  if (deadline_ms > g_now_ms) g_now_ms = deadline_ms;
}
void host_wait_input() {}
void host_present(double) { g_presents.push_back(g_now_ms); }
void host_write_stdout(uint32_t) {}
void host_exit(uint32_t) { std::abort(); }
}

namespace {

uint8_t FlagValue(Key key) { return FlagOf(KeyFlags, key); }

// Feeds the key of that browser name as the page does: the name in the
// module's buffer, NUL-terminated, then the event. Returns web_key's answer.
int FeedKey(const char* code, bool down) {
  std::strncpy(WebKeyName(), code, static_cast<size_t>(WebKeyNameBytes()));
  return WebKey(down ? 1 : 0);
}

TEST(WebBackend, KeysByTheirBrowserNamesReachTheFlagsOnlyWhileTheKeyboardIsTaken) {
  KeyFlags = {};
  EXPECT_EQ(FeedKey("ArrowDown", true), 1) << "one of the seven, before the handler is installed";
  EXPECT_EQ(FlagValue(Key::Down), 0) << "before the handler is installed";

  InstallKeyboardHandler();
  struct Step {
    const char* what;
    const char* code;
    bool down;
    int ours;  // web_key's answer: one of the seven
    Key flag;
    uint8_t value;
  };
  const Step steps[] = {
      {"cursor-block Down pressed", "ArrowDown", true, 1, Key::Down, 1},
      {"keypad 2 released clears it too", "Numpad2", false, 1, Key::Down, 0},
      {"keypad 2 pressed", "Numpad2", true, 1, Key::Down, 1},
      {"its repeat", "Numpad2", true, 1, Key::Down, 1},
      {"released", "ArrowDown", false, 1, Key::Down, 0},
      {"PgUp pressed", "PageUp", true, 1, Key::PageUp, 1},
      {"keypad 9 released", "Numpad9", false, 1, Key::PageUp, 0},
      {"keypad 3 pressed", "Numpad3", true, 1, Key::PageDown, 1},
      {"PgDn released", "PageDown", false, 1, Key::PageDown, 0},
      {"keypad 7 pressed", "Numpad7", true, 1, Key::Home, 1},
      {"Home released", "Home", false, 1, Key::Home, 0},
      {"keypad 8 pressed", "Numpad8", true, 1, Key::Up, 1},
      {"Up released", "ArrowUp", false, 1, Key::Up, 0},
      {"keypad 1 pressed", "Numpad1", true, 1, Key::End, 1},
      {"a key beyond the seven", "ArrowLeft", false, 0, Key::End, 1},
      {"a name that only begins as one", "EndX", false, 0, Key::End, 1},
      {"the start of a name", "En", false, 0, Key::End, 1},
      {"keypad 5", "Numpad5", false, 0, Key::End, 1},
      {"no name", "", false, 0, Key::End, 1},
      {"End released", "End", false, 1, Key::End, 0},
      {"Esc pressed", "Escape", true, 1, Key::Esc, 1},
      {"Esc released stays set", "Escape", false, 1, Key::Esc, 1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(FeedKey(s.code, s.down), s.ours) << s.what;
    EXPECT_EQ(FlagValue(s.flag), s.value) << s.what;
  }
  // A name that fills the whole buffer without its NUL is none of the
  // seven, and no read goes beyond the buffer.
  std::memset(WebKeyName(), 'A', static_cast<size_t>(WebKeyNameBytes()));
  EXPECT_EQ(WebKey(1), 0);
  RemoveKeyboardHandler();
  EXPECT_EQ(FeedKey("ArrowUp", true), 1);
  EXPECT_EQ(FlagValue(Key::Up), 0) << "after the handler is removed";
}

TEST(WebBackend, ButtonReadsCountTheProgramsQueriesOfEachButton) {
  // A touch keeps its button down until the count moves: each count must
  // move with its own button's queries and no other's.
  const uint32_t left = WebButtonReads(0);
  const uint32_t right = WebButtonReads(2);
  WebButton(0, 1);
  EXPECT_EQ(WebButtonReads(0), left) << "a press is not a read";
  EXPECT_TRUE(MouseLeft());
  EXPECT_EQ(WebButtonReads(0), left + 1);
  EXPECT_EQ(WebButtonReads(2), right) << "the left query leaves the right count";
  MouseRight();
  MouseRight();
  EXPECT_EQ(WebButtonReads(2), right + 2);
  EXPECT_EQ(WebButtonReads(0), left + 1) << "the right queries leave the left count";
  MouseCol();
  MouseRow();
  EXPECT_EQ(WebButtonReads(0) + WebButtonReads(2), left + right + 3)
      << "the pointer's queries read no button";
  WebButton(0, 0);
}

TEST(WebBackend, ThePointerMapsThroughThePagesScaleToTheNearestCell) {
  MouseReset();
  EXPECT_EQ(MouseCol(), kMouseResetCol) << "before the first event";
  EXPECT_EQ(MouseRow(), kMouseResetRow);
  EXPECT_EQ(WebResize(1600, 1000), 2);
  EXPECT_EQ(WebViewX(), 80);
  EXPECT_EQ(WebViewY(), 100);
  struct Case {
    double x, y;
    int col, row;
  };
  const Case cases[] = {
      {80 + 20 * 18 + 1, 100 + 23 * 32 + 1, 20, 23},
      {80 + 17.9, 100, 0, 0},
      {10, 500, 0, 12},
      {1599, 999, 79, 24},
      {-1e9, 1e9, 0, 24},
      {__builtin_nan(""), 0, 0, 0},
  };
  for (const Case& c : cases) {
    WebPointer(c.x, c.y);
    EXPECT_EQ(MouseCol(), c.col) << c.x << "," << c.y;
    EXPECT_EQ(MouseRow(), c.row) << c.x << "," << c.y;
  }
  EXPECT_EQ(WebResize(2200, 1300), 3) << "a larger page, a larger scale";
  WebPointer(20 + 60 * 27 + 1, 50 + 5 * 48 + 1);
  EXPECT_EQ(MouseCol(), 60);
  EXPECT_EQ(MouseRow(), 5);
}

TEST(WebBackend, LeftAndRightButtonsOnlyTheMiddleChangesNothing) {
  struct Step {
    int button, down;
    bool left, right;
  };
  const Step steps[] = {{0, 1, true, false}, {2, 1, true, true},  {1, 1, true, true},
                        {1, 0, true, true},  {0, 0, false, true}, {2, 0, false, false}};
  for (const Step& s : steps) {
    WebButton(s.button, s.down);
    EXPECT_EQ(MouseLeft(), s.left) << "button " << s.button << (s.down ? " down" : " up");
    EXPECT_EQ(MouseRight(), s.right) << "button " << s.button << (s.down ? " down" : " up");
  }
}

TEST(WebBackend, APauseHoldsTheNextFrameBackForItsWholeTime) {
  // As after a heading's flash: the flashed screen goes out as the pause
  // begins, and the frame after it no sooner than the pause's time later,
  // however briefly the program ran meanwhile, and no later than one
  // refresh after that (the page's clock here moves only when told, so a
  // pause ten times too long or too short is seen at once).
  constexpr double kRefreshMs = 1000.0 / 70;
  const uint16_t pauses_ms[] = {300, 1, 65535};
  uint16_t cell = MakeCell('A', 0x1F);
  for (const uint16_t ms : pauses_ms) {
    g_now_ms = 5000.25;
    g_presents.clear();
    StoreCell(0, ++cell);  // the flash
    Pause(ms);
    ASSERT_EQ(g_presents.size(), 1u) << ms << " ms";
    EXPECT_EQ(g_presents[0], 5000.25) << "the flashed screen at once";
    EXPECT_GE(g_now_ms, 5000.25 + ms) << ms << " ms";
    EXPECT_LE(g_now_ms, 5000.25 + ms + 1) << ms << " ms";
    StoreCell(0, ++cell);  // the frame after it
    WaitRetrace();
    ASSERT_EQ(g_presents.size(), 2u) << ms << " ms";
    EXPECT_GE(g_presents[1], 5000.25 + ms) << ms << " ms";
    EXPECT_LE(g_presents[1], 5000.25 + ms + kRefreshMs) << ms << " ms";
  }
  // No pause at all: nothing presented, no time taken.
  g_presents.clear();
  const double before = g_now_ms;
  Pause(0);
  EXPECT_TRUE(g_presents.empty());
  EXPECT_EQ(g_now_ms, before);
}

TEST(WebBackend, TheLinesAreGivenByNumberOnlyWithinTheDocument) {
  uint8_t first[] = {3, 'a', 'b', 'c'};
  uint8_t empty[] = {0};
  LineTable[1] = first;
  LineTable[2] = empty;
  LineCount = 2;
  EXPECT_EQ(WebLineCount(), 2);
  struct Case {
    int k;
    const uint8_t* line;
  };
  const Case cases[] = {{1, first},
                        {2, empty},
                        {0, nullptr},
                        {3, nullptr},
                        {-1, nullptr},
                        {-32768, nullptr},
                        {kLineTableCapacity, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(WebLine(c.k), c.line) << "line " << c.k;
  LineCount = 0;
  EXPECT_EQ(WebLine(1), nullptr) << "no line before the issue is loaded";
  LineTable[1] = LineTable[2] = nullptr;
}

}  // namespace
