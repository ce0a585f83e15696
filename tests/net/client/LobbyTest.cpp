/*
 * Runs the client's room handling against scripted servers on local TCP ports: one plays the
 * master, which assigns rooms, and others play the game servers that host them. A test sends a
 * request, scripts the answer and pumps the client until the expected frames or events appear. It
 * then checks what reached each server, which rooms are joined and which connections remain. Most
 * tests start from LobbyFlow, which is already connected to the master as "u7".
 */
#include "tests/net/client/ClientFixture.hpp"
#include "tests/net/client/ScriptedServer.hpp"

#include "net/client/GameRooms.hpp"
#include "net/client/Lobby_main.hpp"
#include "net/client/Room.hpp"
#include "net/shared/ServerBase.hpp"

namespace Corvane::test {
namespace {

using S = ScriptedServer;

// A sample application message. It adds one field to ServerBase, so tests can check that base
// fields are written along with its own.
struct DrawCard : ServerBase {
  std::string card;
};
// Serialization sees the members listed here, base class first, which gives type, ConnectionId and
// then card. A field added to the struct must be added here too, or it will not be sent.
BOOST_DESCRIBE_STRUCT(DrawCard, (ServerBase), (card))

std::string textOf(const S::Bytes& body, std::size_t skipStrings = 0) {
  // A body starts with an int, followed by strings, and reads advance through it in order. Room
  // messages hold the room ID before the JSON, so skipStrings = 1 returns the JSON and 0 the ID.
  Packet p(body);
  p.ReadInt();
  for (std::size_t i = 0; i < skipStrings; ++i) (void)p.ReadString();
  return p.ReadString();
}

std::int32_t kindOf(const S::Bytes& body) { return Packet(body).ReadInt(); }

// The player list contains "u7", the ID this client connects with. The port is a parameter because
// each scripted server has its own.
std::string roomSuccess(const std::string& roomId, int port) {
  return R"({"type":"room_success","ConnectionId":"","room":{"roomId":")" + roomId +
         R"(","isOpen":true,"parameters":{"game":"points"},"players":["u7","p2"]},"IP":"127.0.0.1","Port":)" +
         std::to_string(port) + "}";
}

class LobbyFlow : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    initialize(master.port());
    GameRooms::OnRoomJoined.add([this](const std::shared_ptr<Room>& room) { joined.push_back(room->roomId); });
    Client::ConnectToServer("127.0.0.1", master.port(), {ConnectionProtocols::TCP}, true, "u7");
    // Waiting for the master's connection event gives a fixed start: events holds one entry, so a
    // test expecting one game server waits for two. A failed assertion here also keeps the test
    // body from running.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  }

  // Sends the master's answer without a request before it; the client joins a room on the answer
  // alone.
  void answerRoom(const std::string& roomId) { master.sendFrame(0, 4, S::text(roomSuccess(roomId, game.port()))); }

  S master{S::Options{}};
  S game{S::Options{}};
  std::vector<std::string> joined;
};

TEST_F(LobbyFlow, FindRoomThenRoomSuccessJoinsTheGameServerWithTheMastersConnectionId) {
  // The last two arguments are removePlayerTime (30) and timeToDestroy (60), while the JSON lists
  // them the other way round.
  GameRooms::FindRoom({{"game", "points"}}, 4, 2, 30, 60);
  ASSERT_TRUE(pumpUntil([&] { return master.frames(0).size() == 2; }));
  // Frame 0 is the registration sent on connecting, so the first request is at index 1.
  const S::Bytes request = master.frames(0).at(1);
  EXPECT_EQ(kindOf(request), 4);
  EXPECT_EQ(textOf(request), R"({"type":"find_room","ConnectionId":"u7","maxPlayers":4,"minPlayers":2,)"
                             R"("timeToDestroy":60,"removePlayerTime":30,"parameters":{"game":"points"}})");

  answerRoom("R1");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(joined, (std::vector<std::string>{"R1"}));
  EXPECT_EQ(events.back(), "game+");
  // The game server is given the same ID the master knows, so both can refer to one player.
  EXPECT_EQ(game.frames(0).at(0), S::join({S::number(1), S::number(1), S::text("u7")}));
  ASSERT_TRUE(GameRooms::GetActiveRoom());
  EXPECT_EQ(GameRooms::GetActiveRoom()->players, (std::vector<std::string>{"u7", "p2"}));
  EXPECT_TRUE(Client::isGameServerConnected());
}

TEST_F(LobbyFlow, TwoAnswersGiveTwoRoomsTheLaterActiveAndRoomMessagesGoByRoomId) {
  answerRoom("R1");
  answerRoom("R2");
  ASSERT_TRUE(pumpUntil([&] { return joined.size() == 2 && events.size() == 2; }));
  EXPECT_EQ(GameRooms::GetActiveRoomsCount(), 2u);
  EXPECT_EQ(GameRooms::GetActiveRoom()->roomId, "R2");
  // Both rooms name the same game server, so the second join reuses the connection and raises no
  // further event.
  EXPECT_EQ(game.connectionCount(), 1u);
  GameRooms::SetRoomsAsActive("R1");
  EXPECT_EQ(Lobby_main::ActiveRoomID(), "R1");
  // An unknown ID leaves the active room as it was rather than clearing it.
  GameRooms::SetRoomsAsActive("nope");
  EXPECT_EQ(Lobby_main::ActiveRoomID(), "R1");

  std::vector<std::string> calls;
  GameRooms::GetRoom("R1")->AddResponseListener("draw_card",
                                                [&](const std::string& json) { calls.push_back("R1 " + json); });
  GameRooms::GetRoom("R2")->AddResponseListener("draw_card",
                                                [&](const std::string& json) { calls.push_back("R2 " + json); });
  Client::AddPermanentResponseListener("draw_card",
                                       [&](const std::string& json) { calls.push_back("client " + json); });
  const std::string draw = R"({"type":"draw_card","card":"AH"})";
  // Both messages use one connection and so arrive in order: once R1's listener has run, R9's
  // message has already been handled.
  game.sendFrame(0, 5, S::join({S::text("R9"), S::text(draw)}));  // not joined: ignored
  game.sendFrame(0, 5, S::join({S::text("R1"), S::text(draw)}));
  ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
  // Extra time for deliveries that should not happen, to R2's listener or to the client-wide one.
  runner.advance(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"R1 " + draw}));

  DrawCard record;
  record.type = "draw_card";
  record.card = "JJ";
  GameRooms::GetRoom("R2")->sendData(record, ConnectionProtocols::TCP);
  ASSERT_TRUE(pumpUntil([&] { return game.frames(0).size() == 2; }));
  const S::Bytes sent = game.frames(0).at(1);
  EXPECT_EQ(kindOf(sent), 5);
  EXPECT_EQ(textOf(sent), "R2");
  // The typed overload writes the record as it is: ConnectionId stays empty because nobody set it.
  EXPECT_EQ(textOf(sent, 1), R"({"type":"draw_card","ConnectionId":"","card":"JJ"})");
}

TEST_F(LobbyFlow, LeavingTheLastRoomClosesGameServerConnectionsOnly) {
  answerRoom("R1");
  answerRoom("R2");
  ASSERT_TRUE(pumpUntil([&] { return joined.size() == 2 && events.size() == 2; }));

  // The request goes to the game server, but the room is dropped on the master's notice. Until
  // then it still counts as joined.
  GameRooms::GetRoom("R1")->LeaveRoom();
  ASSERT_TRUE(pumpUntil([&] { return game.frames(0).size() == 2; }));
  EXPECT_EQ(kindOf(game.frames(0).at(1)), 4);
  EXPECT_EQ(textOf(game.frames(0).at(1)), R"({"type":"leave_room","ConnectionId":"u7","roomId":"R1"})");
  EXPECT_EQ(GameRooms::GetActiveRoomsCount(), 2u);  // joined until the master confirms

  auto destroyed = [](const std::string& room, const std::string& player) {
    return S::text(R"({"type":"destroy_room_success","roomID":")" + room + R"(","playerID":")" + player + "\"}");
  };
  master.sendFrame(0, 4, destroyed("R1", "someone-else"));
  master.sendFrame(0, 4, destroyed("R1", "u7"));
  ASSERT_TRUE(pumpUntil([&] { return GameRooms::GetActiveRoomsCount() == 1; }));
  // R2 is hosted by the same server, so its connection has to outlive R1.
  EXPECT_TRUE(Client::isGameServerConnected());

  master.sendFrame(0, 4, destroyed("R2", "u7"));
  ASSERT_TRUE(pumpUntil([&] { return GameRooms::GetActiveRoomsCount() == 0; }));
  // With no room left, the game connection is closed while the master's stays, ready for the next
  // room request.
  EXPECT_EQ(events.back(), "game-");
  EXPECT_FALSE(Client::isGameServerConnected());
  EXPECT_TRUE(Client::isMasterConnected());
  EXPECT_EQ(GameRooms::GetActiveRoom(), nullptr);
  EXPECT_EQ(Lobby_main::ActiveRoomID(), "");
  EXPECT_EQ(NetworkChecker::connectionCount(), 1u);
  EXPECT_TRUE(GameRooms::GetAllActiveRooms().empty());
}

TEST_F(LobbyFlow, EachRoomTalksToTheGameServerHostingItWhenTablesSitOnTwoServers) {
  S other{S::Options{}};
  answerRoom("R1");
  master.sendFrame(0, 4, S::text(roomSuccess("R2", other.port())));  // the second table lands elsewhere
  // Three events: the master, then one for each of the two game servers.
  ASSERT_TRUE(pumpUntil([&] { return joined.size() == 2 && events.size() == 3; }));
  EXPECT_EQ(GameRooms::GetActiveRoom()->roomId, "R2");

  // R2 is the active room at this point, so these two sends would go to the wrong server if
  // routing followed the active room and not the room they are called on.
  GameRooms::GetRoom("R1")->sendData(R"({"type":"drop_card","card":"AH"})", ConnectionProtocols::TCP);
  GameRooms::GetRoom("R1")->LeaveRoom();
  GameRooms::GetRoom("R2")->sendData(R"({"type":"draw_card"})", ConnectionProtocols::TCP);
  ASSERT_TRUE(pumpUntil([&] { return game.frames(0).size() == 3 && other.frames(0).size() == 2; }));
  EXPECT_EQ(textOf(game.frames(0).at(1)), "R1");
  EXPECT_EQ(textOf(game.frames(0).at(1), 1), R"({"type":"drop_card","card":"AH"})");
  EXPECT_EQ(textOf(game.frames(0).at(2)), R"({"type":"leave_room","ConnectionId":"u7","roomId":"R1"})");
  EXPECT_EQ(textOf(other.frames(0).at(1)), "R2");
  // A stray frame could still be on its way when the wait above ends, so the count is checked
  // again after a pause.
  runner.advance(0.1);
  EXPECT_EQ(other.frames(0).size(), 2u) << "nothing of R1 reached the server that does not host it";
}

TEST_F(LobbyFlow, ARoomSuccessThatDoesNotReadOrNamesNoReachableRoomAddsNoRoomAndConnectsNowhere) {
  const std::string room = R"("room":{"roomId":"R1","players":[]})";
  // Each pair holds an answer and the text its log line must contain. Ports 0 and 95536 lie on
  // either side of the valid range.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"type":"room_success","Port":"many"})", "Port: expected"},
      {R"({"type":"room_success","room":{"roomId":""},"IP":"127.0.0.1","Port":30000})", "the answer names no room"},
      {R"({"type":"room_success",)" + room + R"(,"IP":"","Port":30000})", "the answer names no game server"},
      // 95536 would reach port 30000 once the resolver cut it to 16 bits.
      {R"({"type":"room_success",)" + room + R"(,"IP":"127.0.0.1","Port":95536})",
       "the game server's port 95536 is outside 1..65535"},
      {R"({"type":"room_success",)" + room + R"(,"IP":"127.0.0.1","Port":0})",
       "the game server's port 0 is outside 1..65535"},
  };
  for (const auto& [json, reason] : cases) master.sendFrame(0, 4, S::text(json));
  ASSERT_TRUE(pumpUntil([&] { return countLog("Room Success not readable") == static_cast<int>(cases.size()); }));
  for (const auto& [json, reason] : cases) {
    bool named = false;
    // The reason must stand in a line that begins with the error prefix, so a case rejected on
    // other grounds does not pass.
    for (const auto& line : log)
      named |= line.find("Room Success not readable :: ") == 0 && line.find(reason) != std::string::npos;
    EXPECT_TRUE(named) << json;
  }
  EXPECT_TRUE(joined.empty());
  EXPECT_EQ(GameRooms::GetActiveRoomsCount(), 0u);
  EXPECT_EQ(NetworkChecker::connectionCount(), 1u) << "only the master";
}

TEST_F(LobbyFlow, TextToTheGameServerIgnoresItsAddressAndSentJsonIsLoggedWithTokensMasked) {
  answerRoom("R1");
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  // The tokens sit two levels deep and under two different keys, so masking must search the whole
  // document and not just its top level.
  const std::string json = R"({"type":"bet","seat":{"player":{"playerToken":"tok-123","Token":"t2"}},"amount":5})";
  // The address matches no server here. The text still arrives because it is sent over the
  // connection already open.
  Client::SendDataToGameServer(json, "10.9.9.9:1", ConnectionProtocols::TCP);
  ASSERT_TRUE(pumpUntil([&] { return game.frames(0).size() == 2; }));
  EXPECT_EQ(textOf(game.frames(0).at(1)), json);  // the wire keeps the text as it is
  EXPECT_EQ(countLog(R"(Json sent :: {"type":"bet","seat":{"player":{"playerToken":"***","Token":"***"}},"amount":5})"),
            1);
  for (const auto& line : log) EXPECT_EQ(line.find("tok-123"), std::string::npos) << line;
}

// Uses ClientFixture directly, since LobbyFlow's SetUp requires a master that answers.
TEST_F(ClientFixture, ARoomRequestWhileTheMasterIsDownIsDroppedWithAnErrorAndNoEvent) {
  int port = 0;
  {
    // The server exists just long enough to be given a port. Once the block ends nothing listens
    // there, so connecting fails.
    S gone(S::Options{});
    port = gone.port();
  }
  initialize(port);
  EXPECT_EQ(Client::MyID(), "ID Not Assigned");
  Client::ConnectToServer("127.0.0.1", port, {}, true, "u7");
  GameRooms::FindRoom({}, 2, 1, 0, 0);
  EXPECT_EQ(countLog("Error sending data to server via TCP"), 1);
  // Two seconds give a late connection event the chance to show up before the list is checked.
  runner.advance(2.0);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace Corvane::test
