/*
 * Walks from this object up through its parents, scrolling each active, enabled scroll list on the
 * way.
 */
#include "app/CustomScroll.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/ui/PointerEvent.hpp"
#include "engine/ui/ScrollList.hpp"

namespace Velmora {

void CustomScroll::onDrag(tp::engine::PointerEvent& event) {
  for (tp::engine::GameObject* at = &gameObject(); at != nullptr; at = at->parent()) {
    auto* scroll = at->getComponent<tp::engine::ScrollList>();
    if (scroll == nullptr || !scroll->isActiveAndEnabled()) continue;
    // On a vertical-only list a delta of (3, -8) scrolls by (0, -8).
    scroll->scrollBy({scroll->horizontal ? event.delta.x : 0.0f, scroll->vertical ? event.delta.y : 0.0f});
  }
}

}  // namespace Velmora
