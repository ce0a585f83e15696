#pragma once

namespace tp::engine {

// A 3-component value for scales and Euler rotations in degrees (z turns in the screen plane;
// x and y turns foreshorten the object, as in a card flip).
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
};

}  // namespace tp::engine
