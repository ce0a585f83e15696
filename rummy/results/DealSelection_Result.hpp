#pragma once
// The round list of the result panel: one button per stored round, labelled "ROUND " and the
// round's place among the rounds of the table, that shows that round's stored result again.
// A points table deals a new round every game, so the list keeps the latest kKeptRounds: past
// that the oldest button goes and `forgetRound` lets the stored result go with it (the labels
// keep counting, so "ROUND 51" stays round 51). The list slides in and out like the table's
// other panels.
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"
#include "engine/ui/Text.hpp"
#include "rummy/results/detail/PanelSlide.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

class DealSelection_Result final : public tp::engine::Behaviour {
 public:
  PanelSlide dealSelectionBox;  // the sliding list; starts slid out
  tp::engine::Ref<tp::engine::GameObject> hideBtn;
  tp::engine::Template RoundBtn_Template;  // a button whose first child holds its label
  tp::engine::Ref<tp::engine::GameObject> RoundBtn_Parent;
  tp::engine::Ref<tp::engine::Text> SelectedRound;
  tp::engine::Ref<SoundsManager> sounds;
  // Shows the stored result of one round (the result panel's entry).
  std::function<void(int roundIndex)> showRound;
  // Drops the stored result of a round that no longer has a button.
  std::function<void(int roundIndex)> forgetRound;

  static constexpr std::size_t kKeptRounds = 50;

  void AddRound(int roundIndex);
  [[nodiscard]] int GetLocalIndex(int roundIndex) const;
  void LoadLatestRound();
  void ShowSelection();
  void HideSelection();
  // Slides the list out without the button sound (every shown result does this).
  void SlideOut();
  [[nodiscard]] bool isAnimating() const { return dealSelectionBox.isAnimating; }
  [[nodiscard]] const std::vector<int>& rounds() const { return rounds_; }

 protected:
  void Start() override;

 private:
  void selectRound(int roundIndex, const std::string& label);
  void dropOldestRound();

  std::vector<int> rounds_;  // stored rounds in the order their buttons were added
  int droppedRounds_ = 0;    // rounds that went to keep the list at kKeptRounds
};

}  // namespace Velmora::Rummy
