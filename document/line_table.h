// The document's lines in memory: the LineTable and LineCount.
//
// Each line is held in storage of its own as a length-counted text: the
// first byte is the length (0 to kMaxTextLength), the characters follow.
#pragma once

#include <stdint.h>

#include "console/text.h"
#include "document/issue_text.h"

// Room for the lines of the largest document the program can hold.
inline constexpr int kLineTableCapacity = 512;

extern uint8_t* LineTable[kLineTableCapacity + 1];  // entries 1..LineCount
extern int16_t LineCount;

// The document LoadIssue loads; null means the built-in issue. Set only by
// tests that hand the reader a document of their own.
extern const IssueText* IssueOverride;

// Copies the issue into the LineTable, obtaining storage for line 1 first and
// the last line last, and sets LineCount. Storage that cannot be obtained
// ends the program with error 203.
void LoadIssue();

// Gives back every line's storage, the last line first; nothing when
// LineCount is below 1.
void ReleaseLines();

// The text of line k, 1 <= k <= LineCount.
inline Text LineText(int16_t k) {
  const uint8_t* line = LineTable[k];
  return Text{reinterpret_cast<const char*>(line + 1), line[0]};
}

// The largest allowed top line, LineCount - 12.
inline int16_t LastTop() { return static_cast<int16_t>(LineCount - 12); }
