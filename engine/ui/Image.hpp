#pragma once

#include "engine/ui/Graphic.hpp"

#include <string>
#include <utility>

namespace tp::engine {

// A picture: a sprite named by the content (empty: a plain colour box), tinted by colour, and
// shown up to fillAmount (0..1) for progress bars and timers.
class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(std::string spriteName) : sprite(std::move(spriteName)) {}

  std::string sprite;

  [[nodiscard]] float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount) { fillAmount_ = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount); }

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace tp::engine
