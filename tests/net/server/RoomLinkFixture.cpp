/*
 * Seats players in a game server's rooms over a master's link and reads back what the rooms relay.
 * startWithLink has to come first: it starts the server, opens the link and keeps the id from the
 * handshake, which seat then writes into each room record it sends.
 */
#include "tests/net/server/RoomLinkFixture.hpp"

#include "net/server/MatchMaking.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfoFields.hpp"
#include "net/shared/FindRoom.hpp"

#include <boost/json.hpp>

namespace Corvane::test {

// Letters and digits only, as GoogleTest requires of parameterised test names.
std::string loopSetupName(const ::testing::TestParamInfo<LoopSetup>& info) {
  return std::to_string(info.param.roomLoops) + "Loops" + std::to_string(info.param.workerThreads) + "Workers";
}

std::string numberedChat(int n, int connection) {
  return R"({"type":"chat","n":)" + std::to_string(n) + R"(,"c":)" + std::to_string(connection) + "}";
}

void collectHeard(FrameTestClient& socket, std::vector<Heard>& heard) {
  socket.poll();
  while (auto frame = socket.take(5)) {
    // The payload holds two strings, the room id and then the JSON, so the first must be read to
    // reach the second.
    Packet payload = frame->payload();
    (void)payload.ReadString();
    const auto value = boost::json::parse(payload.ReadString()).as_object();
    heard.push_back(Heard{std::string(value.at("ConnectionId").as_string()), static_cast<int>(value.at("c").as_int64()),
                          static_cast<int>(value.at("n").as_int64())});
  }
}

Packet leaveRoomPacket(const std::string& player, const std::string& roomId) {
  Packet leave(4);
  leave.Write(R"({"type":"leave_room","ConnectionId":")" + player + R"(","roomId":")" + roomId + "\"}");
  return leave;
}

void RoomLinkFixture::TearDown() {
  ServerFixture::TearDown();
  // Cleared after the server is down, so rooms that end with it still have their controller set.
  MatchMaking::SetRoomController(nullptr);
}

void RoomLinkFixture::startWithLink(LoopSetup setup) {
  ServerOptions options;
  options.roomLoops = setup.roomLoops;
  options.workerThreads = setup.workerThreads;
  startServerWith(64, options);
  master = connectTcp();
  // The text before "_" is the link's id and the rest is the secret it presents.
  masterId = handshake(*master, std::string("GS-link_") + kLinkSecret);
}

void RoomLinkFixture::seat(const std::string& roomId, const std::string& player) {
  FindRoom request;
  request.ConnectionId = player;
  request.maxPlayers = 6;
  request.minPlayers = 1;
  request.removePlayerTime = 5;
  request.timeToDestroy = 600;  // a room left empty stays while a test runs
  RoomInfoRecord room;
  room.roomId = roomId;
  room.ServerID = masterId;
  RoomData data;
  data.roomInfo = tp::json::toJson(room);
  data.playerData = tp::json::toJson(request);
  Packet join(4);
  join.Write(tp::json::toJson(data));
  master->send(join);
  // A failure here returns from seat alone; the calling test goes on.
  ASSERT_TRUE(waitForLayerMessage(*master, "player_joined"));
}

std::unique_ptr<FrameTestClient> RoomLinkFixture::connectAs(const std::string& userId) {
  auto client = connectTcp();
  handshake(*client, userId);
  return client;
}

}  // namespace Corvane::test
