#include "support/cell_matcher.h"

namespace support {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kBackgrounds = 8;  // bit 7 of an attribute is blink

uint16_t CellOf(int ch, int fg, int bg) { return static_cast<uint16_t>(ch | (fg | bg << 4) << 8); }

}  // namespace

CellMatcher::CellMatcher(int cell_width, int cell_height, const Font& font, const Palette& palette)
    : cell_width_(cell_width), cell_height_(cell_height), font_(font), palette_(palette) {
  if (cell_width_ <= 0 || cell_width_ > kMaxCellWidth || cell_height_ <= 0 || cell_height_ > kMaxCellHeight) {
    cell_width_ = cell_height_ = 0;  // reads nothing
    return;
  }
  for (int y = 0; y < cell_height_; ++y) full_[y] = static_cast<uint16_t>((1u << cell_width_) - 1);
  for (GlyphMask& glyph : font_) {
    for (int y = 0; y < kMaxCellHeight; ++y) glyph[y] &= full_[y];
  }
  for (int ch = 255; ch >= 0; --ch) lowest_char_[font_[ch]] = static_cast<uint8_t>(ch);
}

uint16_t CellMatcher::CanonicalOf(const GlyphMask& ink_mask, int ink, int paper) const {
  // In one colour throughout, the look has no foreground pixels.
  const GlyphMask on = ink == paper ? GlyphMask{} : ink_mask;
  GlyphMask off{};
  for (int y = 0; y < cell_height_; ++y) off[y] = static_cast<uint16_t>(~on[y] & full_[y]);
  uint16_t best = kUnreadable;
  int best_key = 0;
  // The look as a glyph in fg on bg; lowest character, then lowest
  // attribute, wins.
  auto consider = [&](const GlyphMask& pattern, int fg, int bg) {
    if (pattern == GlyphMask{}) fg = 0;  // no pixel shows the foreground
    if (pattern == full_) bg = 0;        // no pixel shows the background
    if (bg >= kBackgrounds) return;
    const auto found = lowest_char_.find(pattern);
    if (found == lowest_char_.end()) return;
    const uint16_t cell = CellOf(found->second, fg, bg);
    const int key = found->second << 8 | cell >> 8;
    if (best == kUnreadable || key < best_key) {
      best = cell;
      best_key = key;
    }
  };
  consider(on, ink, paper);
  consider(off, paper, ink);
  return best;
}

int CellMatcher::ColourIndex(uint32_t rgb) const {
  for (int c = 0; c < 16; ++c) {
    if (palette_[c] == rgb) return c;
  }
  return -1;
}

vc::Screen CellMatcher::Read(const Image& shot, int left, int top, int scale) const {
  vc::Screen out;
  out.fill(kUnreadable);
  const long width = static_cast<long>(kCols) * cell_width_ * scale;
  const long height = static_cast<long>(kRows) * cell_height_ * scale;
  if (cell_width_ == 0 || scale < 1 || left < 0 || top < 0 || left + width > shot.width ||
      top + height > shot.height || shot.rgb.size() != static_cast<size_t>(shot.width) * shot.height * 3) {
    return out;
  }
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      // The cell's first pixel is one colour; every pixel of another is in
      // the second colour, under the mask.
      int first = -1;
      int second = -1;
      GlyphMask mask{};
      bool ok = true;
      for (int y = 0; y < cell_height_ && ok; ++y) {
        for (int x = 0; x < cell_width_ && ok; ++x) {
          const int sx = left + (col * cell_width_ + x) * scale;
          const int sy = top + (row * cell_height_ + y) * scale;
          const uint32_t rgb = shot.At(sx, sy);
          // A pixel of the screen is a whole scale x scale block.
          for (int dy = 0; dy < scale && ok; ++dy) {
            for (int dx = 0; dx < scale && ok; ++dx) ok = shot.At(sx + dx, sy + dy) == rgb;
          }
          const int c = ColourIndex(rgb);
          if (first < 0) first = c;
          if (c < 0 || !ok) {
            ok = false;
          } else if (c != first) {
            if (second >= 0 && c != second) ok = false;  // a third colour
            second = c;
            mask[y] = static_cast<uint16_t>(mask[y] | 1u << x);
          }
        }
      }
      if (ok) out[row * kCols + col] = CanonicalOf(mask, second < 0 ? first : second, first);
    }
  }
  return out;
}

uint16_t CellMatcher::Canonical(uint16_t cell) const {
  if (cell_width_ == 0) return kUnreadable;
  const int attr = cell >> 8;
  return CanonicalOf(font_[cell & 0xFF], attr & 0x0F, (attr >> 4) % kBackgrounds);
}

vc::Screen CellMatcher::Canonical(const vc::Screen& screen) const {
  vc::Screen out;
  for (size_t i = 0; i < screen.size(); ++i) out[i] = Canonical(screen[i]);
  return out;
}

}  // namespace support
