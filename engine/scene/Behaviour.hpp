#pragma once

#include "engine/core/RoutineOwner.hpp"
#include "engine/scene/Component.hpp"

#include <cstdint>

namespace tp::engine {

// A component with life calls and routines. Override what you need:
//   Awake      once, when the object is first active (after the whole template is built);
//   OnEnable   each time it becomes active and enabled; OnDisable the reverse;
//   Start      once, at the first Update stage after it was enabled, before its Update;
//   Update / FixedUpdate / LateUpdate  every frame / fixed step / after routines;
//   OnDestroy  when it goes (end of the frame of World::destroy, or with its screen).
// Deactivating the object or destroying the behaviour ends its routines; disabling only the
// behaviour does not. The base Update/FixedUpdate/LateUpdate only take the behaviour off that
// list (so unused calls cost nothing): never call them from an override.
// Thread safety: main thread only.
class Behaviour : public Component, public RoutineOwner {
 public:
  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  [[nodiscard]] bool isActiveAndEnabled() const { return live_; }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  [[nodiscard]] bool canStartRoutines() const override;
  [[nodiscard]] const char* routineOwnerName() const override;

 private:
  friend class World;
  enum List : std::uint8_t { kUpdate, kFixed, kLate, kListCount };

  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable has not
  bool startQueued_ = false;
  bool buildPending_ = false;  // added while a template is being built
  bool unused_[kListCount] = {false, false, false};
  std::int32_t listIndex_[kListCount] = {-1, -1, -1};
};

}  // namespace tp::engine
