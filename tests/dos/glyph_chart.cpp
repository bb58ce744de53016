// GLYPHS.COM: a chart of the display's font and colours for the end-to-end
// tests, which learn from a screenshot of it how each character and each
// colour looks in the emulator.
//
// Layout (0-based cells, see glyph_chart_layout.h): every character 00h..FFh
// in light grey on black, 32 to a row with a blank column between them; then
// a full block (DBh) in each of the 16 foreground colours. The cursor is left
// below the chart, so the command prompt that follows does not cover it.
#include <stdint.h>

#include "console/cell_store.h"
#include "console/dos/bios.h"
#include "tests/dos/glyph_chart_layout.h"

asm(R"(
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    movw $0xB800, %ax
    movw %ax, %fs
    calll DrawGlyphs
    movw $0x4C00, %ax
    int $0x21
    .text
)");

extern "C" void DrawGlyphs() {
  bios::SetVideoMode(bios::kColourText80Mode);  // 80x25 colour, cleared
  for (int ch = 0; ch < 256; ++ch) {
    const int x = glyph_chart::GlyphCol(ch);
    const int y = glyph_chart::GlyphRow(ch);
    StoreCell(y * kScreenCols + x, MakeCell(static_cast<uint8_t>(ch), glyph_chart::kGlyphAttr));
  }
  for (int colour = 0; colour < 16; ++colour) {
    StoreCell(glyph_chart::kPaletteRow * kScreenCols + glyph_chart::PaletteCol(colour),
              MakeCell(glyph_chart::kFullBlock, static_cast<uint8_t>(colour)));
  }
  bios::SetCursorPosition(0, glyph_chart::kPromptRow);
}
