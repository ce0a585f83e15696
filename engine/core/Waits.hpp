#pragma once

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"

#include <functional>
#include <utility>

namespace tp::engine {

// The waits a routine can `co_await`. Each suspends the routine in one queue of its scheduler:
// time waits sit in timer queues and cost nothing per frame until they are due.

struct NextFrameWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

struct EndOfFrameWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

struct GameSecondsWait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

struct RealSecondsWait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Checked when awaited (no wait at all if already false) and then once a frame after Update.
struct WhileWait {
  std::function<bool()> condition;
  bool await_ready() const { return !condition(); }
  void await_suspend(Routine::Handle routine);
  void await_resume() const noexcept {}
};

// Waits until the routine named by the handle has ended (at once if it already has).
struct RoutineWait {
  RoutineHandle target;
  bool await_ready() const noexcept { return target.empty(); }
  bool await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Resume in the next frame, after that frame's Update.
inline NextFrameWait nextFrame() { return {}; }
// Resume at the end of this frame, after LateUpdate and drawing, before deferred destruction.
inline EndOfFrameWait endOfFrame() { return {}; }
// Resume once this much game time (scaled by timeScale) has passed; never in the same frame.
inline GameSecondsWait seconds(double s) { return {s}; }
// Resume once this much real time has passed, whatever the time scale.
inline RealSecondsWait realtime(double s) { return {s}; }
inline WhileWait waitWhile(std::function<bool()> condition) { return {std::move(condition)}; }
inline WhileWait waitUntil(std::function<bool()> condition) {
  return {[c = std::move(condition)] { return !c(); }};
}
inline RoutineWait operator co_await(RoutineHandle handle) { return {handle}; }

}  // namespace tp::engine
