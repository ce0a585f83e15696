#pragma once

#include "engine/core/Routine.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/scene/Vec3.hpp"
#include "engine/ui/Graphic.hpp"

namespace Velmora {

// Tweens for screen objects. Each is a routine that the caller starts on its own owner
// (`StartCoroutine(CustomAnimations::Scale(box, {0,0,0}, {1,1,1}, 4))`). A tween moves a
// parameter from 0 to 1 by `speed` x frame time each frame and interpolates linearly, so
// speed 4 takes about a quarter second. A tween ends quietly when its target is destroyed,
// and always ends on its exact final value.
// Thread safety: main thread only.
class CustomAnimations {
 public:
  CustomAnimations() = delete;

  static tp::engine::Routine Scale(tp::engine::Ref<tp::engine::GameObject> target, tp::engine::Vec3 from,
                                   tp::engine::Vec3 to, float speed);
  // Moves the anchored position.
  static tp::engine::Routine Move(tp::engine::Ref<tp::engine::GameObject> target, tp::engine::Vec2 from,
                                  tp::engine::Vec2 to, float speed);
  static tp::engine::Routine Rotate(tp::engine::Ref<tp::engine::GameObject> target, tp::engine::Vec3 from,
                                    tp::engine::Vec3 to, float speed);
  // Changes the colour's alpha of a picture or label.
  static tp::engine::Routine Fade(tp::engine::Ref<tp::engine::Graphic> target, float from, float to, float speed);
  // Hides and shows the graphic `times` times, `interval` seconds each way; ends shown.
  static tp::engine::Routine Blink(tp::engine::Ref<tp::engine::Graphic> target, int times, float interval);
  // Shakes the anchored position sideways by up to `magnitude`, shrinking to rest over
  // 1/speed seconds; ends at the starting position.
  static tp::engine::Routine Shake(tp::engine::Ref<tp::engine::GameObject> target, float magnitude, float speed);
};

}  // namespace Velmora
