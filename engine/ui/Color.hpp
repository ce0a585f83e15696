#pragma once

namespace tp::engine {

// A colour with straight alpha, components 0..1.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace tp::engine
