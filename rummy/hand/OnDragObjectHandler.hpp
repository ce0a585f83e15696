#pragma once
// The drag behaviour of one card widget: lifts the card out of its row onto the canvas,
// keeps it a quarter card above the finger, and on release finds what lies under it: another
// card's position area (insert beside that card), a group row (append), the open pile
// (discard), the finish slot (finish) or the table (back to its row). Every drop that stays
// in the hand ends in a rebuild of the hand, which reports the grouping to the server.
// It sits on the card's drag handle and listens to the card's pointer events while the
// handle is shown.
// Thread safety: main thread only. `isDragging` and `isForceStop` are shared by every card of
// every table (one finger); reset() clears them for tests.

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/ui/PointerEvent.hpp"

namespace Velmora::Rummy {

class CardManager;
class MultiplayeScenetable;

class OnDragObjectHandler final : public tp::engine::Behaviour {
 public:
  static inline bool isDragging = false;   // a card is being dragged now
  static inline bool isForceStop = false;  // end the current drag at its next step
  static void reset() {
    isDragging = false;
    isForceStop = false;
  }

  tp::engine::Ref<CardManager> parentObj;  // the card widget
  tp::engine::Ref<tp::engine::GameObject> FirstParent;
  tp::engine::Ref<tp::engine::GameObject> LatestParent;
  std::size_t latestIndex = 0;
  tp::engine::Ref<tp::engine::GameObject> Lastparent;
  float offset = 0.0f;

  void onObjectDragStart(tp::engine::PointerEvent& event);
  void onObjectDrag(tp::engine::PointerEvent& event);
  void onObjectDragStop(tp::engine::PointerEvent& event);
  [[nodiscard]] tp::engine::Vec2 GetPosition(const tp::engine::PointerEvent& event) const;

  // True from the drag start of this card to its drop.
  [[nodiscard]] bool dragActive() const { return active_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  [[nodiscard]] MultiplayeScenetable* table() const;
  void returnToFirstParent();
  // One pass over what lies under the card; true when the card found its place.
  bool placeCard();

  tp::engine::Ref<tp::engine::GameObject> canvas_;
  tp::engine::Event<tp::engine::PointerEvent&>::Id beginId_ = 0;
  tp::engine::Event<tp::engine::PointerEvent&>::Id dragId_ = 0;
  tp::engine::Event<tp::engine::PointerEvent&>::Id endId_ = 0;
  bool active_ = false;
};

}  // namespace Velmora::Rummy
