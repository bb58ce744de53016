/*
 * Unpacks an issue's run of characters into one length-prefixed block per line, in two passes: the
 * first obtains every block, the second fills them, both sized by the same capped lengths.
 */
#include "document/line_table.h"

#include "console/fatal_error.h"
#include "console/platform/storage.h"

// Entry 0 stays unused, so line k sits at index k.
uint8_t* LineTable[kLineTableCapacity + 1];
int16_t LineCount;
const IssueText* IssueOverride;

namespace {

uint16_t SourceLength(const IssueText& source, int k) {
  const uint16_t length = source.line_length[k - 1];
  return length > kMaxTextLength ? kMaxTextLength : length;
}

}  // namespace

void LoadIssue() {
  const IssueText& source = IssueOverride != nullptr ? *IssueOverride : kBuiltInIssue;
  const int count = source.line_count > kLineTableCapacity ? kLineTableCapacity : source.line_count;
  for (int k = 1; k <= count; ++k) {
    // One byte more for the length: a 5-character line takes 6 bytes, an empty one 1.
    void* block = AllocateStorage(static_cast<uint16_t>(SourceLength(source, k) + 1));
    if (block == nullptr) FatalError(kErrorOutOfMemory);
    LineTable[k] = static_cast<uint8_t*>(block);
  }
  LineCount = static_cast<int16_t>(count);
  const char* from = source.chars;
  for (int k = 1; k <= count; ++k) {
    const uint16_t length = SourceLength(source, k);
    uint8_t* line = LineTable[k];
    line[0] = static_cast<uint8_t>(length);
    for (uint16_t i = 0; i < length; ++i) line[1 + i] = static_cast<uint8_t>(from[i]);
    from += source.line_length[k - 1];  // past the whole line, also a line cut short
  }
}

// Leaves LineCount and the entries as they were, so call it once per LoadIssue.
void ReleaseLines() {
  if (LineCount < 1) return;
  for (int k = LineCount; k >= 1; --k) ReleaseStorage(LineTable[k]);
}
