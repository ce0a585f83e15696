#pragma once
// One row of the result panel: a player's name, result, points and money (or running total
// on pool tables), the player's final groups shrunk in `Cards`, and the winner and
// local-player marks. A row without a group list is hidden.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

class CardgroupManager;

class ResultManager final : public tp::engine::Behaviour {
 public:
  using Groups = std::vector<tp::engine::Ref<CardgroupManager>>;

  tp::engine::Ref<tp::engine::Text> Name;
  tp::engine::Ref<tp::engine::Text> Result;
  tp::engine::Ref<tp::engine::Text> Points;
  tp::engine::Ref<tp::engine::Text> Amount;
  tp::engine::Ref<tp::engine::GameObject> Cards;  // holds the row's group widgets, left to right
  tp::engine::Ref<tp::engine::GameObject> PendingText;
  tp::engine::Ref<tp::engine::GameObject> WinBG;
  tp::engine::Ref<tp::engine::GameObject> LocalPlayerIcon;
  float groupOffset = 30.0f;  // gap between groups before the groups' scale (the table view's)

  // Fills the row. `chips` is the last column: the running total on pool tables, else a
  // signed amount. No `cards` clears the row's groups and hides it.
  void SetData(const std::string& name, const std::string& result, const std::string& points, const std::string& chips,
               std::optional<Groups> cards, bool isPlayerDropped, bool isWon, bool isLocalPlayer);

  // The signed form of an amount: "- 250.00", "+ 40.00", "0.00"; text that is not a number
  // is shown as it came.
  [[nodiscard]] static std::string signedAmount(const std::string& amount);

 private:
  tp::engine::Routine layoutGroups();
  void layoutHidden();
  float placeAfter(CardgroupManager& group, float x) const;
  void sizeCards(float width);
};

}  // namespace Velmora::Rummy
