#pragma once

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"

#include <functional>
#include <type_traits>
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
// A condition written inside the co_await expression may capture only what is trivially
// destroyed (references, `this`, numbers): GCC 12 destroys the captures of such a temporary
// lambda twice. A condition that holds a weak or shared pointer, a string or a function is
// named before the wait and passed as an lvalue:
//   auto gone = [weak] { return weak.expired(); };
//   co_await waitUntil(gone);
template <class Condition>
WhileWait waitWhile(Condition&& condition) {
  static_assert(std::is_lvalue_reference_v<Condition> || std::is_trivially_destructible_v<Condition>,
                "name a condition that owns anything before the co_await (see Waits.hpp)");
  return {std::function<bool()>(std::forward<Condition>(condition))};
}
template <class Condition>
WhileWait waitUntil(Condition&& condition) {
  static_assert(std::is_lvalue_reference_v<Condition> || std::is_trivially_destructible_v<Condition>,
                "name a condition that owns anything before the co_await (see Waits.hpp)");
  return {[c = std::function<bool()>(std::forward<Condition>(condition))] { return !c(); }};
}
inline RoutineWait operator co_await(RoutineHandle handle) { return {handle}; }

}  // namespace tp::engine
