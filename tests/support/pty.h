// A child on a pty, for the tests that play the terminal: the child's
// controlling terminal is the pty's slave side and the test holds the
// master side. The child is a support::Child, so it ends with the test and
// is stopped as every other child is.
#pragma once

#include <termios.h>

#include <functional>

#include "support/process.h"

namespace support {

// Opens a pty of cols by rows and forks child into a session of its own
// with the slave as its controlling terminal and descriptors 0 to 2; body
// then runs there and ends by exec or _exit. The pty's modes as it was
// opened, before the child can change them, go to modes when it is given.
// The master (close-on-exec, the caller closes it), or -1 with nothing
// started.
int StartOnPty(Child& child, int cols, int rows, const std::function<void()>& body, termios* modes = nullptr);

}  // namespace support
