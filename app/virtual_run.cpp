#include "app/virtual_run.h"

#include "app/core_state.h"
#include "app/program.h"
#include "document/line_table.h"

namespace vc {

RunResult Run(const Script& script, const Options& options) {
  // Every run starts with the core as a freshly loaded program finds it.
  ResetCoreState();
  IssueOverride = options.document;
  RunResult result = RunOnMachine(script, QuillmorMain, options.fail_allocation);
  IssueOverride = nullptr;
  return result;
}

}  // namespace vc
