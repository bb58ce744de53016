#include "app/command_line.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

// How much of a wrong argument is shown back: enough to recognise it,
// never a screenful.
constexpr size_t kShownArgumentBytes = 60;

constexpr char kAbout[] =
    "Shows issue #0000001 of the text magazine Quillmor, which is built into\n"
    "the program, on an 80x25 colour text screen ";
constexpr char kKeys[] =
    ".\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Keys: Up, Down, PgUp and PgDn move the view while held; Home and End glide\n"
    "to the start and to the end; Esc ends the program.\n"
    "Mouse: a left click on a contents entry glides to its chapter; the left\n"
    "button on the top or bottom bar scrolls a line per refresh while held;\n"
    "the right button glides back to the contents.\n"
    "\n"
    "The manual: man quillmor (docs/quillmor.1 in the source).\n";

enum class Option { kNone, kHelp, kVersion };

struct Spelling {
  const char* text;
  Option option;
};

constexpr Spelling kSpellings[] = {
    {"-h", Option::kHelp},
    {"--help", Option::kHelp},
    {"-V", Option::kVersion},
    {"--version", Option::kVersion},
};

Option OptionOf(const char* arg) {
  for (const Spelling& s : kSpellings) {
    if (strcmp(arg, s.text) == 0) return s.option;
  }
  return Option::kNone;
}

// Writes an argument as it can be shown on a terminal: printable ASCII as
// it is, every other byte (controls that would move the cursor or change
// the terminal's state among them) as \xHH, and no more than
// kShownArgumentBytes of it.
void PutShown(const char* arg) {
  const size_t length = strlen(arg);
  for (size_t i = 0; i < length && i < kShownArgumentBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(arg[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      fputc(c, stderr);
    } else {
      fprintf(stderr, "\\x%02x", c);
    }
  }
  if (length > kShownArgumentBytes) fputs("...", stderr);
}

// Writes the parts to standard output and ends the process. A text lost to
// a full disk or a closed pipe is a failure, not a success, and says so.
[[noreturn]] void Answer(const char* name, std::initializer_list<const char*> parts) {
  for (const char* part : parts) fputs(part, stdout);
  if (fflush(stdout) == 0 && ferror(stdout) == 0) exit(EXIT_SUCCESS);
  const int error = errno;
  fprintf(stderr, "%s: cannot write to standard output: %s\n", name,
          error != 0 ? strerror(error) : "write error");
  exit(kExitWriteFailed);
}

// Names what is wrong with the argument and where the usage is, and ends
// the process.
[[noreturn]] void Refuse(const char* name, const char* what, const char* arg) {
  fprintf(stderr, "%s: %s '", name, what);
  PutShown(arg);
  fprintf(stderr, "' (see %s --help)\n", name);
  exit(kExitUsage);
}

}  // namespace

void HandleCommandLine(int argc, const char* const* argv, const ProgramInfo& program) {
  if (argc <= 1) return;
  // One option and nothing after it; the first argument that breaks that
  // is the one named.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool known = OptionOf(arg) != Option::kNone;
    if (known && i == 1) continue;
    // "-" alone is no option: it is the usual name of standard input.
    const bool looks_like_option = arg[0] == '-' && arg[1] != '\0';
    Refuse(program.name, looks_like_option && !known ? "unrecognized option" : "unexpected argument", arg);
  }
  if (OptionOf(argv[1]) == Option::kHelp) {
    Answer(program.name,
           {"Usage: ", program.name, " [-h | --help | -V | --version]\n", kAbout, program.where, kKeys});
  }
  Answer(program.name, {program.name, " ", QUILLMOR_VERSION, "\n"});
}
