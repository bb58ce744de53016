// The hosted programs' command line. The reader itself takes no arguments;
// the two usual questions are answered before it starts, and the terminal
// program can be asked to write a trace of its input.
#pragma once

// What the usage text says of one program.
struct ProgramInfo {
  const char* name;     // the command, e.g. "quillmor"
  const char* where;    // where the issue is shown, e.g. "in this terminal"
  bool traces = false;  // it takes --trace FILE
};

// What the command line asks of the run.
struct CommandLine {
  const char* trace_path = nullptr;  // --trace FILE: where the input's trace goes
};

// With no argument, returns. Otherwise ends the process: "-h" or "--help"
// writes a short usage text and "-V" or "--version" the version to
// standard output (exit code 0, or 1 with one line on standard error when
// standard output cannot take it); anything else names the first argument
// that is wrong in one line on standard error, with a pointer to --help
// (exit code 2). A program that traces also takes "--trace FILE" alone, and
// returns it. Touches neither the terminal nor the display.
CommandLine HandleCommandLine(int argc, const char* const* argv, const ProgramInfo& program);
