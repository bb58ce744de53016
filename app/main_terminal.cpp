// The terminal build's entry: the reader in the controlling terminal.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "app/command_line.h"
#include "app/program.h"
#include "console/terminal/input_trace.h"

int main(int argc, char** argv) {
  const CommandLine line = HandleCommandLine(argc, argv, {"quillmor", "in the terminal it runs in", true});
  if (line.trace_path != nullptr && !term::StartInputTrace(line.trace_path)) {
    // Said before the terminal is touched; the path itself is not echoed,
    // as it may hold control characters.
    fprintf(stderr, "quillmor: cannot write the trace file: %s\n", strerror(errno));
    return 1;
  }
  QuillmorMain();
}
