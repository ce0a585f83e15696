#pragma once

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"

#include <cstdint>
#include <vector>

namespace tp::engine {

class RoutineScheduler;

// Something that owns routines: they end when it is destroyed, when StopAllCoroutines runs,
// and (for behaviours) when its object is deactivated. Usable alone in programs without
// objects, e.g. a server loop: `RoutineOwner owner(loop.routines());` (an owner must not outlive
// its scheduler, i.e. the frame loop).
// Thread safety: main thread only.
class RoutineOwner {
 public:
  RoutineOwner() = default;
  explicit RoutineOwner(RoutineScheduler& scheduler) : scheduler_(&scheduler) {}
  RoutineOwner(const RoutineOwner&) = delete;
  RoutineOwner& operator=(const RoutineOwner&) = delete;
  virtual ~RoutineOwner();

  // Runs the routine up to its first wait, then leaves it to the frame loop. Returns an
  // empty handle (and logs why) when this owner cannot run routines now.
  RoutineHandle StartCoroutine(Routine routine);
  // Ends one routine of this owner; handles of other owners and ended routines are ignored.
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();
  [[nodiscard]] std::size_t routineCount() const { return routines_.size(); }

 protected:
  void bindRoutines(RoutineScheduler& scheduler) { scheduler_ = &scheduler; }
  // Behaviours refuse to start routines while their object is inactive.
  [[nodiscard]] virtual bool canStartRoutines() const { return true; }
  [[nodiscard]] virtual const char* routineOwnerName() const { return "routine owner"; }

 private:
  friend class RoutineScheduler;
  RoutineScheduler* scheduler_ = nullptr;
  std::vector<std::uint32_t> routines_;  // scheduler slot indices; each slot knows its position here
};

}  // namespace tp::engine
