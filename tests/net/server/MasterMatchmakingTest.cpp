// A master server's matchmaking with real player connections and real links to two
// stand-in game servers; the game servers' answers are handed to its listeners as its
// links would deliver them.

#include "tests/net/server/StandInServer.hpp"
#include "tests/net/server/ServerFixture.hpp"

#include "net/client/Client.hpp"
#include "net/client/ConnectionData.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/server/GameServersManager.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/RoomSuccess.hpp"

#include <gmock/gmock.h>

#include <set>

namespace Corvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// 23:45:12 on 17 December 2026, local time.
std::time_t fixedTime() {
  // A std::tm counts years from 1900 and months from 0, so 2026 is stored as 126 and December as
  // 11.
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 17;
  when.tm_hour = 23;
  when.tm_min = 45;
  when.tm_sec = 12;
  // A negative value lets mktime work out whether summer time applies, so the hour stays 23 in
  // whatever zone the test runs.
  when.tm_isdst = -1;
  return std::mktime(&when);
}

class MasterMatchmakingTest : public ServerFixture {
 protected:
  void SetUp() override {
    Matchmaking_main::setMasterServer(true);
    Matchmaking_main::setGameServers({{"one", "127.0.0.1", one.port(), {}}, {"two", "127.0.0.1", two.port(), {}}});
    startServer(16, "M");
    NetworkChecker::attachFrameLoop(loop);
    Client::Initialize("M", "127.0.0.1", ServerSockets::Port());
    // Set before the links are made, because a link presents this secret when it registers.
    GameServersManager::setLinkSecret(kLinkSecret);
    // Read here, after construction, so a derived fixture can still clear the flag in its
    // constructor.
    if (linkAtStart) linkGameServers();
  }
  void TearDown() override {
    Client::reset();
    ServerFixture::TearDown();
    GameServersManager::reset();
  }

  // Links the master to both stand-ins and waits until both links registered there.
  void linkGameServers() {
    // Starts both links without waiting for them; the pumping below brings them up.
    for (const int port : {one.port(), two.port()})
      GameServersManager::ConnectMultiple("127.0.0.1", port, {ConnectionProtocols::TCP}, false, "");
    ASSERT_TRUE(pumpUntil([&] {
      one.serve();
      two.serve();
      return linked(one) && linked(two);
    }));
  }
  static bool linked(const StandInServer& server) {
    // The master knows a link by its "ip:port" text, and an empty id means that the link has not
    // registered yet.
    return !GameServersManager::GetServerID("127.0.0.1:" + std::to_string(server.port())).empty();
  }

  // The "join_room" a stand-in got for the player.
  std::optional<std::string> joinRoomOn(StandInServer& server, const std::string& id) {
    std::optional<std::string> join;
    pumpUntil([&] {
      // The player's request travels as JSON text inside another JSON message, so its quotes
      // arrive with backslashes: for player a the needle is \"ConnectionId\":\"a\" with the
      // backslashes included. A match is taken out, so a second call for the same player waits for
      // another join.
      join = server.takeLayerMessage(R"(\"ConnectionId\":\")" + id + R"(\")");
      return join.has_value();
    });
    // Empty if nothing came in time; the caller checks that instead of the result of pumpUntil.
    return join;
  }

  bool linkAtStart = true;
  StandInServer one;
  StandInServer two;

  std::unique_ptr<FrameTestClient> player(const std::string& id) {
    auto client = connectTcp();
    handshake(*client, id);
    return client;
  }

  // Sends find_room and waits until the master has seated the player somewhere.
  std::string findRoom(FrameTestClient& client, const std::string& id, std::map<std::string, std::string> parameters,
                       int seats = 6) {
    // Counted before sending, so a player who already has a seat waits for the next one: with one
    // seat held, the loop ends at two and rooms.back() is the new room.
    const std::size_t before = seatsOf(id);
    sendFindRoom(client, id, std::move(parameters), seats);
    // On a timeout the caller gets this text in place of a room id, and tests that only need a
    // seat compare against it.
    if (!pumpUntil([&] { return seatsOf(id) > before; })) return "not seated";
    return Matchmaking_main::ActivePlayer(id)->rooms.back()->roomId;
  }

  // Sends the search and returns at once, for tests where the master is expected to hold or refuse
  // it and findRoom would wait in vain.
  static void sendFindRoom(FrameTestClient& client, const std::string& id,
                           std::map<std::string, std::string> parameters, int seats = 6) {
    FindRoom request;
    request.ConnectionId = id;
    request.maxPlayers = seats;
    request.parameters = std::move(parameters);
    Packet packet(4);
    packet.Write(tp::json::toJson(request));
    client.send(packet);
  }

  // Returns once the master has handled everything the client sent before (its answer to a
  // "server_check" comes after the answers to those).
  void settle(FrameTestClient& client, const std::string& id) {
    Packet check(4);
    check.Write(R"({"type":"server_check","ConnectionId":")" + id + "\"}");
    client.send(check);
    ASSERT_TRUE(waitForLayerMessage(client, "server_check"));
  }

  static std::size_t seatsOf(const std::string& id) {
    // The master has no entry for a player without a room, so null counts as zero seats.
    const auto* entry = Matchmaking_main::ActivePlayer(id);
    return entry ? entry->rooms.size() : 0;
  }
};

// Matching compares the whole set of parameters: a and b ask for the same two, while c's
// additional "jodi" keeps him out of their room although it has four seats free.
TEST_F(MasterMatchmakingTest, EqualParametersShareARoomAndAnExtraKeyGetsANewOne) {
  auto a = player("a");
  auto b = player("b");
  auto c = player("c");
  const std::string roomA = findRoom(*a, "a", {{"game", "points"}, {"bet", "5"}});
  const std::string roomB = findRoom(*b, "b", {{"bet", "5"}, {"game", "points"}});
  const std::string roomC = findRoom(*c, "c", {{"game", "points"}, {"bet", "5"}, {"jodi", "on"}});
  EXPECT_EQ(roomA, roomB);
  EXPECT_NE(roomA, roomC);
  // ElementsAre also checks the order, which is the order of seating.
  EXPECT_THAT(Matchmaking_main::GetRoomInfo(roomA)->joinedPlayers, ElementsAre("a", "b"));
}

// With maxPlayers 0 the first room must not take b, even though his parameters are equal, so each
// search opens a room of its own.
TEST_F(MasterMatchmakingTest, ARoomOfNoSeatsIsNeverMatched) {
  auto a = player("a");
  auto b = player("b");
  const std::string first = findRoom(*a, "a", {{"game", "solo"}}, 0);
  const std::string second = findRoom(*b, "b", {{"game", "solo"}}, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(Matchmaking_main::roomCount(), 2u);
}

// The first room is open, has five free seats and equal parameters; the one thing that rules it
// out is that the player already sits there.
TEST_F(MasterMatchmakingTest, APlayerIsNeverMatchedTwiceIntoTheSameRoom) {
  auto a = player("a");
  const std::string first = findRoom(*a, "a", {{"game", "points"}});
  const std::string second = findRoom(*a, "a", {{"game", "points"}});
  EXPECT_NE(first, second);
  EXPECT_THAT(Matchmaking_main::GetRoomInfo(first)->joinedPlayers, ElementsAre("a"));
}

TEST_F(MasterMatchmakingTest, AFullOrClosedRoomIsPassedOver) {
  auto a = player("a");
  auto b = player("b");
  auto c = player("c");
  // One seat, taken by a at once, so the room is full when b sends the same search.
  const std::string full = findRoom(*a, "a", {{"game", "duel"}}, 1);
  EXPECT_NE(findRoom(*b, "b", {{"game", "duel"}}, 1), full);
  const std::string open = findRoom(*c, "c", {{"game", "six"}});
  // Closes c's room as its game server would report it. Five seats are still free, so only the
  // closed state can turn a away below.
  Matchmaking_main::onRoomClose(R"({"type":"room_status","ConnectionId":"","isRoomOpen":false,"roomId":")" + open +
                                "\"}");
  EXPECT_NE(findRoom(*a, "a", {{"game", "six"}}), open);
}

TEST_F(MasterMatchmakingTest, TheGameServersConfirmationAnswersThePlayerWithTheRoomAndAddress) {
  auto a = player("a");
  const std::string roomId = findRoom(*a, "a", {{"game", "points"}});
  const auto room = Matchmaking_main::GetRoomInfo(roomId);
  // No load has been reported, so the room went to the first server in the list.
  EXPECT_EQ(room->ServerPort, one.port());
  EXPECT_TRUE(joinRoomOn(one, "a")) << "the seat was asked of the room's game server";
  RoomData data;
  data.type = "player_joined";
  // The room and the player's request are each put in as JSON text, so the message carries JSON
  // within JSON.
  data.roomInfo = room->ToJson();
  FindRoom request;
  request.ConnectionId = "a";
  data.playerData = tp::json::toJson(request);
  Matchmaking_main::OnPlayerJoinedRoom(tp::json::toJson(data));

  auto answer = waitForLayerMessage(*a, "room_success");
  ASSERT_TRUE(answer);
  const auto success = tp::json::fromJson<RoomSuccess>(*answer);
  ASSERT_TRUE(success);
  EXPECT_EQ(success->room.roomId, roomId);
  EXPECT_THAT(success->room.players, ElementsAre("a"));
  // The address is where the player connects next: the room's game server, not the master.
  EXPECT_EQ(success->IP, "127.0.0.1");
  EXPECT_EQ(success->Port, one.port());
}

TEST_F(MasterMatchmakingTest, ADestroyedRoomTellsEveryFormerPlayer) {
  auto a = player("a");
  auto b = player("b");
  const std::string roomId = findRoom(*a, "a", {{"game", "points"}});
  // b joins a's room, since his parameters are equal, and so must be told of its end as well.
  findRoom(*b, "b", {{"game", "points"}});
  Matchmaking_main::OnRoomDestroy(R"({"type":"destroy_room","ConnectionId":"","roomId":")" + roomId + "\"}");
  for (auto* client : {a.get(), b.get()}) {
    auto told = waitForLayerMessage(*client, "destroy_room_success");
    ASSERT_TRUE(told);
    // The spelling differs by direction: the master's answer says "roomID", while the game
    // server's message above says "roomId".
    EXPECT_THAT(*told, HasSubstr(R"("roomID":")" + roomId + "\""));
  }
  EXPECT_EQ(Matchmaking_main::GetRoomInfo(roomId), nullptr);
  // That was a's only room, so his entry goes with it.
  EXPECT_EQ(Matchmaking_main::ActivePlayer("a"), nullptr);
}

// The same "destroy_room" text that a game server's listener acts on is sent here over a player's
// connection, where it must have no effect.
TEST_F(MasterMatchmakingTest, MessagesMeantFromGameServersAreRefusedFromPlayers) {
  auto a = player("a");
  const std::string roomId = findRoom(*a, "a", {{"game", "points"}});
  Packet forged(4);
  forged.Write(R"({"type":"destroy_room","ConnectionId":"","roomId":")" + roomId + "\"}");
  a->send(forged);
  // Sent behind the forged message on the same stream. Once it is answered, the forged one has
  // been handled too, so finding the room below means refusal and not delay.
  Packet check(4);
  check.Write(R"({"type":"server_check","ConnectionId":"a"})");
  a->send(check);
  ASSERT_TRUE(waitForLayerMessage(*a, "server_check"));
  EXPECT_NE(Matchmaking_main::GetRoomInfo(roomId), nullptr);
}

TEST_F(MasterMatchmakingTest, AFindRoomWithoutAnIdSeatsTheRegisteredSender) {
  auto a = player("a");
  Packet packet(4);
  // The empty id is filled from the name the connection registered with, so the seat belongs to
  // "a" and no entry appears under an empty name.
  packet.Write(R"({"type":"find_room","ConnectionId":"","maxPlayers":6,"parameters":{"game":"points"}})");
  a->send(packet);
  EXPECT_TRUE(pumpUntil([] { return Matchmaking_main::ActivePlayer("a") != nullptr; }));
  EXPECT_EQ(Matchmaking_main::ActivePlayer(""), nullptr);
}

TEST_F(MasterMatchmakingTest, RoomIdsNeverRepeatInARunNorAcrossRuns) {
  Matchmaking_main::setWallClock(fixedTime);
  const std::string first = Matchmaking_main::GenerateRoomID();
  // The id is a counter from 101, "R", the time as month, day, year, hour, minute and second (12
  // 17 2026 23 45 12), then a dash and twelve hex digits.
  EXPECT_THAT(first, ::testing::MatchesRegex("101R12172026234512-[0-9a-f]{12}"));
  // Within a run the hex part stays the same and the counter alone moves on.
  EXPECT_EQ(Matchmaking_main::GenerateRoomID(), "102R12172026234512" + first.substr(first.find('-')));
  std::set<std::string> ids{first};
  // The set starts with the first id and gains 2000 more; the clock stands still, so a repeated
  // number would leave fewer than 2001.
  for (int i = 0; i < 2000; ++i) ids.insert(Matchmaking_main::GenerateRoomID());
  EXPECT_EQ(ids.size(), 2001u) << "one second, 2001 rooms, 2001 ids";

  Matchmaking_main::reset();  // a restart in the same second
  Matchmaking_main::setWallClock(fixedTime);
  // With the same pinned second, the hex part is what sets the new run's ids apart even if the
  // counter starts over.
  EXPECT_EQ(ids.count(Matchmaking_main::GenerateRoomID()), 0u);
}

TEST_F(MasterMatchmakingTest, APlayerOpeningTooManyRoomsInAMinuteGetsRoomFailed) {
  Matchmaking_main::setMaxRoomsPerPlayerPerMinute(3);
  auto a = player("a");
  // Each table value differs, so none of these searches can join an earlier room and each one uses
  // up one of the three allowed.
  for (int i = 0; i < 3; ++i) EXPECT_NE(findRoom(*a, "a", {{"table", std::to_string(i)}}), "not seated");
  FindRoom request;
  request.ConnectionId = "a";
  request.maxPlayers = 6;
  request.parameters = {{"table", "3"}};
  Packet packet(4);
  packet.Write(tp::json::toJson(request));
  a->send(packet);
  const auto failed = waitForLayerMessage(*a, R"("type":"room_failed")");
  ASSERT_TRUE(failed);
  // The refused search's parameters come back with the reason, so a player with several searches
  // under way can tell which one failed.
  EXPECT_THAT(*failed, HasSubstr(R"("reason":"too many new rooms: at most 3 a minute","parameters":{"table":"3"})"));
  EXPECT_EQ(Matchmaking_main::roomCount(), 3u);
  EXPECT_EQ(ServerSockets::refusedCount(), 1u);

  // The rooms opened earlier are now more than 60 seconds old and no longer count against the
  // limit.
  advance(61);  // a minute later he may again
  EXPECT_NE(findRoom(*a, "a", {{"table", "4"}}), "not seated");
}

TEST_F(MasterMatchmakingTest, WithoutAGameServerFindRoomGetsRoomFailedNotSilence) {
  // Empties the configured list after SetUp made the links, so there is no server to choose
  // although both links are up.
  Matchmaking_main::setGameServers({});
  auto a = player("a");
  Packet packet(4);
  packet.Write(R"({"type":"find_room","ConnectionId":"a","maxPlayers":6,"parameters":{"game":"points"}})");
  a->send(packet);
  const auto failed = waitForLayerMessage(*a, R"("type":"room_failed")");
  ASSERT_TRUE(failed);
  EXPECT_THAT(*failed, HasSubstr(R"("reason":"no game server is available")"));
}

TEST_F(MasterMatchmakingTest, AGameServerNearItsMaximumIsSkipped) {
  // Hands the master a load report. Both servers send the same ServerID, so the port is what tells
  // their reports apart.
  auto report = [](int port, int count, int max) {
    Matchmaking_main::onServerInfoRecieved(R"({"type":"server_info","ConnectionId":"","ConnectionCount":)" +
                                           std::to_string(count) + R"(,"MaxConnectionCount":)" + std::to_string(max) +
                                           R"(,"ActiveRoomCnt":0,"ServerIP":"127.0.0.1","ServerPort":)" +
                                           std::to_string(port) + R"(,"ServerID":"x"})");
  };
  EXPECT_EQ(Matchmaking_main::GetBestServerInfo()->Port, one.port()) << "no report yet";
  report(one.port(), 91, 100);
  report(two.port(), 50, 100);
  // 91 of 100 already counts as near the maximum, so the first server loses its place to the
  // second with 50.
  EXPECT_EQ(Matchmaking_main::GetBestServerInfo()->Port, two.port());
  report(two.port(), 95, 100);
  EXPECT_EQ(Matchmaking_main::GetBestServerInfo()->Port, one.port()) << "every one full: the first";
  report(one.port(), 89, 100);
  EXPECT_EQ(Matchmaking_main::GetBestServerInfo()->Port, one.port());
}

TEST_F(MasterMatchmakingTest, LinkIdsOfOneSecondGetNumbersAppended) {
  GameServersManager::setWallClock(fixedTime);
  EXPECT_EQ(GameServersManager::GetUniqueID(), "GS-12/17/2026 23:45:12");
  // The clock stands still, so each later id is the one before it with a number appended: "100"
  // first, then "102" behind that.
  EXPECT_EQ(GameServersManager::GetUniqueID(), "GS-12/17/2026 23:45:12100");
  EXPECT_EQ(GameServersManager::GetUniqueID(), "GS-12/17/2026 23:45:12100102");
}

// A master whose links have not registered yet.
class MasterBeforeLinksTest : public MasterMatchmakingTest {
 protected:
  // Must happen in the constructor: SetUp runs afterwards and reads the flag.
  MasterBeforeLinksTest() { linkAtStart = false; }
};

// Updating the configured list keeps still-listed links, ends the others, and an address
// listed again later is linked afresh, presenting the link secret.
TEST_F(MasterBeforeLinksTest, UpdatingTheLinksKeepsListedOnesAndLinksAReaddedAddressAfresh) {
  // Nothing listens on these ports: the links stay in the table, trying to connect.
  GameServersManager::ConnectMultiple("127.0.0.1", 40001, {ConnectionProtocols::TCP}, false, "");
  GameServersManager::ConnectMultiple("127.0.0.1", 40002, {ConnectionProtocols::TCP}, false, "");
  EXPECT_THAT(GameServersManager::GetCurrentConnectionAddrs(), ElementsAre("127.0.0.1:40001", "127.0.0.1:40002"));

  // Kept for comparing addresses, to show that the listed link is the same object afterwards and
  // was not ended and made again.
  ConnectionData* kept = NetworkChecker::connection("127.0.0.1:40002");
  // The argument names the links to keep; 40001 is absent from it and is ended.
  GameServersManager::DisConnectOldConnections({"127.0.0.1:40002"});
  EXPECT_THAT(GameServersManager::GetCurrentConnectionAddrs(), ElementsAre("127.0.0.1:40002"));
  EXPECT_EQ(NetworkChecker::connection("127.0.0.1:40001"), nullptr);
  EXPECT_EQ(NetworkChecker::connection("127.0.0.1:40002"), kept);

  GameServersManager::ConnectMultiple("127.0.0.1", 40001, {ConnectionProtocols::TCP}, false, "");
  // 40001 is listed first again although it was linked last, so the result does not follow the
  // order of linking.
  EXPECT_THAT(GameServersManager::GetCurrentConnectionAddrs(), ElementsAre("127.0.0.1:40001", "127.0.0.1:40002"));
  ConnectionData* again = NetworkChecker::connection("127.0.0.1:40001");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->LinkSecret, kLinkSecret);
  // Two ids from the first links and one from the new link: the ended link's id is still counted.
  EXPECT_EQ(GameServersManager::ServerIDs().size(), 3u) << "a fresh id for the new link";
}

// Room searches that come before any link registered wait for one; the first link to
// register places them, in the order they came.
TEST_F(MasterBeforeLinksTest, AFindRoomBeforeAnyLinkRegisteredIsPlacedWhenOneRegisters) {
  auto a = player("a");
  auto b = player("b");
  sendFindRoom(*a, "a", {{"game", "points"}});
  // Two connections have no order between them, so a's search must be handled before b sends his;
  // the seating order checked below depends on it.
  settle(*a, "a");
  sendFindRoom(*b, "b", {{"game", "points"}});
  settle(*b, "b");
  // Both searches are held: neither seated nor, as the next check shows for a, refused.
  EXPECT_EQ(seatsOf("a") + seatsOf("b"), 0u);
  EXPECT_FALSE(a->takeLayerMessage("room_failed"));

  linkGameServers();
  ASSERT_TRUE(pumpUntil([] { return seatsOf("a") == 1 && seatsOf("b") == 1; }));
  const auto room = Matchmaking_main::ActivePlayer("a")->rooms.back();
  EXPECT_THAT(room->joinedPlayers, ElementsAre("a", "b"));
  // Either link may register first and take the searches, so the host is found by the room's port.
  StandInServer& host = room->ServerPort == one.port() ? one : two;
  EXPECT_FALSE(room->ServerID.empty()) << "the room names the master's id on its game server";
  EXPECT_TRUE(joinRoomOn(host, "a"));
  EXPECT_TRUE(joinRoomOn(host, "b"));
}

TEST_F(MasterBeforeLinksTest, APlayerHasNoMoreSearchesHeldThanHeMayOpenRoomsInAMinute) {
  Matchmaking_main::setMaxRoomsPerPlayerPerMinute(2);
  auto a = player("a");
  // The limit of two applies to held searches as well: tables 0 and 1 wait, and table 2 is refused
  // at once, before any link exists.
  for (int table = 0; table < 3; ++table) sendFindRoom(*a, "a", {{"table", std::to_string(table)}});
  const auto failed = waitForLayerMessage(*a, R"("type":"room_failed")");
  ASSERT_TRUE(failed);
  EXPECT_THAT(*failed, HasSubstr(R"("reason":"too many new rooms: at most 2 a minute","parameters":{"table":"2"})"));
  linkGameServers();
  EXPECT_TRUE(pumpUntil([] { return seatsOf("a") == 2; })) << "the two held searches are placed";
}

TEST_F(MasterBeforeLinksTest, AFindRoomNoLinkTakesInTimeGetsRoomFailedAndStaysUnplaced) {
  Matchmaking_main::setLinkWaitSeconds(3);
  auto a = player("a");
  sendFindRoom(*a, "a", {{"game", "points"}});
  settle(*a, "a");
  // 2.5 of the 3 seconds have passed. The settle that follows makes sure the master has run since,
  // so a missing refusal is not just a late one.
  advance(2.5);
  settle(*a, "a");
  EXPECT_FALSE(a->takeLayerMessage("room_failed")) << "still within the wait";

  // Now 3.5 seconds in all, past the wait of 3.
  advance(1);
  const auto failed = waitForLayerMessage(*a, R"("type":"room_failed")");
  ASSERT_TRUE(failed);
  EXPECT_THAT(*failed, HasSubstr(R"("reason":"no game server is available","parameters":{"game":"points"})"));
  // A link that registers after the refusal must not find the search still held, or the player
  // would get a seat he was told he could not have.
  linkGameServers();
  settle(*a, "a");
  EXPECT_EQ(seatsOf("a"), 0u) << "a search already answered is not placed afterwards";
}

}  // namespace
}  // namespace Corvane::test
