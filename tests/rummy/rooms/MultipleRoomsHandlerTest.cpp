// Several open tables: the one in front, closing, the master-server check and the search for
// a further table. Each table here is a bare bundle with its own sound player and dialogs.

#include "app/GameFX.hpp"
#include "app/GeneralFX.hpp"
#include "app/SoundsManager.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/testing/ScreenTester.hpp"
#include "engine/ui/Text.hpp"
#include "net/client/Client.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/table/RoomManager.hpp"
#include "session/LocalVariable.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace Velmora::Rummy::test {
namespace {

using tp::engine::GameObject;
using Kind = tp::engine::HeadlessAudio::Event::Kind;

// The tests tell rooms apart by id alone, so the other two constructor arguments stay empty.
std::shared_ptr<Corvane::Room> roomNamed(const std::string& id) {
  return std::make_shared<Corvane::Room>(id, std::map<std::string, std::string>{}, std::vector<std::string>{});
}

// Builds a screen with one handler and replaces its links to the outside with lambdas that record
// the call: messages to the master server, searches for a table and returns to the main scene.
// Each test then reads those records.
class MultipleRoomsHandlerTest : public ::testing::Test {
 protected:
  MultipleRoomsHandlerTest() {
    // These are static values shared by the whole test program, so they are reset before and after
    // each test. The id set next is the one expected as ConnectionId in the messages.
    LocalVariable::reset();
    LocalVariable::serverID = "me";
    tester.registerScreen("Tables", [this](tp::engine::World& w) {
      GameObject& holder = w.createObject("GeneralManager");
      holder.addComponent<GeneralFX>(headless.services());
      GameObject& canvas = w.createObject("Canvas");
      canvas.transform().stretchToParent();
      GameObject& loading = canvas.addChild("Loading");
      GameObject& screen = w.createObject("Rooms");
      auto& handler = screen.addComponent<MultipleRoomsHandler>();
      handler.RoomParentTransform = &canvas;
      handler.InitialLoadingScreen = &loading;
      handler.firstRoom = [] { return roomNamed("r1"); };
      handler.sendToMaster = [this](const std::string& json) { toMaster.push_back(json); };
      // Keeps the number of parameters and the four limits in the order received, so swapped
      // arguments would show up in the search test.
      handler.findRoom = [this](const std::map<std::string, std::string>& parameters, int max, int min, int remove,
                                int destroy) {
        searches.push_back({parameters.size(), max, min, remove, destroy});
      };
      handler.openMainScene = [this] { ++mainScene; };
      // The explicit reference return type matters: without it the lambda would deduce a plain
      // RoomManager and return by value. The object is named after the room id, and the tests find
      // tables by that path.
      handler.roomTemplate = [this](const std::shared_ptr<Corvane::Room>& room, GameObject& parent) -> RoomManager& {
        GameObject& table = parent.addChild("Table_" + room->roomId);
        table.transform().stretchToParent();
        auto& bundle = table.addComponent<RoomManager>();
        bundle.soundsManager = &table.addComponent<SoundsManager>(headless.audio, std::vector<std::string>{"button"});
        bundle.gameFX = &table.addComponent<GameFX>();
        bundle.FxParent = &table;
        return bundle;
      };
    });
    tester.loadScreen("Tables");
    tester.frames(2);
  }
  ~MultipleRoomsHandlerTest() override { LocalVariable::reset(); }

  [[nodiscard]] MultipleRoomsHandler& handler() const {
    return *tester.world().find("Rooms")->getComponent<MultipleRoomsHandler>();
  }
  [[nodiscard]] std::vector<std::string> openRooms() const {
    std::vector<std::string> ids;
    for (const auto& room : handler().rooms) ids.push_back(room->roomRef->roomId);
    return ids;
  }
  // How many tables a button sound is heard from (a table behind plays at volume 0).
  [[nodiscard]] int audibleTables() {
    // Starts from an empty log, presses once per open table and counts the plays with a volume
    // above zero. A result of 1 means that a single table can be heard.
    headless.audio.clearEvents();
    for (const auto& room : handler().rooms) room->soundsManager->PlayButtonSound();
    int heard = 0;
    for (const auto& event : headless.audio.events()) heard += event.kind == Kind::Play && event.volume > 0.0f ? 1 : 0;
    return heard;
  }
  // Looks only at direct children of the table. A table that does not exist gives an empty list,
  // just like a table without dialogs.
  [[nodiscard]] std::vector<std::string> dialogsUnder(const std::string& roomId) const {
    std::vector<std::string> found;
    GameObject* table = tester.world().find("Canvas/Table_" + roomId);
    for (std::size_t i = 0; table != nullptr && i < table->childCount(); ++i) {
      GameObject& child = table->child(i);
      if (child.name() == "DialogBox" && !child.destroyPending())
        found.push_back(child.find("Box/Message")->getComponent<tp::engine::Text>()->text);
    }
    return found;
  }
  // Sends the reply as JSON text, so the handler's parsing is tested along with its decision.
  void answer(const std::string& roomId, bool exists, bool found) {
    CheckRoom reply;
    reply.type = "check_room";
    reply.roomId = roomId;
    reply.isRoomExist = exists;
    reply.isPlayerFound = found;
    handler().CheckRoomResponse(tp::json::toJson(reply));
    tester.frames(2);
  }

  struct Search {
    std::size_t keys;
    int max, min, remove, destroy;
  };

  // Mutable, so that const readers such as openRooms get a tester they can use freely. It is
  // declared before headless, whose clock lambda reads it.
  mutable tp::engine::ScreenTester tester{{1920.0f, 1080.0f}};
  tp::engine::HeadlessServices headless{[this] { return tester.clock().now(); }};
  std::vector<std::string> toMaster;
  std::vector<Search> searches;
  int mainScene = 0;
};

// Joining r2 a second time must not open another table: the list keeps its opening order while
// activeRoom, the audible table and the drawing order all move to r2.
TEST_F(MultipleRoomsHandlerTest, TheFirstTableOpensAtOnceAndEachNewOneComesToTheFront) {
  EXPECT_EQ(openRooms(), std::vector<std::string>{"r1"});
  EXPECT_FALSE(tester.isActive("Canvas/Loading"));
  EXPECT_EQ(MultipleRoomsHandler::instance(), &handler());
  handler().onRoomJoinedSuccess(roomNamed("r2"));
  handler().onRoomJoinedSuccess(roomNamed("r3"));
  handler().onRoomJoinedSuccess(roomNamed("r2"));  // already open: brought to the front only
  EXPECT_EQ(openRooms(), (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(handler().activeRoom.get(), handler().getRoomManager("r2"));
  EXPECT_EQ(audibleTables(), 1);
  // Drawn above the others.
  GameObject& canvas = *tester.world().find("Canvas");
  // Later children are drawn over earlier ones, so the table in front has to be the last child.
  EXPECT_EQ(&canvas.child(canvas.childCount() - 1), &handler().getRoomManager("r2")->gameObject());
}

// Closes one table through its own event and the others through CloseRoom. After r3 the front goes
// to r1, the first opened, and not to its neighbour r2. The main scene opens once, when no table
// is left.
TEST_F(MultipleRoomsHandlerTest, ClosingTheTableInFrontBringsTheFirstOpenedOneAndTheLastReturnsToTheLobby) {
  handler().onRoomJoinedSuccess(roomNamed("r2"));
  handler().onRoomJoinedSuccess(roomNamed("r3"));
  handler().getRoomManager("r3")->onCloseTable.invoke();
  tester.frames(1);
  EXPECT_EQ(openRooms(), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_FALSE(tester.exists("Canvas/Table_r3"));
  EXPECT_EQ(handler().activeRoom.get(), handler().getRoomManager("r1"));
  EXPECT_EQ(audibleTables(), 1);
  EXPECT_EQ(mainScene, 0);
  handler().CloseRoom(*handler().getRoomManager("r1"));
  handler().CloseRoom(*handler().getRoomManager("r2"));
  EXPECT_TRUE(openRooms().empty());
  EXPECT_EQ(mainScene, 1);
}

// Going to the background sends nothing; coming back sends one question per table, in opening
// order. A reconnection asks again, taking the total from 2 to 4.
TEST_F(MultipleRoomsHandlerTest, TheMasterServerIsAskedAboutEveryTableAndItsAnswersShowUnderTheirTables) {
  handler().onRoomJoinedSuccess(roomNamed("r2"));
  tester.world().application().onPause.invoke(true);
  EXPECT_TRUE(toMaster.empty());
  tester.world().application().onPause.invoke(false);  // back from the background
  ASSERT_EQ(toMaster.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto sent = boost::json::parse(toMaster[i]).as_object();
    EXPECT_EQ(sent.at("type").as_string(), "check_room");
    EXPECT_EQ(sent.at("ConnectionId").as_string(), "me");
    EXPECT_EQ(sent.at("roomId").as_string(), i == 0 ? "r1" : "r2");
  }
  Corvane::Client::onGameServerConnected.invoke(false);  // a first connection is no reconnection
  EXPECT_EQ(toMaster.size(), 2u);
  Corvane::Client::onGameServerConnected.invoke(true);
  EXPECT_EQ(toMaster.size(), 4u);

  // Existing and found is the good answer and shows nothing. Further down, a room that exists
  // without the player gives the removed message, and a room that no longer exists gives the
  // closed one, each under its own table.
  answer("r1", true, true);
  answer("gone", false, false);  // no such table open: nothing
  EXPECT_TRUE(dialogsUnder("r1").empty());
  answer("r1", true, false);
  answer("r2", false, false);
  EXPECT_EQ(dialogsUnder("r1"), std::vector<std::string>{MultipleRoomsHandler::kRemovedFromRoom});
  EXPECT_EQ(dialogsUnder("r2"), std::vector<std::string>{MultipleRoomsHandler::kRoomClosed});
  EXPECT_EQ(openRooms().size(), 2u);  // the tables stay until the player leaves
  // No expectation follows: the test passes if the call returns, since an exception escaping here
  // would fail it.
  handler().CheckRoomResponse("{not json");
}

TEST_F(MultipleRoomsHandlerTest, AFurtherTableIsSearchedWithTheLastParametersOrNotAtAll) {
  LocalVariable::RoomParameters = {
      {"max_players", "6"}, {"min_players", "2"}, {"remove_player_time", "30"}, {"room_destroy_time", "60"}};
  EXPECT_TRUE(handler().AddNewRoom());
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].keys, 4u);
  EXPECT_EQ(searches[0].max, 6);
  EXPECT_EQ(searches[0].min, 2);
  EXPECT_EQ(searches[0].remove, 30);
  EXPECT_EQ(searches[0].destroy, 60);
  // One bad value at a time: empty, a word, and a number with trailing text. "60s" must be refused
  // and not read as 60. The copy restores the good set, so a refusal can only come from the key
  // under test.
  for (const auto& [key, bad] : std::vector<std::pair<std::string, std::string>>{
           {"max_players", ""}, {"min_players", "two"}, {"room_destroy_time", "60s"}}) {
    auto parameters = LocalVariable::RoomParameters;
    LocalVariable::RoomParameters[key] = bad;
    EXPECT_FALSE(handler().AddNewRoom()) << key;
    LocalVariable::RoomParameters = parameters;
  }
  LocalVariable::RoomParameters.erase("remove_player_time");
  EXPECT_FALSE(handler().AddNewRoom());
  // Still the one search from the first call: a refused request never reaches findRoom.
  EXPECT_EQ(searches.size(), 1u);
}

}  // namespace
}  // namespace Velmora::Rummy::test
