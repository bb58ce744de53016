#include "tests/dos/screen_decoder.h"

#include "tests/dos/glyph_chart_layout.h"

namespace dos_e2e {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kMaxCellWidth = 16;
constexpr int kMaxCellHeight = 32;

uint32_t Rgb(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }

const uint8_t* PixelAt(const Image& image, int x, int y) { return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3]; }

}  // namespace

bool ScreenDecoder::Learn(const Image& chart, std::string* why) {
  if (chart.width % kCols != 0 || chart.height % kRows != 0 || chart.rgb.size() != static_cast<size_t>(chart.width) * chart.height * 3) {
    *why = "the picture is not 80x25 cells: " + std::to_string(chart.width) + "x" + std::to_string(chart.height);
    return false;
  }
  cell_width_ = chart.width / kCols;
  cell_height_ = chart.height / kRows;
  if (cell_width_ > kMaxCellWidth || cell_height_ > kMaxCellHeight) {
    *why = "cells too large";
    return false;
  }
  // The palette row: each colour's full block is one colour throughout.
  for (int c = 0; c < 16; ++c) {
    const int x0 = glyph_chart::PaletteCol(c) * cell_width_;
    const int y0 = glyph_chart::kPaletteRow * cell_height_;
    const uint32_t colour = Rgb(PixelAt(chart, x0, y0));
    for (int y = 0; y < cell_height_; ++y) {
      for (int x = 0; x < cell_width_; ++x) {
        if (Rgb(PixelAt(chart, x0 + x, y0 + y)) != colour) {
          *why = "colour " + std::to_string(c) + " is not a full block";
          return false;
        }
      }
    }
    for (int d = 0; d < c; ++d) {
      if (palette_[d] == colour) {
        *why = "colours " + std::to_string(d) + " and " + std::to_string(c) + " look alike";
        return false;
      }
    }
    palette_[c] = colour;
  }
  // The glyphs, light grey on black.
  const uint32_t ink = palette_[glyph_chart::kGlyphAttr & 0x0F];
  const uint32_t paper = palette_[glyph_chart::kGlyphAttr >> 4];
  lowest_char_.clear();
  for (int ch = 255; ch >= 0; --ch) {
    Mask mask{};
    const int x0 = glyph_chart::GlyphCol(ch) * cell_width_;
    const int y0 = glyph_chart::GlyphRow(ch) * cell_height_;
    for (int y = 0; y < cell_height_; ++y) {
      for (int x = 0; x < cell_width_; ++x) {
        const uint32_t colour = Rgb(PixelAt(chart, x0 + x, y0 + y));
        if (colour == ink) {
          mask[y] = static_cast<uint16_t>(mask[y] | 1u << x);
        } else if (colour != paper) {
          *why = "character " + std::to_string(ch) + " is not light grey on black";
          return false;
        }
      }
    }
    glyphs_[ch] = mask;
    lowest_char_[mask] = static_cast<uint8_t>(ch);
  }
  empty_ = Mask{};
  full_ = Mask{};
  for (int y = 0; y < cell_height_; ++y) full_[y] = static_cast<uint16_t>((1u << cell_width_) - 1);
  if (glyphs_[glyph_chart::kFullBlock] != full_ || glyphs_[' '] != empty_) {
    *why = "the blank and the full block are not where the chart puts them";
    return false;
  }
  return true;
}

uint16_t ScreenDecoder::CanonicalOf(const Mask& mask, int fg, int bg) const {
  // One colour throughout: a blank in that colour.
  if (mask == empty_ || fg == bg) return MakeCellOf(lowest_char_.at(empty_), bg, bg);
  if (mask == full_) return MakeCellOf(lowest_char_.at(empty_), fg, fg);
  Mask inverse{};
  for (int y = 0; y < cell_height_; ++y) inverse[y] = static_cast<uint16_t>(~mask[y] & full_[y]);
  const auto direct = lowest_char_.find(mask);
  const auto swapped = lowest_char_.find(inverse);
  if (direct == lowest_char_.end() && swapped == lowest_char_.end()) return kUnreadable;
  if (swapped == lowest_char_.end() || (direct != lowest_char_.end() && direct->second <= swapped->second)) {
    return MakeCellOf(direct->second, fg, bg);
  }
  return MakeCellOf(swapped->second, bg, fg);
}

uint16_t ScreenDecoder::MakeCellOf(uint8_t ch, int fg, int bg) {
  return static_cast<uint16_t>(ch | (bg << 4 | fg) << 8);
}

int ScreenDecoder::ColourIndex(const uint8_t* pixel) const {
  const uint32_t colour = Rgb(pixel);
  for (int c = 0; c < 16; ++c) {
    if (palette_[c] == colour) return c;
  }
  return -1;
}

vc::Screen ScreenDecoder::Decode(const Image& shot) const {
  vc::Screen cells{};
  if (shot.width != cell_width_ * kCols || shot.height != cell_height_ * kRows) {
    cells.fill(kUnreadable);
    return cells;
  }
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const int x0 = col * cell_width_;
      const int y0 = row * cell_height_;
      // The cell's first pixel is one colour; every pixel of another is ink
      // of the second colour.
      const int first = ColourIndex(PixelAt(shot, x0, y0));
      int second = -1;
      bool readable = first >= 0;
      Mask mask{};
      for (int y = 0; y < cell_height_ && readable; ++y) {
        for (int x = 0; x < cell_width_; ++x) {
          const int c = ColourIndex(PixelAt(shot, x0 + x, y0 + y));
          if (c == first) continue;
          if (c < 0 || (second >= 0 && c != second)) {
            readable = false;
            break;
          }
          second = c;
          mask[y] = static_cast<uint16_t>(mask[y] | 1u << x);
        }
      }
      uint16_t cell = kUnreadable;
      if (readable) cell = second < 0 ? CanonicalOf(empty_, first, first) : CanonicalOf(mask, second, first);
      cells[row * kCols + col] = cell;
    }
  }
  return cells;
}

uint16_t ScreenDecoder::Canonical(uint16_t cell) const {
  const uint8_t ch = static_cast<uint8_t>(cell);
  const uint8_t attr = static_cast<uint8_t>(cell >> 8);
  // Bit 7 of the attribute is blink: the background is one of the first
  // eight colours.
  return CanonicalOf(glyphs_[ch], attr & 0x0F, (attr >> 4) & 0x07);
}

vc::Screen ScreenDecoder::Canonical(const vc::Screen& screen) const {
  vc::Screen out{};
  for (size_t i = 0; i < screen.size(); ++i) out[i] = Canonical(screen[i]);
  return out;
}

Image RenderCells(const vc::Screen& cells, int cell_width, int cell_height,
                  const std::array<std::vector<uint16_t>, 256>& font, const std::array<uint32_t, 16>& palette) {
  Image image;
  image.width = cell_width * kCols;
  image.height = cell_height * kRows;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const uint16_t cell = cells[row * kCols + col];
      const uint8_t attr = static_cast<uint8_t>(cell >> 8);
      const std::vector<uint16_t>& glyph = font[static_cast<uint8_t>(cell)];
      for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
          const bool ink = y < static_cast<int>(glyph.size()) && (glyph[y] >> x & 1u) != 0;
          const uint32_t colour = palette[ink ? attr & 0x0F : (attr >> 4) & 0x07];
          uint8_t* p = &image.rgb[(static_cast<size_t>(row * cell_height + y) * image.width + col * cell_width + x) * 3];
          p[0] = static_cast<uint8_t>(colour >> 16);
          p[1] = static_cast<uint8_t>(colour >> 8);
          p[2] = static_cast<uint8_t>(colour);
        }
      }
    }
  }
  return image;
}

}  // namespace dos_e2e
