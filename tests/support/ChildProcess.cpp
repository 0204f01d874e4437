/*
 * Forks, runs the body under an alarm in the child, and waits for it in the parent.
 */
#include "tests/support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

std::optional<int> ExitCodeInChild(unsigned seconds, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(seconds);
        // Skips exit handlers and stdio buffers inherited from the test process.
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace test_support
