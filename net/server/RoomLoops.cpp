/*
 * Keeps the process's list of room loops and moves rooms and players onto them. A new room gets
 * the loop with the fewest rooms; a player's connection is then bound to a loop by seat(), which
 * hands over both his sends and his incoming room frames. Later changes to his channel reach his
 * rooms as posted copies, so the loops do not look him up in the main thread's tables.
 */
#include "net/server/RoomLoops.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ClientInstanceUDP.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomLoop.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/SeatRoute.hpp"
#include "net/server/detail/SendBatch.hpp"

#include <sched.h>

#include <algorithm>
#include <vector>

namespace Corvane {

namespace {
std::vector<std::shared_ptr<RoomLoop>>& loops() {
  static std::vector<std::shared_ptr<RoomLoop>> all;
  return all;
}
}  // namespace

void RoomLoops::start(int count, std::function<void()> wakeMain) {
  stop();
  // A count of 1 or less leaves the list empty, and place() then answers null for every room.
  if (count <= 1) return;
  for (int i = 0; i < count; ++i) {
    // Loops are numbered from 1: a count of 3 gives 1, 2 and 3.
    loops().push_back(std::make_shared<RoomLoop>(i + 1, wakeMain));
    loops().back()->start();
  }
}

void RoomLoops::stop() {
  // Moved out first, so count() and place() see no loops while these are being joined.
  auto stopping = std::move(loops());
  loops().clear();
  for (const auto& loop : stopping) loop->stop();
}

std::size_t RoomLoops::count() { return loops().size(); }

int RoomLoops::coresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

std::shared_ptr<RoomLoop> RoomLoops::place(const IRoomController* controller) {
  if (loops().empty() || controller == nullptr || controller->roomsOnMainThread()) return nullptr;
  // Among equals the earliest wins: with 2, 1 and 1 rooms the second loop is taken.
  auto fewest = std::min_element(loops().begin(), loops().end(),
                                 [](const auto& a, const auto& b) { return a->placedRooms() < b->placedRooms(); });
  (*fewest)->notePlaced(+1);
  return *fewest;
}

detail::PlayerChannel RoomLoops::channelOf(const std::string& player) {
  auto instance = ServerSockets::GetPlayerSocket(player);
  if (!instance || instance->disposed) return {};
  return detail::PlayerChannel{.stream = instance->tcp->socket,
                               .sendLoop = instance->tcp->sendLoop,
                               .slot = instance,
                               .ping = instance->ridingPing(),
                               .datagrams = instance->udp->_UdpListener,
                               .peer = instance->udp->peer};
}

void RoomLoops::renewChannel(const std::string& player) {
  const ActivePlayerRooms* active = Matchmaking_main::ActivePlayer(player);
  if (active == nullptr) return;
  for (const auto& room : active->rooms) {
    if (!room->loop) continue;
    // The channel is read here on the main thread and travels by value.
    room->loop->post([loop = room->loop.get(), roomId = room->roomId, player, channel = channelOf(player)] {
      loop->setChannel(roomId, player, channel);
    });
  }
}

void RoomLoops::seat(const std::string& player, const std::shared_ptr<RoomLoop>& loop) {
  auto instance = ServerSockets::GetPlayerSocket(player);
  if (!loop || !instance || instance->disposed || instance->isMasterLink) return;
  ClientInstance::TCP& stream = *instance->tcp;
  // A sendLoop already set means the connection was seated before, and it stays where it is.
  if (!stream.socket || stream.sendLoop) return;
  // Only one thread may batch a channel's sends: what this turn's batch holds for it leaves
  // now, and from here on the main thread's sends to it go through the loop.
  detail::SendBatch::flushJoined();
  stream.sendLoop = loop;
  stream.route = std::make_shared<detail::SeatRoute>(loop, player, instance->id, instance, stream.tag);
  stream.socket->routeRoomFrames(stream.route);
  instance->udp->routeRoomFrames();  // his room datagrams follow, if he has a UDP address
}

}  // namespace Corvane
