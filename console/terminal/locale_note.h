// Whether the locale says the page may be shown wrong. The reader writes
// the page's characters in UTF-8 whatever the locale, and a terminal set up
// for another character set shows them as something else; the locale is
// the best guess of the terminal's, as a terminal cannot be asked. A UTF-8
// terminal (a tmux pane, say) shows the page right under any locale, so the
// reader leaves a note after its farewell rather than refusing to start.
#pragma once

#include <stddef.h>

namespace term {

// What the environment says of the locale: LC_ALL, LC_CTYPE and LANG (each
// null when not set), and the character set of the locale they name
// (nl_langinfo(CODESET) once that locale is set), null when it could not
// be set (a locale that is not installed).
struct LocaleFacts {
  const char* lc_all;
  const char* lc_ctype;
  const char* lang;
  const char* codeset;
};

// The note for a locale whose character set is not UTF-8, as one line with
// its line end: it names the setting in force (the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as the C library takes
// them; LANG when none is) and the UTF-8 value to try. Where the locale
// named could not be set, its name decides ("de_DE.utf8" is UTF-8). The
// value is shown in printable ASCII, cut short when long. Writes the note
// into out (cut to size - 1 bytes and ended by a NUL) and returns its
// length; 0, and nothing written, when the locale is UTF-8.
size_t LocaleNote(const LocaleFacts& facts, char* out, size_t size);

// The facts of this process's environment. The process's own locale is
// left as it was.
LocaleFacts ReadLocaleFacts();

// Writes this environment's note, if it has one, to fd.
void WriteLocaleNote(int fd);

}  // namespace term
