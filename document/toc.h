// The table of contents: where each contents entry lies on the screen and
// which heading its chapter starts with.
#pragma once

#include <stdint.h>

struct TocEntry {
  uint16_t Line;     // the document line on which the entry is written
  uint16_t Target;   // the line of its chapter's heading
  uint8_t FirstCol;  // first cell column of the entry's hot zone
  uint8_t LastCol;   // last cell column of the hot zone, included
};

inline constexpr int kTocEntries = 6;

// Entries 1 to 6 are TocTable[0] to TocTable[5]. Each line of the contents
// is 16 blanks, the entry's number, ". " and the title; a body row shows
// character k of its line in column k, so the number is in column 17 and the
// zone ends at the line's length without trailing blanks.
inline constexpr TocEntry TocTable[kTocEntries] = {
    {23, 33, 17, 28}, {24, 49, 17, 28},  {25, 75, 17, 22},
    {26, 96, 17, 31}, {27, 155, 17, 40}, {28, 202, 17, 42},
};
