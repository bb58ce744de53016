/*
 * Composes the screens a test expects, cell by cell, from a document's lines and fixed layout
 * rules. Frame paints the body first and the bars and indicator over it; Expected starts from a
 * Frame and recolours cells on top. A cell sits at index y * 80 + x, with the character in the low
 * byte and the attribute in the high byte. Diff turns a mismatch between two such screens into
 * readable text.
 */
#include "support/frame_oracle.h"

#include <cmath>
#include <cstdio>

#include "support/screen_dump.h"

namespace oracle {
namespace {

// Frame copies exactly 80 characters from here without looking for the end, so the text must not
// get shorter than that.
constexpr const char* kHeader =
    " Quillmor issue #0000001 by Orrisbury-Tamwhistle. Text by Tovrane & Hemsoll.....";
constexpr const char* kFooter = " Version 1.0 Use keys or mouse to scroll around. Code: Morvick";

void Put(vc::Screen& s, int x, int y, uint8_t ch, uint8_t attr) {
  s[y * 80 + x] = static_cast<uint16_t>(ch | (attr << 8));
}

// Text is cut at the right edge instead of running on into the next row.
void PutText(vc::Screen& s, int x, int y, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && x + static_cast<int>(i) < 80; ++i) {
    Put(s, x + static_cast<int>(i), y, static_cast<uint8_t>(text[i]), attr);
  }
}

}  // namespace

std::string Line(const IssueText& doc, int k) {
  size_t start = 0;
  for (int j = 1; j < k; ++j) start += doc.line_length[j - 1];
  return std::string(doc.chars + start, doc.line_length[k - 1]);
}

// The rounded percentage picks the text: 1 of 8 is 12.5, which shows as "13% ". last_top must not
// be 0, as it divides.
Indicator IndicatorFor(int pos, int last_top) {
  const double product = static_cast<double>(pos) / last_top * 100.0;
  const long percent = std::lround(product);  // halves away from zero
  if (percent == 0) return {"The Beginnning", 66};
  if (percent == 100) return {"The End", 73};
  if (percent > 100) return {"Past The End", 68};
  return {std::to_string(percent) + "% ", 75};
}

vc::Screen Frame(const IssueText& doc, int pos) {
  vc::Screen s;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) Put(s, x, y, ' ', 0x1F);
  }
  // Row 1 shows line pos and row 23 line pos + 22; rows that fall outside the document stay blank.
  for (int y = 1; y <= 23; ++y) {
    const int k = pos + y - 1;
    if (k >= 1 && k <= doc.line_count) PutText(s, 1, y, Line(doc, k), 0x1F);
  }
  for (int x = 0; x < 80; ++x) {
    Put(s, x, 0, static_cast<uint8_t>(kHeader[x]), 0x70);
    Put(s, x, 24, ' ', 0x70);
  }
  PutText(s, 0, 24, kFooter, 0x70);
  // The indicator goes over the footer, so it comes after it. With 100 lines the last top is 88,
  // and pos 88 gives "The End". Its column counts from 1, hence the - 1.
  const Indicator ind = IndicatorFor(pos, doc.line_count - 12);
  PutText(s, ind.col - 1, 24, ind.text, 0x70);
  return s;
}

void Recolour(vc::Screen& screen, int x, int y, uint8_t attr) {
  screen[y * 80 + x] = static_cast<uint16_t>((screen[y * 80 + x] & 0xFF) | (attr << 8));
}

vc::Screen Farewell() {
  vc::Screen s;
  for (auto& cell : s) cell = 0x0720;
  PutText(s, 0, 0, "You lame LOOSER, get the hell back in, you are my slave!!!", 0x07);
  PutText(s, 0, 1, "                    -Quillmor.....", 0x07);
  return s;
}

std::string Diff(const vc::Screen& want, const vc::Screen& got) {
  for (int i = 0; i < 2000; ++i) {
    if (want[i] != got[i]) {
      char where[96];
      std::snprintf(where, sizeof where, "first difference at cell (%d, %d): want %04X, got %04X\n", i % 80,
                    i / 80, want[i], got[i]);
      return where + std::string("--- want\n") + support::Dump(want) + "--- got\n" + support::Dump(got);
    }
  }
  return "screens are equal";
}

vc::Screen Expected(const IssueText& doc, int pos, int hover_col, int hover_row, int ptr_col, int ptr_row) {
  vc::Screen s = Frame(doc, pos);
  if (hover_row >= 1 && hover_row <= 23) {
    const int line = pos + hover_row - 1;
    if (line >= 23 && line <= 28) {
      std::string text = Line(doc, line);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Body text starts at cell 1, so the trimmed length is also the column of the last
      // character. A line shorter than 17 gets no highlight.
      const int last = static_cast<int>(text.size());
      if (hover_col >= 17 && hover_col <= last) {
        for (int x = 17; x <= last; ++x) Recolour(s, x, hover_row, 0x3F);
      }
    }
  }
  // The pointer comes last so that its colour wins over the highlight; the character stays.
  Recolour(s, ptr_col, ptr_row, 0x4F);
  return s;
}

}  // namespace oracle
