#pragma once

#include "engine/core/RoutineHandle.hpp"

#include <coroutine>
#include <utility>

namespace tp::engine {

class RoutineScheduler;

// A routine: a coroutine that runs on the frame loop and waits with `co_await nextFrame()`,
// `endOfFrame()`, `seconds(s)`, `realtime(s)`, `waitWhile(pred)`, another handle or a nested
// Routine. Created suspended; it runs once StartCoroutine hands it to the scheduler, which
// then owns it. A Routine never started is destroyed with this object.
// Thread safety: main thread only, like every engine type.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    RoutineHandle self;

    Routine get_return_object() noexcept { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    // An exception leaving a routine is logged and ends that routine only.
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  [[nodiscard]] bool empty() const { return !handle_; }
  // Gives the coroutine frame to the caller (the scheduler).
  Handle release() noexcept { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  void reset() noexcept {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
};

// `co_await child` inside a routine, on a named Routine: starts the child for the same owner
// and resumes the caller once the child has finished or was stopped. The Routine is empty
// afterwards (the scheduler owns the child).
//   Routine fetch = Fetch(std::string(url), [weak] { ... });
//   co_await fetch;
// Only a named Routine can be awaited: the arguments of a call written inside the co_await
// expression are temporaries that live across the suspension, and GCC 12 destroys such
// temporaries twice when the callee is a coroutine (by-value records, strings and capturing
// lambdas alike). Naming the routine ends them before the wait.
struct ChildRoutineWait {
  Routine child;
  bool await_ready() const noexcept { return child.empty(); }
  bool await_suspend(Routine::Handle waiting);
  void await_resume() const noexcept {}
};
inline ChildRoutineWait operator co_await(Routine& child) { return ChildRoutineWait{std::move(child)}; }
ChildRoutineWait operator co_await(Routine&& child) = delete;  // name the routine first (see above)

}  // namespace tp::engine
