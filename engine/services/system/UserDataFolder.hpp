#pragma once

#include <string>

namespace tp::engine {

// The folder for an application's files that outlive the process: $XDG_DATA_HOME/<appName>,
// else $HOME/.local/share/<appName>, else ./<appName>. Not created here.
std::string userDataFolder(const std::string& appName);

}  // namespace tp::engine
