/*
 * Reads a screenshot back as cells and checks them against the frame it should show. FindGrid
 * takes the layout from pixel colours alone, and its Grid is then passed to Compare, possibly with
 * a later screenshot of the same window. Compare samples each cell once through LookAt, lets the
 * cells vote on the colour of each background class, and then judges each cell by those colours.
 * No palette is assumed, so a colour is wrong only when it disagrees with the rest of the picture.
 */
#include "emulator_screen.h"

#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/cell_store.h"

namespace emulator {
namespace {

constexpr int kBodyRows = kScreenRows - 2;
// Pixels left out at each edge of a cell, where a neighbour's glyph may
// reach with its anti-aliased edge.
constexpr int kInset = 1;

// Such a cell must show nothing but its background, which makes it the best witness for its
// class's colour.
bool IsBlankChar(uint8_t ch) { return ch == 0x20 || ch == 0x00 || ch == 0xFF; }

// The shades and blocks cover most of their cell or draw it as one tint, so
// their background cannot be told from the glyph.
bool FillsCell(uint8_t ch) { return (ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF); }

std::string Hex(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", rgb);
  return buf;
}

struct Look {
  bool uniform = true;
  uint32_t dominant = 0;  // the most common colour
};

// Counts the colours inside the inset, so an 8x16 cell gives 6x14 pixels. FindGrid accepts no cell
// under 4x6, which leaves at least 2x4 pixels to count. On a tie the colour met first stays
// dominant.
Look LookAt(const support::Image& shot, const Grid& g, int cx, int cy) {
  std::vector<std::pair<uint32_t, int>> counts;
  for (int y = g.top + cy * g.height + kInset; y < g.top + (cy + 1) * g.height - kInset; ++y) {
    for (int x = g.left + cx * g.width + kInset; x < g.left + (cx + 1) * g.width - kInset; ++x) {
      const uint32_t c = shot.At(x, y);
      bool found = false;
      for (auto& [colour, n] : counts) {
        if (colour == c) {
          ++n;
          found = true;
          break;
        }
      }
      if (!found) counts.emplace_back(c, 1);
    }
  }
  Look look;
  look.uniform = counts.size() == 1;
  int best = 0;
  for (const auto& [colour, n] : counts) {
    if (n > best) {
      best = n;
      look.dominant = colour;
    }
  }
  return look;
}

}  // namespace

std::optional<Grid> FindGrid(const support::Image& shot) {
  if (shot.width < kScreenCols || shot.height < kScreenRows) return std::nullopt;
  std::unordered_map<uint32_t, int> counts;
  uint32_t body = 0;
  int most = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int n = ++counts[shot.At(x, y)];
      if (n > most) {
        most = n;
        body = shot.At(x, y);
      }
    }
  }
  // Across the middle: from column 1 to column 80 of a body row.
  const int mid = shot.height / 2;
  int left = -1, right = -1;
  for (int x = 0; x < shot.width; ++x) {
    // Only the outermost body pixels count, so glyphs between them do no harm. With 8-pixel cells
    // behind 3 pixels of padding, left is 3 and right 642, and 640 / 80 gives 8.
    if (shot.At(x, mid) != body) continue;
    if (left < 0) left = x;
    right = x;
  }
  if (left < 0 || (right - left + 1) % kScreenCols != 0) return std::nullopt;
  Grid g;
  g.left = left;
  g.width = (right - left + 1) / kScreenCols;
  // Down column 1: rows 2 to 24 are the body, between the bars.
  const int x = left + g.width / 2;
  int first = -1, last = -1;
  for (int y = 0; y < shot.height; ++y) {
    if (shot.At(x, y) != body) continue;
    if (first < 0) first = y;
    last = y;
  }
  // Also refuses a column without any body pixel: both ends are then -1, the span is 1, and 1 is
  // no multiple of 23.
  if ((last - first + 1) % kBodyRows != 0) return std::nullopt;
  g.height = (last - first + 1) / kBodyRows;
  // The body starts one row below the top bar: with first at 21 and a height of 16, top is 5.
  g.top = first - g.height;
  // The width needs no such check against the picture, as right was found inside it.
  if (g.width < 4 || g.height < 6 || g.top < 0 || g.top + kScreenRows * g.height > shot.height)
    return std::nullopt;
  if (shot.At(x, g.top + g.height / 2) == body ||
      shot.At(x, g.top + (kScreenRows - 1) * g.height + g.height / 2) == body)
    return std::nullopt;
  return g;
}

std::string Compare(const support::Image& shot, const Grid& grid, const vc::Screen& want, int skip_x,
                    int skip_y) {
  // The window may have shrunk since the grid was found, and LookAt would then read beyond the
  // picture.
  if (grid.left + kScreenCols * grid.width > shot.width || grid.top + kScreenRows * grid.height > shot.height)
    return "the screenshot is smaller than the cells found earlier";
  std::vector<Look> looks(kCellCount);
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenCols; ++x) looks[y * kScreenCols + x] = LookAt(shot, grid, x, y);
  }
  const auto skipped = [&](int i) { return i % kScreenCols == skip_x && i / kScreenCols == skip_y; };
  // The top four bits of a cell are its background and the low byte its character: 0x1F41 is 0x41
  // on class 1.
  const auto cls = [&](int i) { return (want[i] >> 12) & 0x0F; };
  const auto ch = [&](int i) { return static_cast<uint8_t>(want[i]); };

  // Each class's colour: what most of its blank cells show, or where it
  // has none, most of its glyphs' backgrounds.
  std::map<int, std::map<uint32_t, int>> votes;
  for (int i = 0; i < kCellCount; ++i) {
    if (!skipped(i) && IsBlankChar(ch(i)) && looks[i].uniform) ++votes[cls(i)][looks[i].dominant];
  }
  for (int i = 0; i < kCellCount; ++i) {
    if (skipped(i) || IsBlankChar(ch(i)) || FillsCell(ch(i)) || votes.count(cls(i)) != 0) continue;
    // The fallback votes go under a key of their own, class 3 under 0x103, so that the count test
    // above still sees only votes from blanks and each glyph of the class gets its vote. Masking
    // with 0xFF below restores the class.
    ++votes[cls(i) | 0x100][looks[i].dominant];
  }
  std::map<int, uint32_t> colour_of;
  for (const auto& [key, colours] : votes) {
    int best = 0;
    for (const auto& [colour, n] : colours) {
      if (n > best) {
        best = n;
        colour_of[key & 0xFF] = colour;
      }
    }
  }
  for (auto a = colour_of.begin(); a != colour_of.end(); ++a) {
    for (auto b = std::next(a); b != colour_of.end(); ++b) {
      if (a->second == b->second) {
        return "backgrounds " + std::to_string(a->first) + " and " + std::to_string(b->first) +
               " both show as " + Hex(a->second);
      }
    }
  }

  for (int i = 0; i < kCellCount; ++i) {
    if (skipped(i)) continue;
    const Look& look = looks[i];
    // May find nothing, as when a class has only shades and blocks; their colour then goes
    // unchecked.
    const auto found = colour_of.find(cls(i));
    char where[96];
    std::snprintf(where, sizeof where, "cell (%d,%d), char %02X on background %d", i % kScreenCols,
                  i / kScreenCols, ch(i), cls(i));
    if (IsBlankChar(ch(i))) {
      if (!look.uniform) return std::string(where) + ": a blank holds ink";
      // A uniform blank has voted itself, so its class surely has a colour here.
      if (look.dominant != found->second) {
        return std::string(where) + ": shows " + Hex(look.dominant) + " where that background is " +
               Hex(found->second);
      }
      continue;
    }
    if (found != colour_of.end() && look.uniform && look.dominant == found->second)
      return std::string(where) + ": the glyph is missing";
    // The dominant colour stands for the background, which holds while a glyph's strokes cover
    // less of the cell than the background does.
    if (!FillsCell(ch(i)) && found != colour_of.end() && look.dominant != found->second) {
      return std::string(where) + ": a glyph on " + Hex(look.dominant) + " where that background is " +
             Hex(found->second);
    }
  }
  return {};
}

// When the file cannot be opened, no picture is left and the caller is not told.
void SavePpm(const support::Image& shot, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
  std::fwrite(shot.rgb.data(), 1, shot.rgb.size(), f);
  std::fclose(f);
}

}  // namespace emulator
