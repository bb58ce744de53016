#include "support/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace support {

int StartOnPty(Child& child, int cols, int rows, const std::function<void()>& body, termios* modes) {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  if (modes != nullptr) tcgetattr(slave, modes);
  const bool forked = child.Fork([&] {
    close(master);
    // The session is new, so the slave becomes its controlling terminal.
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) close(slave);
    // The master side plays a terminal of the xterm kind, whatever TERM the
    // tests themselves run under (dumb in some CI logs); body may change it.
    setenv("TERM", "xterm-256color", 1);
    body();
  });
  close(slave);
  if (!forked) {
    close(master);
    return -1;
  }
  return master;
}

}  // namespace support
