/*
 * Builds scale, move, rotate, fade and shake effects on one shared tween loop, each passing it a
 * small function that writes the interpolated value to the target. Blink runs its own timed loop
 * instead. Targets are held as Ref and checked again before use after a wait, because the object
 * may be destroyed while the routine is suspended.
 */
#include "app/CustomAnimations.hpp"

#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"

#include <algorithm>
#include <cmath>

namespace Velmora {
namespace {

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::Vec2;
using tp::engine::Vec3;

float lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)}; }
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

// Runs `apply(t)` for t rising from 0 to 1 at `speed` per second of game time.
template <class Target, class Apply>
tp::engine::Routine tween(Ref<Target> target, float speed, Apply apply) {
  float t = 0.0f;
  // The start value is written before the first wait, not one frame later.
  if (target) apply(*target, t);
  while (t < 1.0f) {
    co_await tp::engine::nextFrame();
    Target* live = target.get();
    if (live == nullptr) co_return;
    const auto delta = static_cast<float>(live->world().time().deltaTime);
    // The clamp makes the last step exactly 1: at speed 4 with 0.1 s frames, t goes 0.4, 0.8, 1. A
    // zero or negative speed would never arrive, so it jumps to the end after one frame.
    t = speed > 0.0f ? std::min(1.0f, t + speed * delta) : 1.0f;
    apply(*live, t);
  }
}

}  // namespace

tp::engine::Routine CustomAnimations::Scale(Ref<GameObject> target, Vec3 from, Vec3 to, float speed) {
  return tween(target, speed, [=](GameObject& o, float t) { o.transform().localScale = lerp(from, to, t); });
}

tp::engine::Routine CustomAnimations::Move(Ref<GameObject> target, Vec2 from, Vec2 to, float speed) {
  return tween(target, speed, [=](GameObject& o, float t) { o.transform().anchoredPosition = lerp(from, to, t); });
}

tp::engine::Routine CustomAnimations::Rotate(Ref<GameObject> target, Vec3 from, Vec3 to, float speed) {
  return tween(target, speed, [=](GameObject& o, float t) { o.transform().localEulerAngles = lerp(from, to, t); });
}

tp::engine::Routine CustomAnimations::Fade(Ref<tp::engine::Graphic> target, float from, float to, float speed) {
  return tween(target, speed, [=](tp::engine::Graphic& g, float t) { g.color.a = lerp(from, to, t); });
}

tp::engine::Routine CustomAnimations::Blink(Ref<tp::engine::Graphic> target, int times, float interval) {
  for (int i = 0; i < times; ++i) {
    if (!target) co_return;
    target->setEnabled(false);
    co_await tp::engine::seconds(interval);
    if (!target) co_return;
    target->setEnabled(true);
    co_await tp::engine::seconds(interval);
  }
}

tp::engine::Routine CustomAnimations::Shake(Ref<GameObject> target, float magnitude, float speed) {
  if (!target) co_return;
  // Captured once as the centre of the swing, so the object should be at rest when the shake
  // starts.
  const Vec2 rest = target->transform().anchoredPosition;
  float side = 1.0f;
  tp::engine::Routine swing = tween(target, speed, [=](GameObject& o, float t) mutable {
    // The flag lives in the lambda's own copy and flips on each call. With magnitude 10, t = 0.25
    // gives an offset of 7.5, and t = 1 gives none.
    side = -side;
    o.transform().anchoredPosition = {rest.x + side * magnitude * (1.0f - t), rest.y};
  });
  co_await swing;
}

}  // namespace Velmora
