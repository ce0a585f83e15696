#pragma once
// One group widget of the hand: a row of overlapping card widgets (each shows an `offset`-wide
// strip of the one beneath), a status label on one of three backgrounds, an add button that
// moves the selection into this group, and a placeholder card that is the drop target for
// starting a new group. The result panels reuse it, shrunk, to show a finished hand.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <string>

namespace Velmora::Rummy {

class CardManager;
class MultiplayeScenetable;

class CardgroupManager final : public tp::engine::Behaviour {
 public:
  // Label backgrounds by state.
  static constexpr int kValid = 1;
  static constexpr int kSemiValid = 2;
  static constexpr int kInvalid = 3;

  tp::engine::Ref<tp::engine::GameObject> CardParent;  // the row, cards left to right
  tp::engine::Ref<tp::engine::GameObject> HolderParent;
  tp::engine::Ref<tp::engine::Text> HolderLabel;
  tp::engine::Ref<tp::engine::GameObject> ValidHolder;
  tp::engine::Ref<tp::engine::GameObject> SemiValidHolder;
  tp::engine::Ref<tp::engine::GameObject> InvalidHolder;
  tp::engine::Ref<CardManager> Placeholder;
  std::string PlaceholderImage;
  tp::engine::Ref<tp::engine::GameObject> AddBtn;
  std::function<void()> OnClickAddAction;
  float offset = 80.0f;
  tp::engine::Ref<MultiplayeScenetable> table;  // the hand it belongs to; none for result rows

  // Starts a layout pass (one frame later: width from the card count, cards placed along
  // the row, a dragged card left where it is). The handle ends when the pass is done.
  tp::engine::RoutineHandle UpdateCardgroup();
  void SetHolder(int validId, const std::string& label);
  void HideHolders();
  void SetResultCardgroup();
  // At the end of the frame, shows the add button exactly when a selected card of the hand
  // lies in another row.
  void ToggleAddBtn();
  void OnClickAddBtn();
  void HideParents();
  void ShowParents();

  // Cards in the row, placeholder included.
  [[nodiscard]] std::size_t cardCount() const;
  [[nodiscard]] CardManager* cardAt(std::size_t index) const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  tp::engine::Routine layoutPass();
  void layoutNow();
  tp::engine::Routine decideAddButton();
};

}  // namespace Velmora::Rummy
