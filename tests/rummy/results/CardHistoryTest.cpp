// The open-deck and player-history panels, refreshed from the card history of the table.

#include "tests/rummy/results/PanelsFixture.hpp"

#include "rummy/table/RoomManager.hpp"

namespace Velmora::Rummy::test {
namespace {

class CardHistoryTest : public PanelsTest {
 protected:
  void refresh(ServerResponses::CardHistory record) {
    tester.world().find("RoomManager")->getComponent<RoomManager>()->onCardHistory.invoke(record);
    tester.frames(12);
  }
  // Per suit list: each rank row as its code and slot texts.
  [[nodiscard]] std::vector<std::pair<std::string, std::vector<std::string>>> suitRows(std::size_t suit) const {
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    tp::engine::GameObject& parent = *panel<CardHistory>().OpenDeck_Parents[suit];
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
      if (parent.child(i).destroyPending()) continue;
      auto* row = parent.child(i).getComponent<OpenDeck_Card>();
      rows.emplace_back(row->cardName, row->slotTexts());
    }
    return rows;
  }
  [[nodiscard]] static std::vector<std::string> cardsIn(tp::engine::GameObject& container) {
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < container.childCount(); ++i) {
      if (!container.child(i).destroyPending())
        codes.push_back(container.child(i).getComponent<CardManager>()->cardCode());
    }
    return codes;
  }
  [[nodiscard]] std::vector<std::pair<std::string, std::vector<std::string>>> playerRows() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    tp::engine::GameObject& parent = *panel<CardHistory>().PlayerHistory_Parent;
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
      if (parent.child(i).destroyPending()) continue;
      auto* row = parent.child(i).getComponent<PlayerCard_History>();
      rows.emplace_back(row->PlayerName->text, cardsIn(*row->CardsParent));
    }
    return rows;
  }
};

using Rows = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST_F(CardHistoryTest, EachSuitCountsTheCopiesOnTheOpenPileInOrderOfFirstDiscard) {
  deal();
  refresh({{"7H", "TD", "KH", "7H", "JJ", "5S"}, {}});
  EXPECT_EQ(suitRows(0), (Rows{{"7H", {"7", "7"}}, {"KH", {"K", ""}}}));
  EXPECT_EQ(suitRows(1), (Rows{{"TD", {"10", ""}}}));
  EXPECT_TRUE(suitRows(2).empty());
  EXPECT_EQ(suitRows(3), (Rows{{"5S", {"5", ""}}}));
  // The printed joker is on the pile row only.
  EXPECT_EQ(cardsIn(*panel<CardHistory>().HistoryParent),
            (std::vector<std::string>{"7H", "TD", "KH", "7H", "JJ", "5S"}));

  // Cards picked up from the pile lose their rows; the others keep their places.
  refresh({{"TD", "KH", "3H"}, {}});
  EXPECT_EQ(suitRows(0), (Rows{{"KH", {"K", ""}}, {"3H", {"3", ""}}}));
  EXPECT_EQ(suitRows(1), (Rows{{"TD", {"10", ""}}}));
  EXPECT_TRUE(suitRows(3).empty());
  EXPECT_EQ(cardsIn(*panel<CardHistory>().HistoryParent), (std::vector<std::string>{"TD", "KH", "3H"}));
}

TEST_F(CardHistoryTest, PlayerRowsKeepTheirOrderAndNewPlayersJoinAtTheEnd) {
  deal();
  refresh({{}, {{"p1", "Asha", {"7H"}}, {"p2", "Ravi", {"TD"}}}});
  EXPECT_EQ(playerRows(), (Rows{{"Asha", {"7H"}}, {"Ravi", {"TD"}}}));
  // Two records close together run one after the other, the later one winning.
  tester.world()
      .find("RoomManager")
      ->getComponent<RoomManager>()
      ->onCardHistory.invoke({{}, {{"p3", "Kiran", {"5S"}}, {"p1", "Asha", {"7H", "3C"}}}});
  refresh({{}, {{"p1", "Asha", {"7H", "3C", "4C"}}}});
  EXPECT_EQ(playerRows(), (Rows{{"Asha", {"7H", "3C", "4C"}}, {"Ravi", {"TD"}}, {"Kiran", {"5S"}}}));
  EXPECT_FLOAT_EQ(panel<CardHistory>().PlayerHistory_Parent->child(0).find("Cards")->child(0).transform().localScale.x,
                  CardHistory::kPlayerCardScale);

  // A new deal empties both panels.
  deal();
  tester.frames(2);
  EXPECT_TRUE(playerRows().empty());
  EXPECT_TRUE(suitRows(0).empty());
}

TEST_F(CardHistoryTest, HistorySlidesInAndOutWholeAndIgnoresPressesDuringASlide) {
  deal();
  auto& history = panel<CardHistory>();
  EXPECT_FALSE(history.isActive());
  tapPath("Canvas/Table/HistoryBtn");
  EXPECT_TRUE(history.isAnimating());
  history.HideHistory();  // during the slide in: ignored
  tester.advance(1.0);
  EXPECT_TRUE(shown("Canvas/OpenDeckPanel"));
  EXPECT_TRUE(shown("Canvas/PlayerHistoryPanel"));
  EXPECT_EQ(tester.object("Canvas/OpenDeckPanel").transform().anchoredPosition.x, history.openDeckBox.showPos.x);

  tester.pressBack();  // the back key closes the panels before anything else
  tester.advance(1.0);
  EXPECT_FALSE(history.isActive());
  EXPECT_TRUE(dialogs().empty());
}

}  // namespace
}  // namespace Velmora::Rummy::test
