#pragma once
// The two discard panels of a table, filled from the card history that table messages carry:
// the open-deck panel (per suit one row per distinct card on the open pile with its copies
// marked, and the pile itself as cards in discard order) and the player-history panel (per
// player the cards that player discarded). Both slide in and out together. Refreshes are
// frame-stepped and run one after another in the order they arrive.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"
#include "engine/ui/Text.hpp"
#include "rummy/net/CardHistory.hpp"
#include "rummy/results/detail/PanelSlide.hpp"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

class MultiplayeScenetable;

// One row of the player-history panel.
struct PlayerCard_History final : tp::engine::Component {
  tp::engine::Ref<tp::engine::Text> PlayerName;
  tp::engine::Ref<tp::engine::GameObject> CardsParent;
  std::string playerServerId;
};

class CardHistory final : public tp::engine::Behaviour {
 public:
  static constexpr float kPlayerCardScale = 0.15f;
  static constexpr const char* kSuits = "HDCS";  // order of the suit lists below

  PanelSlide openDeckBox;
  tp::engine::Ref<tp::engine::GameObject> hideBtn_openDeck;
  PanelSlide playerHistoryBox;
  tp::engine::Ref<tp::engine::GameObject> hideBtn_playerHistory;
  tp::engine::Template OpenDeck_CardTemplate;
  // Hearts, diamonds, clubs, spades: the rank-row lists and the sections that hold them.
  std::array<tp::engine::Ref<tp::engine::GameObject>, 4> OpenDeck_Parents;
  std::array<tp::engine::Ref<tp::engine::GameObject>, 4> SuitObjs;
  tp::engine::Ref<tp::engine::GameObject> HistoryParent;
  tp::engine::Template PlayerHistory_Template;
  tp::engine::Ref<tp::engine::GameObject> PlayerHistory_Parent;
  tp::engine::Ref<MultiplayeScenetable> table;  // makes the card widgets
  tp::engine::Ref<SoundsManager> sounds;

  void UpdateCardHistory(const ServerResponses::CardHistory& record);
  void ResetHistory();
  void ResetObj();
  void ShowHistory();
  void HideHistory();
  void _HideHistory();
  [[nodiscard]] bool isActive() const { return openDeckBox.isShown() || playerHistoryBox.isShown(); }
  [[nodiscard]] bool isAnimating() const { return openDeckBox.isAnimating || playerHistoryBox.isAnimating; }

 protected:
  void Start() override;

 private:
  tp::engine::Routine drainRefreshes();
  tp::engine::Routine refresh(ServerResponses::CardHistory record);
  tp::engine::Routine refreshSuit(std::size_t suit, std::vector<std::string> codes);
  tp::engine::Routine UpdateHistory(tp::engine::Ref<tp::engine::GameObject> container, std::vector<std::string> codes,
                                    float scale);

  std::deque<ServerResponses::CardHistory> pending_;
  tp::engine::RoutineHandle drain_;
  bool refreshing_ = false;  // drain_ is running
};

}  // namespace Velmora::Rummy
