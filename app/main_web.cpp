// The web build's entry: what the page's script calls to run the program,
// and the contents entries' zones it offers as links.
#include "app/program.h"
#include "console/web/host.h"
#include "console/web/run.h"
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
