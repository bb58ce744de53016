// The web build's entry: what the page's script calls to run the program,
// and the lines and the contents entries' zones, of which the page
// makes its document of text.
#include "app/program.h"
#include "console/web/host.h"
#include "console/web/run.h"
#include "document/line_table.h"
#include "document/toc.h"

// Runs the program with storage_bytes of line storage (at most the built-in
// room). Called again to resume it after each blocking import.
QUILLMOR_EXPORT(web_main) void WebMain(uint32_t storage_bytes) {
  WebAttachStorage(storage_bytes);
  QuillmorMain();
}

// The contents entries' zones (TocEntry records), so that the page's text
// alternative can offer the entries as links that jump as a click does.
QUILLMOR_EXPORT(web_toc) const TocEntry* WebToc() { return TocTable; }
static_assert(sizeof(TocEntry) == 6, "the page reads an entry as Line, Target, FirstCol, LastCol in 6 bytes");

// The lines, read once the issue is loaded and before its lines
// are released at the end: the number of lines, and line k (1-based) as
// its length byte followed by its characters, or 0 for a k outside
// 1..LineCount.
QUILLMOR_EXPORT(web_line_count) int WebLineCount() { return LineCount; }
QUILLMOR_EXPORT(web_line) const uint8_t* WebLine(int k) {
  return k >= 1 && k <= LineCount ? LineTable[k] : nullptr;
}
