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
constexpr char kOptions[] =
    ".\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n";
constexpr char kTraceOption[] =
    "  --trace FILE   write how the input was read to FILE, for a bug report:\n"
    "                 each byte decoded, each key or mouse event, what each\n"
    "                 pass of the reader saw, with times (typed and pasted\n"
    "                 text only counted)\n";
constexpr char kKeys[] =
    "\n"
    "Keys: Up, Down, PgUp and PgDn move the view while held; Home and End glide\n"
    "to the start and to the end; Esc ends the program.\n"
    "Mouse: a left click on a contents entry glides to its chapter; the left\n"
    "button on the top or bottom bar scrolls a line per refresh while held;\n"
    "the right button glides back to the contents.\n"
    "\n"
    "The manual: man quillmor (docs/quillmor.1 in the source).\n";

enum class Option { kNone, kHelp, kVersion, kTrace };

struct Spelling {
  const char* text;
  Option option;
};

constexpr Spelling kSpellings[] = {
    {"-h", Option::kHelp},           {"--help", Option::kHelp},   {"-V", Option::kVersion},
    {"--version", Option::kVersion}, {"--trace", Option::kTrace},
};

Option OptionOf(const char* arg, const ProgramInfo& program) {
  for (const Spelling& s : kSpellings) {
    if (strcmp(arg, s.text) == 0 && (s.option != Option::kTrace || program.traces)) return s.option;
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

CommandLine HandleCommandLine(int argc, const char* const* argv, const ProgramInfo& program) {
  if (argc <= 1) return {};
  // One option and nothing after it (--trace and its file); the first
  // argument that breaks that is the one named.
  const bool trace = OptionOf(argv[1], program) == Option::kTrace;
  if (trace && argc == 2) Refuse(program.name, "a file name must follow", argv[1]);
  if (trace && argc == 3) return {argv[2]};
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool known = OptionOf(arg, program) != Option::kNone;
    if ((known && i == 1) || (trace && i == 2)) continue;
    // "-" alone is no option: it is the usual name of standard input.
    const bool looks_like_option = arg[0] == '-' && arg[1] != '\0';
    Refuse(program.name, looks_like_option && !known ? "unrecognized option" : "unexpected argument", arg);
  }
  if (OptionOf(argv[1], program) == Option::kHelp) {
    Answer(program.name, {"Usage: ", program.name,
                          program.traces ? " [-h | --help | -V | --version | --trace FILE]\n"
                                         : " [-h | --help | -V | --version]\n",
                          kAbout, program.where, kOptions, program.traces ? kTraceOption : "", kKeys});
  }
  Answer(program.name, {program.name, " ", QUILLMOR_VERSION, "\n"});
}
