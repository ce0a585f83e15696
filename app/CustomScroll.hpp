#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace tp::engine {
class ScrollList;
}

namespace Velmora {

// Passes drag gestures on to the scroll areas that enclose this object, so a list inside a
// list (a row of tiles inside the lobby's column) still scrolls the outer one. Every enclosing
// scroll area gets the drag on the axes it scrolls.
// Thread safety: main thread only.
class CustomScroll final : public tp::engine::Behaviour, public tp::engine::PointerHandler {
 public:
  [[nodiscard]] unsigned pointerEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
  void onDrag(tp::engine::PointerEvent& event) override;
};

}  // namespace Velmora
