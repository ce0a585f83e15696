#pragma once
// The addresses the device's own host name resolves to, in resolver order (throws when the
// name cannot be resolved). The local-address rule of Android builds uses it.
// Thread safety: any thread.

#include <string>
#include <vector>

namespace Corvane::detail {

std::vector<std::string> resolveOwnHostName();

}  // namespace Corvane::detail
