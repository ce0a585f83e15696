#pragma once

#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"

namespace tp::engine {

// Runs a FrameLoop on a VirtualClock: advance(s) steps the clock frame by frame at the loop's
// target frame rate and runs each frame, so fixed steps, timers and routines happen exactly as
// they would in real time, only instantly and the same way every run.
// Thread safety: main thread only.
class VirtualRunner {
 public:
  VirtualRunner(FrameLoop& loop, VirtualClock& clock) : loop_(loop), clock_(clock) {}

  // Runs frames covering `seconds` of real time; the last frame may be shorter.
  void advance(double seconds);
  // Runs `count` frames of one frame period each.
  void frames(int count);
  [[nodiscard]] double framePeriod() const;

 private:
  FrameLoop& loop_;
  VirtualClock& clock_;
};

}  // namespace tp::engine
