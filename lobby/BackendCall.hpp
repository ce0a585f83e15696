#pragma once

#include "engine/core/Routine.hpp"

#include <functional>
#include <string>
#include <utility>

namespace Velmora {

class APIManager;

// How one back-end call ended: `ok`, or the player-facing text of the failure.
struct BackendResult {
  bool ok = false;
  std::string error;
};

// The loading indicator a call shows while it waits.
struct BackendLoading {
  bool show = true;
  std::string text;            // "" keeps the indicator's own text ("Loading...")
  bool keepOnFailure = false;  // leave it up behind the failure dialog the caller shows

  [[nodiscard]] static BackendLoading None() { return {false, {}, false}; }
  [[nodiscard]] static BackendLoading Showing(std::string text, bool keepOnFailure = false) {
    return {true, std::move(text), keepOnFailure};
  }
};

using BackendRequest = std::function<void(APIManager& api, const std::string& statusId)>;

// One back-end call the way every screen makes it, as a routine the caller awaits:
//   BackendResult result;
//   tp::engine::Routine call = CallBackend("Get User Details", [](APIManager& api, const std::string& id) {
//     api.GetUserDetails(id); }, result, BackendLoading::Showing("Fetching User Details"));
//   co_await call;
//   if (!result.ok) { GeneralFX::instance()->ShowDialog(result.error); co_return; }
// It creates a status named `statusName`, starts `request` with its id, waits frame by frame
// while the status is Waiting, fills `result`, removes the status and takes its own loading
// indicator down (unless told to keep it for a failure). The endpoint's answer is in the
// session state (LocalPlayer, LocalVariable) by the time the caller resumes.
// Without a live back-end client the call fails with the request error at once. An invalid
// session never ends the wait: the forced logout loads the login screen, and the routine ends
// with its owner. `result` must outlive the call (a local of the awaiting routine).
// Thread safety: main thread only.
[[nodiscard]] tp::engine::Routine CallBackend(std::string statusName, BackendRequest request, BackendResult& result,
                                              BackendLoading loading);
// With the default indicator ("Loading...", taken down whatever the outcome).
[[nodiscard]] tp::engine::Routine CallBackend(std::string statusName, BackendRequest request, BackendResult& result);

}  // namespace Velmora
