#include "orphaned_group.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

int RunInOrphanedGroup(const std::function<int()>& body) {
  int result_pipe[2];
  if (pipe(result_pipe) != 0) return -1;
  const pid_t group_leader = fork();
  if (group_leader < 0) return -1;
  if (group_leader == 0) {
    // A group of its own in the session, whose leader then leaves: its one
    // member's parent is no longer in the session, so nothing of the
    // session can bring it to the foreground.
    setpgid(0, 0);
    const pid_t leader = getpid();
    const pid_t member = fork();
    if (member == 0) {
      close(result_pipe[0]);
      while (getppid() == leader) usleep(1000);
      const int result = body();
      ssize_t ignored = write(result_pipe[1], &result, sizeof result);
      (void)ignored;
      _exit(0);
    }
    _exit(member < 0 ? 1 : 0);
  }
  close(result_pipe[1]);
  waitpid(group_leader, nullptr, 0);
  int result = -1;
  pollfd p = {result_pipe[0], POLLIN, 0};
  if (poll(&p, 1, 10000) != 1 || read(result_pipe[0], &result, sizeof result) != sizeof result) result = -1;
  close(result_pipe[0]);
  return result;
}

}  // namespace e2e
