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

namespace {

// Entry `entry` of the contents, 0-based; none (all zero) beyond the table.
const TocEntry& TocAt(int entry) {
  static constexpr TocEntry kNone = {};
  return entry >= 0 && entry < kTocEntries ? TocTable[entry] : kNone;
}

}  // namespace

// The contents entries (0 to web_toc_count() - 1), so that the page can
// offer them as links that jump as a click does: the line each is written
// on, its chapter's heading line and its zone's first column.
// An entry beyond the table reads as 0 throughout.
QUILLMOR_EXPORT(web_toc_count) int WebTocCount() { return kTocEntries; }
QUILLMOR_EXPORT(web_toc_line) int WebTocLine(int entry) { return TocAt(entry).Line; }
QUILLMOR_EXPORT(web_toc_target) int WebTocTarget(int entry) { return TocAt(entry).Target; }
QUILLMOR_EXPORT(web_toc_first_col) int WebTocFirstCol(int entry) { return TocAt(entry).FirstCol; }

// The lines, read once the issue is loaded and before its lines
// are released at the end: the number of lines, and line k (1-based) as
// its length byte followed by its characters, or 0 for a k outside
// 1..LineCount.
QUILLMOR_EXPORT(web_line_count) int WebLineCount() { return LineCount; }
QUILLMOR_EXPORT(web_line) const uint8_t* WebLine(int k) {
  return k >= 1 && k <= LineCount ? LineTable[k] : nullptr;
}

// The largest top line the view takes, to which the page bounds the places
// it moves the view to.
QUILLMOR_EXPORT(web_last_top) int WebLastTop() { return LastTop(); }
