// The presenter against a model terminal: whatever sequence of screens it
// is given, the terminal ends up showing exactly the cells, with no bytes
// for what is already shown.
#include "console/terminal/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "support/runs.h"
#include "vt_screen.h"

namespace {

using vc::Key;

// A presenter with its terminal: each Show presents the cells and feeds
// the bytes to the model.
struct Pipeline {
  term::Presenter presenter;
  std::unique_ptr<term::ByteBuffer> out = std::make_unique<term::ByteBuffer>();
  vt::Screen terminal;

  // The terminal as the backend sets it up: auto-wrap off, and its size
  // told to the presenter (0 when the terminal does not say). default_fill:
  // the terminal fills the rows a scroll brings in with its default
  // background rather than the current one.
  // erase_default: the terminal erases in its default colours (GNU screen
  // as it comes), and the presenter is told so.
  explicit Pipeline(int cols = 80, int rows = 25, bool size_known = true, bool direct = false,
                    bool default_fill = false, bool erase_default = false)
      : terminal(cols, rows) {
    terminal.FillScrolledRowsWithDefault(default_fill);
    terminal.EraseInDefault(erase_default);
    terminal.Feed("\x1b[?7l");
    if (size_known) presenter.SetTerminalSize(cols, rows);
    presenter.SetDirectColour(direct);
    presenter.SetErasesInColour(!erase_default);
  }

  // True when every cell beyond 80x25 is a blank in the default colours.
  bool OutsideBlank() const {
    for (int y = 0; y < rows(); ++y) {
      for (int x = 0; x < cols(); ++x) {
        if (x < 80 && y < 25) continue;
        const vt::Cell& c = terminal.At(x, y);
        if (c.ch != 0x20 || c.bg != vt::kDefault) return false;
      }
    }
    return true;
  }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  int cols_ = 80;
  int rows_ = 25;

  std::string Show(const vc::Screen& cells) {
    out->Clear();
    presenter.Present(cells.data(), *out);
    const std::string bytes(out->view());
    terminal.Feed(bytes);
    return bytes;
  }
};

// Every screen a run showed, frames and pause shots in time order.
std::vector<vc::Screen> ScreensOf(const vc::RunResult& r) {
  std::vector<std::pair<uint64_t, vc::Screen>> timed;
  for (const auto& f : r.frames) timed.emplace_back(f.at_us, f.cells);
  for (const auto& p : r.pauses) timed.emplace_back(p.at_us, p.cells);
  std::stable_sort(timed.begin(), timed.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<vc::Screen> out;
  for (auto& t : timed) out.push_back(t.second);
  out.push_back(r.final_screen);
  return out;
}

struct Scenario {
  const char* name;
  vc::Script script;
};

std::vector<Scenario> Scenarios() {
  const double t = runs::kTickMs;
  std::vector<Scenario> s;
  s.push_back(
      {"end_then_home", vc::Script().At(200).Tap(Key::End).At(1000).Tap(Key::Home).At(2000).Tap(Key::Esc)});
  s.push_back({"held_down_then_up", vc::Script()
                                        .At(200)
                                        .KeyDown(Key::Down)
                                        .At(200 + 60 * t)
                                        .KeyUp(Key::Down)
                                        .At(1500)
                                        .KeyDown(Key::Up)
                                        .At(1500 + 30 * t)
                                        .KeyUp(Key::Up)
                                        .At(3000)
                                        .Tap(Key::Esc)});
  s.push_back({"paging", vc::Script()
                             .At(200)
                             .KeyDown(Key::PageDown)
                             .At(200 + 40 * t)
                             .KeyUp(Key::PageDown)
                             .At(1000)
                             .KeyDown(Key::PageUp)
                             .At(1000 + 20 * t)
                             .KeyUp(Key::PageUp)
                             .At(2000)
                             .Tap(Key::Esc)});
  s.push_back({"pointer_and_chapter_click", vc::Script()
                                                .At(200)
                                                .PointerTo(20, 23)
                                                .At(300)
                                                .PointerTo(21, 23)
                                                .At(400)
                                                .Click(20, 23)
                                                .At(2000)
                                                .PointerTo(79, 24)
                                                .At(2100)
                                                .PointerTo(0, 0)
                                                .At(2200)
                                                .RightDown()
                                                .At(2300)
                                                .RightUp()
                                                .At(3000)
                                                .PointerTo(17, 2)
                                                .At(3100)
                                                .Click(17, 7)
                                                .At(5000)
                                                .Tap(Key::Esc)});
  s.push_back({"bar_clicks", vc::Script()
                                 .At(200)
                                 .PointerTo(5, 24)
                                 .LeftDown()
                                 .At(200 + 30 * t)
                                 .LeftUp()
                                 .At(1000)
                                 .PointerTo(5, 0)
                                 .LeftDown()
                                 .At(1000 + 10 * t)
                                 .LeftUp()
                                 .At(2000)
                                 .Tap(Key::Esc)});
  return s;
}

TEST(Presenter, EveryScreenOfARunIsShownExactly) {
  // On a terminal of exactly 80x25, on a larger one (whose rest stays blank
  // in its own colours) and on one that does not give its size.
  // The last three erase in their default colours.
  const struct {
    int cols, rows;
    bool known;
    bool direct;
    bool erase_default = false;
  } terminals[] = {{80, 25, true, false},       {100, 30, true, false},       {80, 25, false, false},
                   {120, 25, true, false},      {80, 40, true, false},        {80, 25, true, true},
                   {80, 25, true, false, true}, {100, 30, true, false, true}, {80, 25, false, false, true}};
  // Each also as a terminal that fills the rows a scroll brings in with its
  // default background.
  for (const Scenario& scenario : Scenarios()) {
    const vc::RunResult r = vc::Run(scenario.script);
    runs::ExpectCleanEnd(r);
    const std::vector<vc::Screen> screens = ScreensOf(r);
    for (const auto& t : terminals) {
      for (bool default_fill : {false, true}) {
        SCOPED_TRACE(std::string(scenario.name) + " on " + std::to_string(t.cols) + "x" +
                     std::to_string(t.rows) + (t.known ? "" : " (size not known)") +
                     (t.direct ? " in 24-bit colour" : "") +
                     (t.erase_default ? " erasing in the default colours" : "") +
                     (default_fill ? ", scrolls filling in the default background" : ""));
        Pipeline p(t.cols, t.rows, t.known, t.direct, default_fill, t.erase_default);
        p.cols_ = t.cols;
        p.rows_ = t.rows;
        for (size_t i = 0; i < screens.size(); ++i) {
          p.Show(screens[i]);
          ASSERT_EQ(p.terminal.DiffFrom(screens[i]), "") << "screen " << i;
          ASSERT_TRUE(p.terminal.errors().empty()) << p.terminal.errors().front();
          ASSERT_EQ(p.terminal.sync_depth(), 0);
          ASSERT_TRUE(p.OutsideBlank()) << "screen " << i;
        }
      }
    }
  }
}

TEST(Presenter, ScreensInAnyOrderAreShownExactly) {
  // Jumps between unrelated frames: scroll detection must never leave a
  // wrong row behind whatever the two screens have in common.
  std::vector<vc::Screen> pool;
  for (const Scenario& scenario : Scenarios()) {
    const auto screens = ScreensOf(vc::Run(scenario.script));
    pool.insert(pool.end(), screens.begin(), screens.end());
  }
  for (int kind = 0; kind < 3; ++kind) {
    const bool default_fill = kind == 1;
    const bool erase_default = kind == 2;
    SCOPED_TRACE(erase_default  ? "erasing in the default colours"
                 : default_fill ? "scrolls filling in the default background"
                                : "scrolls filling in the current one");
    std::mt19937 rng(4);
    Pipeline p(80, 25, true, false, default_fill, erase_default);
    for (int i = 0; i < 600; ++i) {
      const vc::Screen& next = pool[rng() % pool.size()];
      p.Show(next);
      ASSERT_EQ(p.terminal.DiffFrom(next), "") << "step " << i;
    }
    EXPECT_TRUE(p.terminal.errors().empty());
  }
}

TEST(Presenter, NothingIsSentForAnUnchangedScreen) {
  const vc::RunResult r = vc::Run(vc::Script().At(200).Tap(Key::Esc));
  Pipeline p;
  EXPECT_FALSE(p.Show(r.frames.front().cells).empty());
  EXPECT_EQ(p.Show(r.frames.front().cells), "");
}

TEST(Presenter, LineAndGlideStepsMoveTheBodyWithAScrollRegion) {
  const vc::RunResult r =
      vc::Run(vc::Script().At(200).Tap(Key::Down).At(400).Tap(Key::Up).At(600).Tap(Key::Esc));
  ASSERT_EQ(runs::Cat({{1, 1, 2, 1}}), vc::Positions(r));
  // The End glide's steps of five lines scroll too.
  const vc::RunResult glide = vc::Run(vc::Script().At(200).Tap(Key::End).At(2000).Tap(Key::Esc));
  for (bool default_fill : {false, true}) {
    SCOPED_TRACE(default_fill ? "scrolls filling in the default background"
                              : "scrolls filling in the current one");
    Pipeline p(80, 25, true, false, default_fill);
    p.Show(r.frames[0].cells);
    p.Show(r.frames[1].cells);
    const std::string down = p.Show(r.frames[2].cells);
    EXPECT_NE(down.find("\x1b[2;24r\x1b[S\x1b[r"), std::string::npos) << down;
    const std::string up = p.Show(r.frames[3].cells);
    EXPECT_NE(up.find("\x1b[2;24r\x1b[T\x1b[r"), std::string::npos) << up;
    EXPECT_EQ(p.terminal.DiffFrom(r.frames[3].cells), "");

    Pipeline q(80, 25, true, false, default_fill);
    q.Show(glide.frames[0].cells);
    q.Show(glide.frames[1].cells);
    const std::string step = q.Show(glide.frames[2].cells);
    EXPECT_NE(step.find("\x1b[2;24r\x1b[5S\x1b[r"), std::string::npos) << step;
    EXPECT_EQ(q.terminal.DiffFrom(glide.frames[2].cells), "");
  }
}

TEST(Presenter, AfterInvalidateTheTerminalIsClearedAndRepainted) {
  const vc::RunResult r = vc::Run(vc::Script().At(200).Tap(Key::Esc));
  Pipeline p;
  p.Show(r.frames.front().cells);
  p.presenter.Invalidate();
  vt::Screen fresh;  // a terminal that shows something else entirely
  fresh.Feed("\x1b[?7l\x1b[41mgarbage everywhere\x1b[10;70Hand here");
  p.terminal = fresh;
  p.Show(r.frames.front().cells);
  EXPECT_EQ(p.terminal.DiffFrom(r.frames.front().cells), "");
}

TEST(Presenter, AllAttributesAndCharactersComeOutRight) {
  // Every attribute byte on a visible character, and every character byte
  // in one attribute: colours through the ANSI mapping (bright ones
  // without bold, which the model rejects) and characters through the
  // code page table.
  vc::Screen by_attr{};
  vc::Screen by_char{};
  for (int i = 0; i < 2000; ++i) {
    by_attr[i] = static_cast<uint16_t>('#' | ((i % 256) << 8));
    by_char[i] = static_cast<uint16_t>((i % 256) | (0x1F << 8));
  }
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "24-bit colour" : "ANSI colours");
    Pipeline p(80, 25, true, direct);
    const std::string bytes = p.Show(by_attr);
    EXPECT_EQ(p.terminal.DiffFrom(by_attr), "");
    EXPECT_EQ(bytes.find("38;2;") != std::string::npos, direct);
    p.Show(by_char);
    EXPECT_EQ(p.terminal.DiffFrom(by_char), "");
    EXPECT_TRUE(p.terminal.errors().empty()) << p.terminal.errors().front();
  }
}

TEST(Presenter, TheDearestScreensGoOutWholeInTheirBrackets) {
  // Every cell a shade in the opposite colours of its neighbours, white on
  // light grey and light grey on white, so that each takes a 24-bit pen for
  // both colours and a three-byte character: more than 64 KiB. Then every
  // second cell swapped, so each changed cell also takes a cursor move.
  constexpr uint16_t kWhiteOnGrey = 0x7F00 | 0xB0;
  constexpr uint16_t kGreyOnWhite = 0xF700 | 0xB0;
  vc::Screen checker{};
  for (int i = 0; i < 2000; ++i) checker[i] = (i + i / 80) % 2 == 0 ? kWhiteOnGrey : kGreyOnWhite;
  vc::Screen every_second = checker;
  for (int i = 0; i < 2000; i += 2)
    every_second[i] = every_second[i] == kWhiteOnGrey ? kGreyOnWhite : kWhiteOnGrey;
  Pipeline p(80, 25, true, true);
  size_t first_size = 0;
  for (const vc::Screen* screen : {&checker, &every_second}) {
    const std::string bytes = p.Show(*screen);
    if (first_size == 0) first_size = bytes.size();
    EXPECT_FALSE(p.out->overflowed());
    EXPECT_LE(bytes.size(), term::kWorstPresentBytes);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 8), "\x1b[?2026h");
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l") << "the update's closing bracket";
    EXPECT_EQ(p.terminal.DiffFrom(*screen), "");
  }
  EXPECT_GT(first_size, 64u * 1024) << "no longer a screen beyond the old room";
}

TEST(Presenter, LastCellOfTheScreenIsWrittenWithoutScrolling) {
  vc::Screen blank{};
  blank.fill(0x1F20);
  vc::Screen corner = blank;
  corner[1999] = static_cast<uint16_t>('X' | (0x4F << 8));
  corner[79] = static_cast<uint16_t>('Y' | (0x4F << 8));
  Pipeline p;
  p.Show(blank);
  p.Show(corner);
  EXPECT_EQ(p.terminal.DiffFrom(corner), "");
  EXPECT_TRUE(p.terminal.errors().empty());
}

}  // namespace
