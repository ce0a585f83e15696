#pragma once

#include <cstdint>

namespace tp::engine {

// Timing values of the current frame, as the frame loop last set them (read-only for users;
// change the scale, fixed step and target rate through FrameLoop).
struct FrameTime {
  double time = 0.0;                    // game time: sum of scaled frame deltas
  double deltaTime = 0.0;               // scaled duration of this frame (fixedDeltaTime inside FixedUpdate)
  double unscaledTime = 0.0;            // real time since the loop started, unaffected by timeScale
  double unscaledDeltaTime = 0.0;       // real duration of this frame
  double fixedTime = 0.0;               // game time of the latest fixed step
  double fixedDeltaTime = 0.02;         // game seconds between fixed steps
  double timeScale = 1.0;               // 0 pauses game time (and so fixed steps); real time keeps going
  double maximumDeltaTime = 1.0 / 3.0;  // cap on one frame's game-time advance after a stall
  std::uint64_t frameCount = 0;         // frames completed, counting the current one
  int targetFrameRate = 60;             // frames per second the run loop aims for (<= 0: unlimited)
  bool inFixedStep = false;             // true while FixedUpdate work runs
};

}  // namespace tp::engine
