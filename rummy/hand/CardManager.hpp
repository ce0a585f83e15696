#pragma once
// One card widget: a card face with its selected and normal looks, joker marks, the flip
// parts used by the deal animation and a waiting spinner. The hand, the seats and the result
// panels make these from the table's card template; the face image's name is the card code,
// which is how the hand reads a card back from the screen.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tp::engine {
class PointerTrigger;
}

namespace Velmora::Rummy {

class MultiplayeScenetable;
class OnDragObjectHandler;

class CardManager final : public tp::engine::Behaviour {
 public:
  std::vector<tp::engine::Ref<tp::engine::Image>> Cards;  // every image that shows the face
  tp::engine::Ref<tp::engine::GameObject> SelectedObj;
  tp::engine::Ref<tp::engine::GameObject> NotSelectedObj;
  tp::engine::Ref<tp::engine::GameObject> JokerObj;                 // overlay, kept hidden by DisplayCard
  std::vector<tp::engine::Ref<tp::engine::GameObject>> Jokers;      // joker marks (not on "JJ")
  std::vector<tp::engine::Ref<tp::engine::GameObject>> JokerLayer;  // joker highlight
  std::vector<tp::engine::Ref<tp::engine::Image>> PositionAreas;    // the "posIdentifier" drop areas
  std::function<void()> OnClickCardAction;
  tp::engine::Ref<tp::engine::GameObject> DragObject;  // hidden: the card cannot be dragged
  tp::engine::Ref<tp::engine::GameObject> AnimationCardParent;
  tp::engine::Ref<tp::engine::GameObject> AnimationBackFace;
  tp::engine::Ref<tp::engine::GameObject> AnimationCard;
  tp::engine::Ref<tp::engine::GameObject> LoadingObj;
  tp::engine::Ref<tp::engine::PointerTrigger> Pointer;  // taps and drags of the card

  // Shows the face; the card becomes a non-joker, not tappable and not draggable.
  void SetCard(const std::string& faceImage, MultiplayeScenetable* table);
  void SetJoker(bool isJoker);
  void DisplayForJoker(bool show);
  void SetRaycastTarget(bool takesTaps);
  void SetScale(float scale);
  void DisplayCard(bool isSelected);
  void HideAllObjects();
  void OnClickCard();
  void SetDrag(bool draggable);
  void PrepareAnimation();
  // First half of the flip; starts the second half on the card without waiting for it.
  tp::engine::Routine AnimateCard_1();
  tp::engine::Routine AnimateCard_2();
  void ShowLoading();
  void HideLoading();

  // The code of the face the card shows ("" before SetCard).
  [[nodiscard]] const std::string& cardCode() const { return face_; }
  [[nodiscard]] bool isSelected() const;
  [[nodiscard]] bool isJokerCard() const { return isJoker_; }
  [[nodiscard]] MultiplayeScenetable* table() const { return table_.get(); }

 private:
  tp::engine::Routine spinLoading();

  std::string face_;
  bool isJoker_ = false;
  tp::engine::Ref<MultiplayeScenetable> table_;
};

}  // namespace Velmora::Rummy
