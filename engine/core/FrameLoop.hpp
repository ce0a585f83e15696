#pragma once

#include "engine/core/Clock.hpp"
#include "engine/core/FrameStages.hpp"
#include "engine/core/FrameTime.hpp"
#include "engine/core/RoutineScheduler.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace tp::engine {

// The frame loop. One call of runFrame() is one frame:
//   1. read the clock; advance real time, then game time by the scaled (and capped) delta;
//   2. frame hooks (per-frame pollers such as HTTP transfers or platform events);
//   3. fixed steps: for each whole fixedDeltaTime of game time owed, fixed hooks then
//      stages.fixedUpdate() (zero or several per frame; none while timeScale is 0);
//   4. stages.update() (Start of new behaviours, then Update);
//   5. routines waiting for the next frame, a condition or a due timer;
//   6. stages.lateUpdate() (LateUpdate, drawing);
//   7. routines waiting for the end of the frame, then one-shot end-of-frame work;
//   8. stages.endOfFrame() (deferred destruction, screen changes).
// The same loop runs on a VirtualClock in tests (VirtualRunner) and on SteadyClock in
// programs (RunLoop).
// Thread safety: main thread only; the one thread that calls runFrame() owns the whole engine.
class FrameLoop {
 public:
  using HookId = std::uint64_t;

  explicit FrameLoop(Clock& clock);
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Runs one frame; a call from inside a frame is refused (logged).
  void runFrame();
  [[nodiscard]] bool inFrame() const { return inFrame_; }

  [[nodiscard]] const FrameTime& time() const { return time_; }
  [[nodiscard]] Clock& clock() const { return clock_; }
  // The clock's reading when the current frame began (between frames: the last one's), for
  // work that runs many times a frame and needs no finer time than that.
  [[nodiscard]] double frameClock() const { return lastClock_; }
  [[nodiscard]] RoutineScheduler& routines() { return routines_; }

  // Negative scales count as 0; fixed steps below 1 ms are raised to 1 ms.
  void setTimeScale(double scale);
  void setFixedDeltaTime(double seconds);
  void setTargetFrameRate(int framesPerSecond);
  void setMaximumDeltaTime(double seconds);

  void setStages(FrameStages* stages) { stages_ = stages; }

  // Work run once a frame before any behaviour's Update (step 2), until removed.
  HookId addFrameHook(std::function<void()> hook);
  // Work run on every fixed step before FixedUpdate (step 3), until removed.
  HookId addFixedHook(std::function<void()> hook);
  // Removes a frame or fixed hook; safe from inside a hook.
  void removeHook(HookId id);
  // One-shot work for the end of the current frame (step 7), or of the next one when called
  // outside a frame or from end-of-frame work itself.
  void atEndOfFrame(std::function<void()> work);

 private:
  struct Hook {
    HookId id;
    std::function<void()> run;
  };
  static void runHooks(std::vector<Hook>& hooks);

  Clock& clock_;
  FrameStages* stages_ = nullptr;
  RoutineScheduler routines_;
  FrameTime time_;
  double lastClock_;
  double fixedOwed_ = 0.0;
  bool inFrame_ = false;
  std::vector<Hook> frameHooks_;
  std::vector<Hook> fixedHooks_;
  std::vector<std::function<void()>> endOfFrameWork_;
  HookId lastHookId_ = 0;
};

}  // namespace tp::engine
