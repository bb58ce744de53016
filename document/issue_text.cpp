#include "document/issue_text.h"

// kIssueLineCount, kIssueLineLength and kIssueChars, generated at build time.
#include "issue_text.inc"

const IssueText kBuiltInIssue = {kIssueChars, kIssueLineLength, kIssueLineCount};
