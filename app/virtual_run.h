// The virtual console's entry: one run of the whole program on the
// console's machine, with the core as a freshly loaded program finds it.
// What the tests, the benchmarks and the picture maker run the reader by.
#pragma once

#include "console/virtual/virtual_console.h"
#include "document/issue_text.h"

namespace vc {

struct Options {
  const IssueText* document = nullptr;  // null: the built-in issue
  int fail_allocation = -1;             // the n-th storage request (0-based) fails
};

// Runs the whole program against the script and returns what it did.
RunResult Run(const Script& script, const Options& options = {});

}  // namespace vc
