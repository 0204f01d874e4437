#pragma once
// Runs a check in a forked child, for calls that may block for ever (opening a named pipe
// waits for a writer) or that must not touch the test process.

#include <functional>
#include <optional>

namespace test_support {

// The exit code of `body` run in a child that an alarm ends after `seconds`; nothing when
// the child did not end by itself (the alarm ended it) or could not be made.
std::optional<int> ExitCodeInChild(unsigned seconds, const std::function<int()>& body);

}  // namespace test_support
