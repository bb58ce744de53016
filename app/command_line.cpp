#include "app/command_line.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kAbout[] =
    "Shows issue #0000001 of the text magazine Quillmor, which is built into\n"
    "the program, on an 80x25 colour text screen ";
constexpr char kKeys[] =
    ".\n"
    "\n"
    "Keys: Up, Down, PgUp and PgDn move the view while held; Home and End glide\n"
    "to the start and to the end; Esc ends the program.\n"
    "Mouse: a left click on a contents entry glides to its chapter; the left\n"
    "button on the top or bottom bar scrolls a line per refresh while held;\n"
    "the right button glides back to the contents.\n"
    "\n"
    "The manual: man quillmor (docs/quillmor.1 in the source).\n";

// Writes the parts to standard output and ends the process. A text lost to
// a full disk or a closed pipe is a failure, not a success.
[[noreturn]] void Answer(std::initializer_list<const char*> parts) {
  for (const char* part : parts) fputs(part, stdout);
  const bool written = fflush(stdout) == 0 && ferror(stdout) == 0;
  exit(written ? EXIT_SUCCESS : kExitWriteFailed);
}

}  // namespace

void HandleCommandLine(int argc, const char* const* argv, const ProgramInfo& program) {
  if (argc <= 1) return;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    Answer({"Usage: ", program.name, " [--help | --version]\n", kAbout, program.where, kKeys});
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) Answer({program.name, " ", QUILLMOR_VERSION, "\n"});
  // The argument itself is not echoed: it may hold control characters.
  fprintf(stderr, "usage: %s [--help | --version]\n", program.name);
  exit(kExitUsage);
}
