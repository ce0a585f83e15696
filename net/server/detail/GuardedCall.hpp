#pragma once
// Calls into a room's game logic: what one throws is logged and never stops the caller
// (matchmaking on the main thread, a room loop's turn).
// Thread safety: whichever thread makes the call.

#include "net/shared/NetLog.hpp"

#include <exception>
#include <string>

namespace Corvane::detail {

// Runs a call into the game logic; what it throws is logged under `what`.
template <class F>
void guarded(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    NetLog::Error(std::string(what) + " :: " + e.what());
  }
}

}  // namespace Corvane::detail
