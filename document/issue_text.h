// The built-in issue text, in code page 437.
//
// The bytes come from document/issue.txt (UTF-8, one document line per file
// line), turned into code page 437 when the program is built.
#pragma once

#include <stdint.h>

// A document as constant data: line k (1-based) is the characters
// chars[line_start[k - 1]] up to chars[line_start[k]]; a line of length 0 is
// an empty line.
struct IssueText {
  const char* chars;
  const uint16_t* line_start;
  int16_t line_count;
};

// The issue built into the program.
extern const IssueText kBuiltInIssue;
