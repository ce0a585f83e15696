#pragma once

#include "engine/core/Clock.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/services/Services.hpp"
#include "engine/services/TimeSource.hpp"

namespace tp::engine {

// Wires a service set to the frame loop: while it lives, Services::poll() runs once a frame
// among the loop's frame hooks (before behaviours update), so HTTP results and video
// progress arrive on the main thread at a fixed point of the frame.
// Thread safety: main thread only.
class ServicesFrameHook {
 public:
  ServicesFrameHook(FrameLoop& loop, Services& services);
  ~ServicesFrameHook();
  ServicesFrameHook(const ServicesFrameHook&) = delete;
  ServicesFrameHook& operator=(const ServicesFrameHook&) = delete;

  // The time source for the services: the loop's clock (real time, unscaled).
  [[nodiscard]] static TimeSource timeSource(const Clock& clock) {
    return [&clock] { return clock.now(); };
  }

 private:
  FrameLoop& loop_;
  FrameLoop::HookId hook_;
};

}  // namespace tp::engine
