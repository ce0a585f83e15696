#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tp::engine::detail {

// Programs of the desktop (browser opener, file chooser) started without a shell: the
// arguments reach the program as they are, nothing in them is interpreted.

// True when `program` is found on PATH.
[[nodiscard]] bool onPath(const std::string& program);
// Starts the program and does not wait for it (it is not left as a zombie). False when it could
// not be started.
bool launchDetached(const std::vector<std::string>& arguments);
// Runs the program to its end; its standard output, or nothing when it could not run or exited
// with a failure.
[[nodiscard]] std::optional<std::string> runForOutput(const std::vector<std::string>& arguments);

}  // namespace tp::engine::detail
