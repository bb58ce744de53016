// A process in an orphaned background group on the pty: what a job left
// running after its shell went away is. The terminal refuses such a process
// any change of its modes (EIO), where a background job of a live shell is
// stopped instead.
#pragma once

#include <functional>

namespace e2e {

// Called in the pty's session leader: runs body in a process of a new
// process group whose every other tie to the session is gone, and returns
// body's result, or -1 when it did not report one within 10 s.
int RunInOrphanedGroup(const std::function<int()>& body);

}  // namespace e2e
