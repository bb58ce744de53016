// The built-in issue text, in code page 437.
//
// The bytes come from document/issue.txt (UTF-8, one document line per file
// line), turned into code page 437 when the program is built.
#pragma once

#include <stdint.h>

// A document as constant data: the characters of its lines one after the
// other, and the length of each, line k (1-based) being line_length[k - 1]
// characters long; a line of length 0 is an empty line. (Lengths rather
// than where each line starts: small numbers, which pack far better in the
// web page's download.)
struct IssueText {
  const char* chars;
  const uint16_t* line_length;
  int16_t line_count;
};

// The issue built into the program.
extern const IssueText kBuiltInIssue;
