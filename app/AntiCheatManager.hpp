#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/services/TamperReports.hpp"

#include <optional>

namespace Velmora {

// The anti-tamper watcher beside the application controller: from its start it writes every
// detection of the anti-cheat package to the log as one warning line, and does nothing else.
// It stops listening when destroyed. `reports` must outlive it.
// Thread safety: main thread only.
class AntiCheatManager final : public tp::engine::Behaviour {
 public:
  explicit AntiCheatManager(tp::engine::TamperReports& reports) : reports_(reports) {}
  ~AntiCheatManager() override;
  AntiCheatManager(const AntiCheatManager&) = delete;
  AntiCheatManager& operator=(const AntiCheatManager&) = delete;

 protected:
  void Start() override;
  void OnDestroy() override { stopListening(); }

 private:
  static void log(const tp::engine::TamperReports::Detection& detection);
  void stopListening();

  tp::engine::TamperReports& reports_;
  std::optional<tp::engine::TamperReports::ListenerId> listener_;
};

}  // namespace Velmora
