#include "document/issue_text.h"

// kIssueLineCount, kIssueLineStart and kIssueChars, generated at build time.
#include "issue_text.inc"

const IssueText kBuiltInIssue = {kIssueChars, kIssueLineStart, kIssueLineCount};
