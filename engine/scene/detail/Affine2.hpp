#pragma once

#include "engine/scene/Vec2.hpp"

#include <cmath>

namespace tp::engine::detail {

// 2-D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  [[nodiscard]] Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  [[nodiscard]] Affine2 then(const Affine2& inner) const {  // this * inner
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
  }
  [[nodiscard]] float determinant() const { return a * d - b * c; }
  // False for a map that flattens the plane (e.g. a card turned edge-on).
  [[nodiscard]] bool invert(Affine2& out) const {
    const float det = determinant();
    if (std::fabs(det) < 1e-9f) return false;
    const float inv = 1.0f / det;
    out = {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    return true;
  }
};

}  // namespace tp::engine::detail
