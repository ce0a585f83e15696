// Two tables on the real table screen: a room joined while the screen is shown opens beside
// the first, both follow their own rooms, only the one in front is heard and answers the back
// key, and closing it brings the other back.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "app/SoundsManager.hpp"
#include "engine/input/HitTester.hpp"
#include "engine/ui/Image.hpp"
#include "net/client/Client.hpp"
#include "net/client/GameRooms.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/rooms/TableSwitcher.hpp"
#include "rummy/table/RoomManager.hpp"

namespace Velmora::Rummy::test {
namespace {

class SeveralTablesTest : public TableScreenTest {
 protected:
  [[nodiscard]] MultipleRoomsHandler& tables() const {
    return *tester.world().find("Rooms")->getComponent<MultipleRoomsHandler>();
  }
  [[nodiscard]] RoomManager& tableOf(const std::string& roomId) const { return *tables().getRoomManager(roomId); }
  void feedTo(Corvane::Room& target, const std::string& type, TableInfo info) {
    info.type = type;
    target.responseHandler().CheckAndCallResponseMethod(type, tp::json::toJson(info));
    tester.frames(1);
  }
  // The tables a button sound is heard from (a table behind plays at volume 0).
  [[nodiscard]] std::vector<std::string> heardFrom() {
    std::vector<std::string> heard;
    for (const auto& room : tables().rooms) {
      headless.audio.clearEvents();
      room->soundsManager->PlayButtonSound();
      for (const auto& event : headless.audio.events()) {
        if (event.kind == tp::engine::HeadlessAudio::Event::Kind::Play && event.volume > 0.0f)
          heard.push_back(room->roomRef->roomId);
      }
    }
    return heard;
  }

  std::shared_ptr<Corvane::Room> second =
      std::make_shared<Corvane::Room>("room8", std::map<std::string, std::string>{}, std::vector<std::string>{});
};

TEST_F(SeveralTablesTest, ASecondTableOpensInFrontAndBothKeepTheirOwnGames) {
  deal();
  const std::size_t asked = sentOf("table_info").size();
  Corvane::GameRooms::OnRoomJoined.invoke(second);
  tester.frames(2);
  ASSERT_EQ(tables().rooms.size(), 2u);
  EXPECT_EQ(tables().activeRoom.get(), &tableOf("room8"));
  EXPECT_EQ(sentOf("table_info").size(), asked + 1);  // the new table asks for its state
  EXPECT_EQ(heardFrom(), std::vector<std::string>{"room8"});

  TableInfo info;
  info.roundIndex = 1;
  info.jokerCards = {"JJ", "4D"};
  info.players = {player("p7", "Kiran"), player("me", "Me", kHand13)};
  feedTo(*second, "table_info", info);
  tester.advance(12.0);
  EXPECT_EQ(tableOf("room8").table->jokers.jokerCards, info.jokerCards);
  EXPECT_EQ(tableOf("room7").table->jokers.jokerCards, (std::vector<std::string>{"JJ", "8S"}));
  // The table behind still follows its clock.
  clock("clock", "p1", 17);
  EXPECT_EQ(tableOf("room7").manager->ClockText->text, "17");
  EXPECT_NE(tableOf("room8").manager->ClockText->text, "17");

  // The back key asks the table in front only.
  tester.pressBack();
  tester.advance(0.5);
  const auto& canvasOf = [](RoomManager& r) -> tp::engine::GameObject& { return *r.FxParent; };
  const auto dialogsOn = [](tp::engine::GameObject& canvas) {
    int n = 0;
    for (std::size_t i = 0; i < canvas.childCount(); ++i)
      n += canvas.child(i).name() == "DialogBox" && !canvas.child(i).destroyPending() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(dialogsOn(canvasOf(tableOf("room8"))), 1);
  EXPECT_EQ(dialogsOn(canvasOf(tableOf("room7"))), 0);
  // Leaving it closes that table only and brings the first back to the front.
  tp::engine::GameObject& box = *canvasOf(tableOf("room8")).find("DialogBox");
  tester.pointer().click(box.find("Box/YesBtn")->transform().position());
  tester.frames(3);
  EXPECT_EQ(sentOf("player_left").size(), 1u);
  ASSERT_EQ(tables().rooms.size(), 1u);
  EXPECT_EQ(tables().activeRoom.get(), &tableOf("room7"));
  EXPECT_EQ(heardFrom(), std::vector<std::string>{"room7"});
  EXPECT_EQ(closed, 0);  // a table is still open
}

TEST_F(SeveralTablesTest, TheTableSwitcherShowsTheOpenTablesAndBringsATappedOneToTheFront) {
  deal();
  const tp::engine::GameObject& strip = *tester.world().find("TableSwitcher/Tabs");
  EXPECT_FALSE(strip.activeInHierarchy()) << "one table needs no switcher";
  Corvane::GameRooms::OnRoomJoined.invoke(second);
  tester.frames(2);
  ASSERT_TRUE(strip.activeInHierarchy());
  const auto& switcher = *tester.world().find("TableSwitcher")->getComponent<TableSwitcher>();
  const auto look = [&] {
    std::vector<std::pair<std::string, std::string>> tabs;
    for (const auto& tab : switcher.tabs())
      tabs.emplace_back(tab.label->text, tab.button->getComponent<tp::engine::Image>()->sprite);
    return tabs;
  };
  using Tabs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(look(), (Tabs{{"Table 1", TableSwitcher::kBehindSprite}, {"Table 2", TableSwitcher::kFrontSprite}}));

  // The player's turn comes at the table behind: its tab says so.
  clock("clock", "me", 20);
  EXPECT_TRUE(switcher.tabs()[0].badge->activeSelf());
  EXPECT_FALSE(switcher.tabs()[1].badge->activeSelf());

  // A tap on its tab (the strip is drawn above both tables) brings it to the front, alone heard.
  ASSERT_TRUE(tester.tap("TableSwitcher/Tabs/Table1"));
  tester.frames(1);
  EXPECT_EQ(tables().activeRoom.get(), &tableOf("room7"));
  EXPECT_EQ(heardFrom(), std::vector<std::string>{"room7"});
  EXPECT_EQ(look(), (Tabs{{"Table 1", TableSwitcher::kFrontSprite}, {"Table 2", TableSwitcher::kBehindSprite}}));
  EXPECT_FALSE(tableOf("room8").manager->isInFront);
  // The table in front takes the taps: its deck is on top where both tables have one.
  const tp::engine::GameObject* top = tp::engine::HitTester::topmost(
      tester.world(), tableOf("room7").table->Table_Deck->transform().worldRect().center());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top, tableOf("room7").table->Table_Deck.get());

  // The master server's answer about the table behind opens a dialog there: its tab says so.
  clock("clock", "p1", 20);
  EXPECT_FALSE(switcher.tabs()[1].badge->activeSelf());
  CheckRoom closedRoom;
  closedRoom.type = "check_room";
  closedRoom.roomId = "room8";
  tables().CheckRoomResponse(tp::json::toJson(closedRoom));
  tester.frames(1);
  EXPECT_TRUE(switcher.tabs()[1].badge->activeSelf());
  EXPECT_FALSE(switcher.tabs()[0].badge->activeSelf());

  // Back to the second, then closing it leaves one table and no switcher.
  ASSERT_TRUE(tester.tap("TableSwitcher/Tabs/Table2"));
  tester.frames(1);
  EXPECT_EQ(tables().activeRoom.get(), &tableOf("room8"));
  tableOf("room8").onCloseTable.invoke();
  tester.frames(2);
  EXPECT_EQ(tables().rooms.size(), 1u);
  EXPECT_FALSE(strip.activeInHierarchy());
  EXPECT_TRUE(switcher.tabs().size() == 1u && switcher.tabs()[0].label->text == "Table 1");
}

TEST_F(SeveralTablesTest, AfterAReconnectionTheMasterServerIsAskedAboutBothTables) {
  deal();
  Corvane::GameRooms::OnRoomJoined.invoke(second);
  tester.frames(2);
  std::vector<std::string> toMaster;
  tables().sendToMaster = [&](const std::string& json) { toMaster.push_back(json); };
  Corvane::Client::onGameServerConnected.invoke(true);
  ASSERT_EQ(toMaster.size(), 2u);
  EXPECT_NE(toMaster[0].find("\"room7\""), std::string::npos);
  EXPECT_NE(toMaster[1].find("\"room8\""), std::string::npos);
  EXPECT_EQ(tables().rooms.size(), 2u);  // both stay open while the answers are awaited
}

TEST_F(SeveralTablesTest, TheAddTableButtonSearchesWithTheLastRoomParameters) {
  deal();
  LocalVariable::RoomParameters = {{"game_type", "pool101"},
                                   {"max_players", "6"},
                                   {"min_players", "2"},
                                   {"remove_player_time", "30"},
                                   {"room_destroy_time", "60"}};
  std::vector<std::map<std::string, std::string>> searches;
  tables().findRoom = [&](const std::map<std::string, std::string>& parameters, int, int, int, int) {
    searches.push_back(parameters);
  };
  ASSERT_TRUE(tester.tap("Canvas/Table/AddTableBtn"));
  tester.frames(1);
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0], LocalVariable::RoomParameters);
}

}  // namespace
}  // namespace Velmora::Rummy::test
