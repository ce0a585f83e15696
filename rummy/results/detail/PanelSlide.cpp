#include "rummy/results/detail/PanelSlide.hpp"

#include "app/CustomAnimations.hpp"

#include <utility>

namespace Velmora::Rummy {

tp::engine::Routine PanelSlide::slideIn(std::function<void()> shown) {
  if (isAnimating || !box) co_return;
  isAnimating = true;
  box->setActive(true);
  if (shown) shown();
  // Named, not a temporary of the co_await: the compiler destroys such temporaries twice.
  auto move = CustomAnimations::Move(box, box->transform().anchoredPosition, showPos, speed);
  co_await move;
  isAnimating = false;
}

tp::engine::Routine PanelSlide::slideOut(std::function<void()> hiding) {
  if (isAnimating || !box) co_return;
  if (hiding) hiding();
  if (!box->activeSelf()) {
    rest();  // already out of sight: nothing to watch slide
    co_return;
  }
  isAnimating = true;
  auto move = CustomAnimations::Move(box, box->transform().anchoredPosition, hidePos, speed);
  co_await move;
  if (box) box->setActive(false);
  isAnimating = false;
}

void PanelSlide::rest() {
  isAnimating = false;
  if (!box) return;
  box->transform().anchoredPosition = hidePos;
  box->setActive(false);
}

}  // namespace Velmora::Rummy
