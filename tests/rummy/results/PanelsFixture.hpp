/*
 * Gives the panel tests typed access to the components on RoomManager/Panels, reads the card
 * widgets of a result row back into plain codes, and builds the player and balance records that
 * tests feed in. The readers look the panel up in the world on each call, so they report what the
 * widgets hold at that moment. Input goes through tapPath, which also runs one frame.
 */
#pragma once
// The table screen with its panels, and readers for the panels' state.

#include "rummy/net/UpdateResult.hpp"
#include "rummy/results/CardHistory.hpp"
#include "rummy/results/DealSelection_Result.hpp"
#include "rummy/results/InfoManager.hpp"
#include "rummy/results/MenuManager.hpp"
#include "rummy/results/ObjectivesManager.hpp"
#include "rummy/results/OpenDeck_Card.hpp"
#include "rummy/results/ResultManager.hpp"
#include "rummy/results/ResultPanelManager.hpp"
#include "tests/rummy/table/TableScreenFixture.hpp"

namespace Velmora::Rummy::test {

class PanelsTest : public TableScreenTest {
 protected:
  template <class T>
  [[nodiscard]] T& panel() const {
    return *tester.world().find("RoomManager/Panels")->getComponent<T>();
  }
  [[nodiscard]] ResultManager& row(std::size_t i) const { return *panel<ResultPanelManager>().ResultRows.at(i); }
  // Group widgets of a result row, each as its card codes.
  [[nodiscard]] CardGroups rowGroups(std::size_t i) const {
    CardGroups groups;
    tp::engine::GameObject& cards = *row(i).Cards;
    for (std::size_t g = 0; g < cards.childCount(); ++g) {
      // A widget marked for destruction can still be listed as a child, so without this skip a
      // read after a rebuild could mix old groups with new ones.
      if (cards.child(g).destroyPending()) continue;
      auto* group = cards.child(g).getComponent<CardgroupManager>();
      CardGroup codes;
      for (std::size_t c = 0; c < group->cardCount(); ++c) {
        CardManager* card = group->cardAt(c);
        // Placeholders are left out, yet a group with no other cards still adds an empty entry.
        if (!card->destroyPending() && !card->gameObject().compareTag("placeholder")) codes.push_back(card->cardCode());
      }
      groups.push_back(codes);
    }
    return groups;
  }
  void tapPath(const std::string& path) {
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(tester.tap(path)) << path;
    tester.frames(1);
  }
};

inline PlayerData resultOf(std::string id, std::string name, std::string result, int points, std::string amount) {
  PlayerData p = player(std::move(id), std::move(name));
  p.playerResult = std::move(result);
  p.points = points;
  p.amount = std::move(amount);
  return p;
}

inline BalanceData collected(int roundIndex) {
  BalanceData b;
  b.roundIndex = roundIndex;
  b.isWon = true;
  b.isCollectAllowed = true;
  return b;
}

}  // namespace Velmora::Rummy::test
