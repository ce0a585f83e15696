/*
 * Keeps the list of recent rounds behind the round buttons and reports the chosen one through
 * showRound. AddRound drops the oldest entry when the list is full, adds a button and selects the
 * new round at once; button presses and LoadLatestRound go through the same selectRound. Labels
 * count rounds in the order they were added, not by their index.
 */
#include "rummy/results/DealSelection_Result.hpp"

#include "app/SoundsManager.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"

#include <algorithm>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

void DealSelection_Result::Start() { dealSelectionBox.rest(); }

// Position in the list plus the rounds already dropped, counted from 1. With 2 dropped and 4, 5, 6
// kept, round 5 gives 2 + 1 + 1 = 4. An unlisted round gives one past the last number.
int DealSelection_Result::GetLocalIndex(int roundIndex) const {
  const auto at = std::find(rounds_.begin(), rounds_.end(), roundIndex);
  return droppedRounds_ + static_cast<int>(at - rounds_.begin()) + 1;
}

void DealSelection_Result::AddRound(int roundIndex) {
  if (!RoundBtn_Template || !RoundBtn_Parent) return;
  if (std::find(rounds_.begin(), rounds_.end(), roundIndex) == rounds_.end()) {
    if (rounds_.size() >= kKeptRounds) dropOldestRound();
    rounds_.push_back(roundIndex);
  }
  const std::string label = "ROUND " + std::to_string(GetLocalIndex(roundIndex));
  GameObject& button = world().instantiate(RoundBtn_Template, RoundBtn_Parent.get());
  button.setName("Round" + std::to_string(roundIndex));
  if (button.childCount() > 0) {
    if (auto* caption = button.child(0).getComponent<tp::engine::Text>()) caption->text = label;
  }
  if (auto* press = button.getComponent<tp::engine::Button>()) {
    // The Ref lets a press after this object is gone do nothing.
    press->onClick.add([self = Ref<DealSelection_Result>(this), roundIndex, label] {
      if (!self) return;
      if (self->sounds) self->sounds->PlayButtonSound();
      self->selectRound(roundIndex, label);
    });
  }
  selectRound(roundIndex, label);
}

void DealSelection_Result::selectRound(int roundIndex, const std::string& label) {
  if (SelectedRound) SelectedRound->text = label;
  if (showRound) showRound(roundIndex);
}

void DealSelection_Result::dropOldestRound() {
  const int oldest = rounds_.front();
  rounds_.erase(rounds_.begin());
  // Makes up for the shift in positions, so the remaining rounds keep the numbers already on their
  // buttons.
  ++droppedRounds_;
  const std::string name = "Round" + std::to_string(oldest);
  for (std::size_t i = 0; i < RoundBtn_Parent->childCount(); ++i) {
    GameObject& button = RoundBtn_Parent->child(i);
    if (button.name() == name) world().destroy(button);
  }
  // Tells the owner that this round can no longer be chosen here.
  if (forgetRound) forgetRound(oldest);
}

void DealSelection_Result::LoadLatestRound() {
  if (rounds_.empty()) return;
  if (sounds) sounds->PlayButtonSound();
  // The last round added, which need not have the highest index.
  selectRound(rounds_.back(), "ROUND " + std::to_string(GetLocalIndex(rounds_.back())));
}

void DealSelection_Result::ShowSelection() {
  if (dealSelectionBox.isAnimating) return;
  if (sounds) sounds->PlayButtonSound();
  StartCoroutine(dealSelectionBox.slideIn([this] {
    if (hideBtn) hideBtn->setActive(true);
  }));
}

void DealSelection_Result::HideSelection() {
  if (dealSelectionBox.isAnimating) return;
  if (sounds) sounds->PlayButtonSound();
  SlideOut();
}

// Silent counterpart of HideSelection; does nothing when the box is not shown.
void DealSelection_Result::SlideOut() {
  if (!dealSelectionBox.isShown()) return;
  StartCoroutine(dealSelectionBox.slideOut([this] {
    if (hideBtn) hideBtn->setActive(false);
  }));
}

}  // namespace Velmora::Rummy
