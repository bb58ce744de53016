// The hosted programs' command line. The reader itself takes no arguments;
// the two usual questions are answered before it starts.
#pragma once

// What the usage text says of one program.
struct ProgramInfo {
  const char* name;   // the command, e.g. "quillmor"
  const char* where;  // where the issue is shown, e.g. "in this terminal"
};

// With no argument, returns. Otherwise ends the process: "-h" or "--help"
// writes a short usage text and "-V" or "--version" the version to
// standard output (exit code 0, or 1 with one line on standard error when
// standard output cannot take it); anything else names the first argument
// that is wrong in one line on standard error, with a pointer to --help
// (exit code 2). Touches neither the terminal nor the display.
void HandleCommandLine(int argc, const char* const* argv, const ProgramInfo& program);
