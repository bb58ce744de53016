/*
 * Learns a font and palette from a picture of the glyph chart and uses them to turn later pictures
 * into character cells. Learn measures the cell size, reads the palette row, then the glyphs in
 * those colours, and hands the result to matcher_. Decode relies on that matcher, so Learn has to
 * succeed first. RenderCells goes the other way, from cells to pixels, and shares no state with
 * the decoder.
 */
#include "tests/dos/screen_decoder.h"

#include "tests/dos/glyph_chart_layout.h"

namespace dos_e2e {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

}  // namespace

bool ScreenDecoder::Learn(const Image& chart, std::string* why) {
  // Forgets the earlier font first, so a failed Learn does not leave it in use.
  matcher_ = support::CellMatcher();
  // A 640x400 picture gives cells of 8x16; the picture holds three bytes a pixel.
  if (chart.width % kCols != 0 || chart.height % kRows != 0 ||
      chart.rgb.size() != static_cast<size_t>(chart.width) * chart.height * 3) {
    *why =
        "the picture is not 80x25 cells: " + std::to_string(chart.width) + "x" + std::to_string(chart.height);
    return false;
  }
  const int cell_width = chart.width / kCols;
  const int cell_height = chart.height / kRows;
  if (cell_width > support::kMaxCellWidth || cell_height > support::kMaxCellHeight) {
    *why = "cells too large";
    return false;
  }
  // The palette row: each colour's full block is one colour throughout.
  support::Palette palette{};
  for (int c = 0; c < 16; ++c) {
    const int x0 = glyph_chart::PaletteCol(c) * cell_width;
    const int y0 = glyph_chart::kPaletteRow * cell_height;
    const uint32_t colour = chart.At(x0, y0);
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < cell_width; ++x) {
        if (chart.At(x0 + x, y0 + y) != colour) {
          *why = "colour " + std::to_string(c) + " is not a full block";
          return false;
        }
      }
    }
    // Two equal colours could not be told apart when reading. A screen still all black stops here,
    // at colours 0 and 1.
    for (int d = 0; d < c; ++d) {
      if (palette[d] == colour) {
        *why = "colours " + std::to_string(d) + " and " + std::to_string(c) + " look alike";
        return false;
      }
    }
    palette[c] = colour;
  }
  // The glyphs, light grey on black.
  const uint32_t ink = palette[glyph_chart::kGlyphAttr & 0x0F];
  // Attribute 07h gives ink from palette entry 7 and paper from entry 0.
  const uint32_t paper = palette[glyph_chart::kGlyphAttr >> 4];
  support::Font font{};
  for (int ch = 0; ch < 256; ++ch) {
    const int x0 = glyph_chart::GlyphCol(ch) * cell_width;
    const int y0 = glyph_chart::GlyphRow(ch) * cell_height;
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < cell_width; ++x) {
        const uint32_t colour = chart.At(x0 + x, y0 + y);
        if (colour == ink) {
          // Bit 0 is the leftmost pixel: ink at x = 0 and x = 7 makes the row 0x81.
          font[ch][y] = static_cast<uint16_t>(font[ch][y] | 1u << x);
        } else if (colour != paper) {
          *why = "character " + std::to_string(ch) + " is not light grey on black";
          return false;
        }
      }
    }
  }
  // A cell 8 wide has full rows of 0xFF. Rows below the cell height stay zero here and in font, so
  // whole masks can be compared.
  support::GlyphMask full{};
  for (int y = 0; y < cell_height; ++y) full[y] = static_cast<uint16_t>((1u << cell_width) - 1);
  if (font[glyph_chart::kFullBlock] != full || font[' '] != support::GlyphMask{}) {
    *why = "the blank and the full block are not where the chart puts them";
    return false;
  }
  matcher_ = support::CellMatcher(cell_width, cell_height, font, palette);
  return true;
}

vc::Screen ScreenDecoder::Decode(const Image& shot) const {
  // The emulator's window is the screen, pixel for pixel.
  if (shot.width != cell_width() * kCols || shot.height != cell_height() * kRows) {
    vc::Screen cells;
    cells.fill(kUnreadable);
    return cells;
  }
  return matcher_.Read(shot, 0, 0, 1);
}

// Glyph rows use Learn's bit order, leftmost pixel in bit 0. Rows a glyph lacks are drawn as
// background.
Image RenderCells(const vc::Screen& cells, int cell_width, int cell_height,
                  const std::array<std::vector<uint16_t>, 256>& font,
                  const std::array<uint32_t, 16>& palette) {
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
          // Bit 7 of the attribute is dropped, so 9Fh draws colour 15 on colour 1, the same as
          // 1Fh.
          const uint32_t colour = palette[ink ? attr & 0x0F : (attr >> 4) & 0x07];
          image.Set(col * cell_width + x, row * cell_height + y, colour);
        }
      }
    }
  }
  return image;
}

}  // namespace dos_e2e
