// A game server's rooms on real loopback sockets: joins sent by a master link, the game
// logic's calls, seats kept through a short absence, the destruction countdown and room
// messages with the sender the server registered.

#include "tests/net/server/ServerFixture.hpp"

#include "net/server/MatchMaking.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/Server.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/shared/FindRoom.hpp"

#include <gmock/gmock.h>

namespace Corvane::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Game logic that writes down what it is told and what its room hears.
class RecordingRoom : public IRoom {
 public:
  explicit RecordingRoom(std::vector<std::string>& calls) : calls_(calls) {}
  void OnRoomCreated(game_server::Room& room) override {
    calls_.push_back("created " + room.roomId());
    // The sender is asked for inside the callback because it belongs to the message being handled;
    // the ConnectionId in the JSON is recorded as it came and plays no part.
    room.AddPermanentResponseListener("move", OnServerResponse(this, "move", [this, &room](const std::string& json) {
                                        calls_.push_back("move from " + room.MessageSender() + " " + json);
                                      }));
  }
  void OnRoomJoined(const std::string& playerId) override { calls_.push_back("joined " + playerId); }
  void OnLeaveRoom(const std::string& playerId) override { calls_.push_back("left " + playerId); }
  void OnRejoinRoom(const std::string& playerId) override { calls_.push_back("rejoined " + playerId); }
  void OnDestroyRoom() override { calls_.push_back("destroyed"); }
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }

 private:
  // Refers to the controller's list, so its rooms write into one sequence that can still be read
  // after a room is gone. The controller must outlive them.
  std::vector<std::string>& calls_;
};

class RecordingController : public IRoomController {
 public:
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<RecordingRoom>(calls);
  }
  std::vector<std::string> calls;
};

// Game logic that answers a player's move as a table does: his own view to him, one text to
// every other player of the room.
class OwnAndOthersRoom : public IRoom {
 public:
  void OnRoomCreated(game_server::Room& room) override {
    room.AddPermanentResponseListener("move", OnServerResponse(this, "move", [&room](const std::string&) {
                                        // When alice moves, she gets "own of alice" and the other
                                        // players get "others of alice", so a text shows both
                                        // whose move it was and which of the two sends carried it.
                                        room.SendDataTo(room.MessageSender(), "own of " + room.MessageSender());
                                        room.SendDataToAllExcept(room.MessageSender(),
                                                                 "others of " + room.MessageSender());
                                      }));
  }
  void OnRoomJoined(const std::string&) override {}
  void OnLeaveRoom(const std::string&) override {}
  void OnRejoinRoom(const std::string&) override {}
  void OnDestroyRoom() override {}
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }
};

class OwnAndOthersController : public IRoomController {
 public:
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<OwnAndOthersRoom>();
  }
};

class GameServerRoomsTest : public ServerFixture {
 protected:
  void SetUp() override {
    // Set before any join, since a new room takes its logic from the controller. Tests that need
    // other logic set their own before their first join.
    MatchMaking::SetRoomController(controller);
    startServer(8, "G");
    master = connectTcp();
    // The id with the link secret after the underscore registers this connection as a master link;
    // the handshake returns the bare id, "GS-link", which the joins then carry as ServerID.
    masterId = handshake(*master, std::string("GS-link_") + kLinkSecret);
  }

  // The master's "join_room" for a player, as it would send it over its link.
  void sendJoin(const std::string& roomId, const std::string& player, int minPlayers = 1, int timeToDestroy = 0,
                int removePlayerTime = 5) {
    Packet join = joinPacket(roomId, player, minPlayers, timeToDestroy, removePlayerTime);
    master->send(join);
    // Once the master has its answer the seat exists, so callers can go on to register the player.
    // Taking the message also clears it from the queue, so a later check for "player_joined" is
    // not met by an old one.
    ASSERT_TRUE(waitForLayerMessage(*master, "player_joined"));
  }

  Packet joinPacket(const std::string& roomId, const std::string& player, int minPlayers = 1, int timeToDestroy = 0,
                    int removePlayerTime = 5) {
    FindRoom request;
    request.ConnectionId = player;
    // Six seats are more than any test here fills (three at most), so no join fails for want of
    // room.
    request.maxPlayers = 6;
    request.minPlayers = minPlayers;
    request.timeToDestroy = timeToDestroy;
    request.removePlayerTime = removePlayerTime;
    request.parameters = {{"game", "points"}};
    RoomInfoRecord room;
    room.roomId = roomId;
    room.ServerIP = "127.0.0.1";
    room.ServerPort = 1;
    room.ServerID = masterId;
    RoomData data;
    // The room and the request are each serialised before they go into RoomData, which is then
    // serialised itself and written as one string of a kind 4 frame.
    data.roomInfo = tp::json::toJson(room);
    data.playerData = tp::json::toJson(request);
    Packet packet(4);
    packet.Write(tp::json::toJson(data));
    return packet;
  }

  // Seats alice and bob in room 101R1 (at least 2 players, destroyed 3 s after falling
  // below), then bob leaves; the master hears it.
  void leaveBelowTheMinimum() {
    sendJoin("101R1", "alice", /*minPlayers=*/2, /*timeToDestroy=*/3);
    sendJoin("101R1", "bob", 2, 3);
    auto bob = connectTcp();
    handshake(*bob, "bob");
    Packet leave(4);
    leave.Write(R"({"type":"leave_room","ConnectionId":"bob","roomId":"101R1"})");
    bob->send(leave);
    // The master's copy shows that the server handled the leave: one player is left where two are
    // needed, so the callers' advance() calls count against the 3 s countdown from here.
    ASSERT_TRUE(waitForLayerMessage(*master, "leave_room"));
  }

  // Kind 5 carries the room id and the message as two strings. No field of the frame names the
  // sender, so the server can only take it from the connection or from the JSON, and tests put
  // false names in the JSON to tell which.
  void sendRoomMessage(FrameTestClient& client, const std::string& roomId, const std::string& json) {
    Packet packet(5);
    packet.Write(roomId);
    packet.Write(json);
    client.send(packet);
  }

  // Held by the test as well as by MatchMaking, so `calls` stays readable after a test sets
  // another controller.
  std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
  std::unique_ptr<FrameTestClient> master;
  std::string masterId;
};

TEST_F(GameServerRoomsTest, AJoinCreatesTheRoomOnceAndTheFirstRegistrationIsNoRejoin) {
  sendJoin("101R1", "alice");
  sendJoin("101R1", "bob");
  auto alice = connectTcp();
  handshake(*alice, "alice");
  // ElementsAre wants exactly these entries in this order: a second "created" would mean that
  // bob's join made a new room, and a "rejoined alice" that her first arrival was taken for a
  // return.
  EXPECT_THAT(controller->calls, ElementsAre("created 101R1", "joined alice", "joined bob"));
  EXPECT_THAT(Matchmaking_main::GetRoomInfo("101R1")->joinedPlayers, ElementsAre("alice", "bob"));
  EXPECT_FALSE(Matchmaking_main::ActivePlayer("alice")->awaitingFirstArrival);
}

TEST_F(GameServerRoomsTest, APlayerBackWithinTheRemoveTimeKeepsHisSeat) {
  sendJoin("101R1", "alice", 1, 0, /*removePlayerTime=*/5);
  auto alice = connectTcp();
  handshake(*alice, "alice");
  alice->close();
  // The server notices the closed socket only while it is pumped. The entry shows that alice's
  // absence has begun, so the time advanced below counts from there.
  ASSERT_TRUE(pumpUntil([] { return !Matchmaking_main::removePlayerDatas().empty(); }));
  advance(3);
  auto back = connectTcp();
  handshake(*back, "alice");
  // With the 3 s before, this makes 8 s, well past the 5 s remove time: had her return not
  // cancelled the removal, "left alice" would show up by now.
  advance(5);
  EXPECT_THAT(controller->calls, ElementsAre("created 101R1", "joined alice", "rejoined alice"));
  EXPECT_THAT(Matchmaking_main::GetRoomInfo("101R1")->joinedPlayers, ElementsAre("alice"));
  EXPECT_THAT(Matchmaking_main::removePlayerDatas(), IsEmpty());
}

TEST_F(GameServerRoomsTest, APlayerAwayLongerLosesHisSeatAndTheMasterIsTold) {
  sendJoin("101R1", "alice", 1, 0, 5);
  sendJoin("101R1", "bob", 1, 0, 5);
  auto alice = connectTcp();
  handshake(*alice, "alice");
  alice->close();
  ASSERT_TRUE(pumpUntil([] { return !Matchmaking_main::removePlayerDatas().empty(); }));
  // 6.5 s is past alice's 5 s remove time. Bob never connects at all, yet has to keep his seat,
  // because an absence starts with a lost connection and not with a seat still waiting for its
  // player.
  advance(6.5);
  auto told = waitForLayerMessage(*master, "leave_room");
  ASSERT_TRUE(told);
  EXPECT_THAT(*told, HasSubstr(R"("ConnectionId":"alice")"));
  EXPECT_THAT(controller->calls, ElementsAre("created 101R1", "joined alice", "joined bob", "left alice"));
  EXPECT_THAT(Matchmaking_main::GetRoomInfo("101R1")->joinedPlayers, ElementsAre("bob"));
}

TEST_F(GameServerRoomsTest, ARoomRefilledBeforeTheCountdownEndsSurvives) {
  // An ASSERT that fails inside the helper ends only the helper; this wrapper ends the test too,
  // before it checks a room that was never set up.
  ASSERT_NO_FATAL_FAILURE(leaveBelowTheMinimum());
  advance(2);
  sendJoin("101R1", "carol", 2, 3);
  // Carol came 2 s into the 3 s countdown and brought the room back to two players. These 3 s make
  // 5 s in all, so a countdown still running would have destroyed the room.
  advance(3);
  ASSERT_NE(Matchmaking_main::GetRoomInfo("101R1"), nullptr);
  EXPECT_THAT(Matchmaking_main::GetRoomInfo("101R1")->joinedPlayers, ElementsAre("alice", "carol"));
  EXPECT_FALSE(master->takeLayerMessage("destroy_room"));
}

TEST_F(GameServerRoomsTest, ARoomLeftBelowItsMinimumIsDestroyedWhenTheCountdownEnds) {
  ASSERT_NO_FATAL_FAILURE(leaveBelowTheMinimum());
  // Checks both sides of the 3 s limit: at 2.5 s the room still stands, and after one more second,
  // at 3.5 s, it is gone.
  advance(2.5);
  EXPECT_NE(Matchmaking_main::GetRoomInfo("101R1"), nullptr);
  advance(1);
  EXPECT_EQ(Matchmaking_main::GetRoomInfo("101R1"), nullptr);
  EXPECT_EQ(controller->calls.back(), "destroyed");
  auto destroyed = waitForLayerMessage(*master, "destroy_room");
  ASSERT_TRUE(destroyed);
  EXPECT_THAT(*destroyed, HasSubstr(R"("roomId":"101R1")"));
  // Alice never left, so her player record has to go together with the room that held her seat.
  EXPECT_EQ(Matchmaking_main::ActivePlayer("alice"), nullptr);
}

TEST_F(GameServerRoomsTest, RoomMessagesCarryTheRegisteredSenderAndOnlyPlayersAreHeard) {
  sendJoin("101R1", "alice");
  auto alice = connectTcp();
  handshake(*alice, "alice");
  auto mallory = connectTcp();
  handshake(*mallory, "mallory");
  // Mallory is registered but has no seat in the room, and naming alice in the JSON must not get
  // the move heard.
  sendRoomMessage(*mallory, "101R1", R"({"type":"move","ConnectionId":"alice"})");
  sendRoomMessage(*alice, "101R1", R"({"type":"move","ConnectionId":"bob"})");
  sendRoomMessage(*alice, "unknown-room", R"({"type":"move","ConnectionId":""})");
  // The join left two entries, so the third is the first move that got through.
  ASSERT_TRUE(pumpUntil([&] { return controller->calls.size() >= 3; }));
  // One more turn of the server, so that a message wrongly let through could still add an entry
  // before the exact list is checked.
  Server::StartListningOnSocket();
  EXPECT_THAT(controller->calls,
              ElementsAre("created 101R1", "joined alice", R"(move from alice {"type":"move","ConnectionId":"bob"})"));
}

TEST_F(GameServerRoomsTest, TheRelayStampsTheRegisteredSenderAndSkipsTextsThatAreNoJsonObject) {
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  sendJoin("102R1", "alice");
  sendJoin("102R1", "bob");
  auto alice = connectTcp();
  handshake(*alice, "alice");
  auto bob = connectTcp();
  handshake(*bob, "bob");
  std::vector<std::string> errors;
  Server::onLogErrorData.add([&](const std::string& line) { errors.push_back(line); });
  sendRoomMessage(*alice, "102R1", R"({"type":"chat","n":1)");  // cut short
  sendRoomMessage(*alice, "102R1", R"(["type","chat"])");
  // Sent on the same connection after the two bad texts, so its arrival also shows that those were
  // skipped without costing alice her connection.
  sendRoomMessage(*alice, "102R1", R"({"type":"chat","ConnectionId":"bob","n":[1,{"k":"v"}]})");
  sendRoomMessage(*alice, "102R1", R"({"type":"chat","n":2})");
  for (auto* client : {alice.get(), bob.get()}) {
    std::vector<std::string> heard;
    for (int i = 0; i < 2; ++i) {
      auto frame = waitFor(*client, 5);
      ASSERT_TRUE(frame);
      Packet payload = frame->payload();
      EXPECT_EQ(payload.ReadString(), "102R1");
      heard.push_back(payload.ReadString());
    }
    // The false "bob" is replaced where it stood, while the message without a ConnectionId gets
    // one added at its end; the nested array passes unchanged. Alice hears her own messages too,
    // since the relay sends to the whole room.
    EXPECT_THAT(heard, ElementsAre(R"({"type":"chat","ConnectionId":"alice","n":[1,{"k":"v"}]})",
                                   R"({"type":"chat","n":2,"ConnectionId":"alice"})"));
  }
  // One error for each bad text: the cut one does not parse, and the array is valid JSON but no
  // object. The relayed messages add none.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr("Bad JSON from client"));
  EXPECT_THAT(errors[0], HasSubstr("not JSON"));
}

// The send to all but one skips exactly that player, and every other one gets the frame a
// send to him alone would have made, byte for byte.
TEST_F(GameServerRoomsTest, ASendToAllButOnePlayerSkipsOnlyHim) {
  MatchMaking::SetRoomController(std::make_shared<OwnAndOthersController>());
  const std::vector<std::string> names = {"alice", "bob", "carl"};
  std::vector<std::unique_ptr<FrameTestClient>> clients;
  for (const std::string& name : names) sendJoin("103R1", name);
  for (const std::string& name : names) {
    clients.push_back(connectTcp());
    handshake(*clients.back(), name);
  }
  sendRoomMessage(*clients[0], "103R1", R"({"type":"move"})");
  ASSERT_TRUE(waitFor(*clients[0], 5));  // alice's own view first, so carl's move comes after
  sendRoomMessage(*clients[2], "103R1", R"({"type":"move"})");
  auto frameOf = [](const std::string& text) {
    Packet packet(5);
    packet.Write(std::string("103R1"));
    packet.Write(text);
    packet.WriteLength();
    const auto bytes = packet.ToArray();
    // WriteLength puts a length of four bytes in front, which ReceivedFrame::body does not hold,
    // so it is cut off before the two are compared.
    return std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end());  // kind and payload
  };
  // One row for each client, in the order of `names`. Alice's row has no "own of alice" because
  // the wait above already took that frame; bob never moves and hears both others; carl hears
  // alice's move before his own view.
  const std::vector<std::vector<std::string>> expected = {
      {"others of carl"}, {"others of alice", "others of carl"}, {"others of alice", "own of carl"}};
  for (std::size_t c = 0; c < clients.size(); ++c) {
    for (const std::string& text : expected[c]) {
      auto frame = waitFor(*clients[c], 5);
      ASSERT_TRUE(frame) << names[c] << " waits for " << text;
      EXPECT_EQ(frame->body, frameOf(text)) << names[c];
    }
  }
  for (auto& client : clients) {
    // The expected frames have been taken by now, so any room frame still queued is one too many.
    // Polling comes first because count() does not read the socket.
    client->poll();
    EXPECT_EQ(client->count(5), 0u) << "a frame too many";
  }
}

// The room reaches each player over the connection he holds now: one who registered before
// his seat, and one who comes back on a new slot, whether the new connection replaces a
// live one or follows one that went.
TEST_F(GameServerRoomsTest, ARoomReachesAPlayerOnTheSlotHeHoldsNow) {
  MatchMaking::SetRoomController(std::make_shared<OwnAndOthersController>());
  for (const bool oldConnectionStillOpen : {true, false}) {
    SCOPED_TRACE(oldConnectionStillOpen ? "replaced while open" : "back after it went");
    const std::string roomId = oldConnectionStillOpen ? "104R1" : "105R1";
    // Both passes run against the same server, so each has its own room and players: alice1 and
    // bob1 in 104R1, then alice2 and bob2 in 105R1.
    const std::string tag = oldConnectionStillOpen ? "1" : "2";
    const std::string alice = "alice" + tag, bob = "bob" + tag;
    // The room's text in the next room frame to `client`, empty when none came.
    auto nextRoomText = [&](FrameTestClient& client) -> std::string {
      auto frame = waitFor(client, 5);
      // No expected text is empty, so a missing frame fails the caller's comparison instead of
      // ending the test.
      if (!frame) return {};
      Packet payload = frame->payload();
      EXPECT_EQ(payload.ReadString(), roomId);
      return payload.ReadString();
    };
    auto aliceClient = connectTcp();
    handshake(*aliceClient, alice);
    sendJoin(roomId, alice);  // she was registered before her seat
    sendJoin(roomId, bob, 1, 0, /*removePlayerTime=*/5);
    auto firstBob = connectTcp();
    handshake(*firstBob, bob);
    if (!oldConnectionStillOpen) {
      firstBob->close();
      // The server has to notice the loss before bob returns; otherwise his handshake would
      // replace a connection it still holds, which is the case of the first pass.
      ASSERT_TRUE(pumpUntil([] { return !Matchmaking_main::removePlayerDatas().empty(); }));
    }
    auto bobClient = connectTcp();
    handshake(*bobClient, bob);
    // The return must neither drop bob from the list nor add him twice, and his place after alice
    // stays.
    ASSERT_THAT(Matchmaking_main::GetRoomInfo(roomId)->joinedPlayers, ElementsAre(alice, bob));

    sendRoomMessage(*aliceClient, roomId, R"({"type":"move"})");
    EXPECT_EQ(nextRoomText(*aliceClient), "own of " + alice);
    EXPECT_EQ(nextRoomText(*bobClient), "others of " + alice) << "the send to all but one reaches the new slot";
    sendRoomMessage(*bobClient, roomId, R"({"type":"move"})");
    EXPECT_EQ(nextRoomText(*bobClient), "own of " + bob) << "the send to him alone reaches the new slot";
    EXPECT_EQ(nextRoomText(*aliceClient), "others of " + bob);
  }
}

// Only the master's link seats players and reports load: a connection that did not present
// the link secret (none, a wrong one, a longer one) is not heard, and cannot take over the
// link's id either.
TEST_F(GameServerRoomsTest, OnlyAConnectionWithTheLinkSecretSeatsPlayersOrTakesTheLinkId) {
  std::vector<std::string> errors;
  Server::onLogErrorData.add([&](const std::string& line) { errors.push_back(line); });
  const std::string secret = kLinkSecret;
  // The last one begins with the right secret, so a check that compared only that many characters
  // would let it in.
  const std::vector<std::string> handshakes = {"mallory", "mallory_fixture-link-secret-9999",
                                               "mallory_" + secret + "x"};
  for (const std::string& id : handshakes) {
    SCOPED_TRACE(id);
    auto player = connectTcp();
    handshake(*player, id);
    // The same packet the master would send, with the link's id as ServerID, so only the
    // connection it arrives on can give it away.
    Packet join = joinPacket("103R1", "mallory");
    player->send(join);
    Packet load(4);
    load.Write(R"({"type":"server_info","ServerID":"mallory"})");
    player->send(load);
    Packet check(4);  // echoed once the two before it were handled
    check.Write(R"({"type":"server_check","ConnectionId":"mallory"})");
    player->send(check);
    ASSERT_TRUE(waitForLayerMessage(*player, "server_check"));
    // These calls do not wait, so they rely on the echo above: by then the join and the load
    // report were handled, and a missing answer is a refusal, not a delay.
    EXPECT_FALSE(master->takeLayerMessage("player_joined"));
    EXPECT_FALSE(player->takeLayerMessage("server_info"));
  }
  EXPECT_EQ(Matchmaking_main::GetRoomInfo("103R1"), nullptr);
  EXPECT_TRUE(controller->calls.empty());
  EXPECT_THAT(errors, Contains(HasSubstr("Dropped join_room from mallory: not a master server link")));

  auto impostor = connectTcp();
  auto welcome = waitFor(*impostor, 1);
  ASSERT_TRUE(welcome);
  // Gives the link's id without its secret while the real link is connected. The handshake is done
  // by hand because it should end in a closed connection, not in an assign_ID.
  answerWelcome(*impostor, *welcome, "GS-link");
  EXPECT_TRUE(pumpUntil([&] {
    // closedByPeer() changes only when the client polls, so the condition has to poll on each
    // round.
    impostor->poll();
    return impostor->closedByPeer();
  }));
  EXPECT_THAT(errors, Contains(HasSubstr("Refused registration of GS-link")));
  sendJoin("103R2", "alice");  // the link still holds its id and seats players

  auto relinked = connectTcp();
  EXPECT_EQ(handshake(*relinked, "GS-link_" + secret), "GS-link");  // a reconnecting link takes over
  // The new link registered while the old one was still open, so this was a takeover and not a
  // free id. The move destroys the old client and closes its socket, and the next sendJoin has to
  // work over the new connection.
  master = std::move(relinked);
  sendJoin("103R2", "bob");
}

}  // namespace
}  // namespace Corvane::test
