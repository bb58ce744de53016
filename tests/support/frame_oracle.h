// An independent picture of what a frame must show, for the viewer's tests:
// built from the document and the layout rules, not from the viewer's code.
#pragma once

#include <string>

#include "console/virtual/virtual_console.h"
#include "document/issue_text.h"

namespace oracle {

// Line k (1-based) of the document as bytes.
std::string Line(const IssueText& doc, int k);

// The frame for top line pos, without hover highlight and pointer cell.
vc::Screen Frame(const IssueText& doc, int pos);

// Recolours cell (x, y) of the screen.
void Recolour(vc::Screen& screen, int x, int y, uint8_t attr);

// The screen after Esc: the farewell on rows 1 and 2, blank in 07h.
vc::Screen Farewell();

// The indicator text a frame at pos shows for a document whose LastTop is
// last_top, and the 1-based column where it starts.
struct Indicator {
  std::string text;
  int col;
};
Indicator IndicatorFor(int pos, int last_top);

// A description of the first cell where two screens differ, with dumps.
std::string Diff(const vc::Screen& want, const vc::Screen& got);

// The frame at pos as a run shows it: the hover highlight of the contents
// entry under cell (hover_col, hover_row) on a body row, then the red cell
// at (ptr_col, ptr_row). Entry zones come from the contents lines 23 to 28
// themselves: from column 17 to the line's length without trailing blanks.
vc::Screen Expected(const IssueText& doc, int pos, int hover_col, int hover_row, int ptr_col, int ptr_row);

}  // namespace oracle
