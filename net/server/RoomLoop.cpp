/*
 * Runs the rooms of one loop on a thread of their own. post() and deliver() append entries to
 * pending_ under lock_, and the drain of each turn swaps that list out and runs it in order, each
 * entry being a posted action or a seated player's frame. A frame finds its room by id in rooms_,
 * and one whose room is not here goes to the main thread. stop() lets a last turn run, the thread
 * then ends the rooms still left, and entries that come later are dropped.
 */
#include "net/server/RoomLoop.hpp"

#include "net/server/Room.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/ServerHandle.hpp"
#include "net/server/detail/GuardedCall.hpp"
#include "net/server/detail/SeatRoute.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ThreadManager.hpp"

#include <exception>

#include <pthread.h>

namespace Corvane {

namespace {
// Set while a loop's thread runs and null on other threads, which is how current() tells them
// apart.
thread_local RoomLoop* currentLoop = nullptr;

using detail::guarded;
}  // namespace

namespace detail {

void SeatRoute::take(std::vector<std::vector<std::uint8_t>>& bodies) {
  taken_.fetch_add(bodies.size(), std::memory_order_relaxed);
  loop->deliver(shared_from_this(), bodies);
}

// Opens the route through the queue, so `open` and `held` change only on the loop's thread. Frames
// queued ahead of this action were held and run now in the order they came; frames queued behind
// it find the route open and run directly, so none overtakes another.
void SeatRoute::switched() {
  loop->post([route = shared_from_this()] {
    route->open = true;
    auto held = std::move(route->held);
    route->held.clear();
    for (auto& body : held) {
      // Checked before each body: once the route is retired, the rest of the held frames is
      // dropped.
      if (route->retired()) return;
      route->loop->dispatchHeld(*route, body);
    }
  });
}

}  // namespace detail

RoomLoop::RoomLoop(int index, std::function<void()> wakeMain) : index_(index), wakeMain_(std::move(wakeMain)) {}

RoomLoop::~RoomLoop() { stop(); }

RoomLoop* RoomLoop::current() { return currentLoop; }

void RoomLoop::start() {
  // The hooks run in the order they were added: the turn's batch opens before the drain.
  turnBatch_.emplace(loop_);
  drainHook_ = loop_.addFrameHook([this] { drain(); });
  thread_ = std::thread([this] {
    currentLoop = this;
    const std::string name = "room-loop-" + std::to_string(index_);  // in top, perf and debuggers
    // Linux takes at most 15 characters plus the terminating null and refuses a longer name, hence
    // the cut.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    // Log lines written on this thread are handed to the main thread, which does the actual
    // logging.
    NetLog::relayThisThread([wake = wakeMain_](NetLog::Level level, std::string line) {
      ThreadManager::ExecuteOnMainThread([level, line = std::move(line)] {
        if (level == NetLog::Level::Error) NetLog::Error(line);
        else NetLog::Log(line);
      });
      if (wake) wake();
    });
    runLoop_.run([this] { return !stopping_.load(); });
    // The last turn: what was posted before the stop still runs (rooms ended at shutdown).
    loop_.runFrame();
    // Still on the loop's thread, so OnDestroyRoom runs where the rest of the room's logic ran.
    endAllRooms();
    loop_.removeHook(drainHook_);
    turnBatch_.reset();
    NetLog::relayThisThread({});
    currentLoop = nullptr;
  });
}

void RoomLoop::stop() {
  // A loop that was never started, or is already joined, has nothing to stop.
  if (!thread_.joinable()) return;
  {
    std::lock_guard guard(lock_);
    if (stopped_) return;
  }
  // Set before the stop request, so that the run finds its condition false when it wakes.
  stopping_ = true;
  runLoop_.requestStop();
  thread_.join();
  std::lock_guard guard(lock_);
  // Only now are new entries refused. What was queued after the last turn's drain has no thread
  // left to run it and is cleared.
  stopped_ = true;
  pending_.clear();
}

void RoomLoop::post(std::function<void()> action) {
  if (action) push(Entry{std::move(action), nullptr, {}});
}

void RoomLoop::deliver(const std::shared_ptr<detail::SeatRoute>& route,
                       std::vector<std::vector<std::uint8_t>>& bodies) {
  if (bodies.empty()) return;
  {
    std::lock_guard guard(lock_);
    if (!stopped_) {
      for (auto& body : bodies) pending_.push_back(Entry{{}, route, std::move(body)});
    }
  }
  bodies.clear();
  // Only the first entry since the last drain wakes the loop: three posts in a row cost one wake,
  // as the second and third find the flag already true.
  if (!wakePending_.exchange(true)) runLoop_.wake();
}

void RoomLoop::push(Entry entry) {
  {
    std::lock_guard guard(lock_);
    if (stopped_) return;
    pending_.push_back(std::move(entry));
  }
  if (!wakePending_.exchange(true)) runLoop_.wake();
}

void RoomLoop::drain() {
  // Cleared before the swap. An entry added after the swap then finds false and wakes the loop
  // again; cleared afterwards, the flag could swallow that wake and leave the entry waiting.
  wakePending_.store(false);
  running_.clear();
  {
    std::lock_guard guard(lock_);
    // The entries run without the lock, so an action may itself post; what it posts lands in
    // pending_ and waits for the next turn.
    running_.swap(pending_);
  }
  for (Entry& entry : running_) runEntry(entry);
  running_.clear();
}

void RoomLoop::runEntry(Entry& entry) {
  // Caught per entry, so one failing action or frame does not cost the rest of the batch.
  try {
    if (entry.action) {
      entry.action();
      return;
    }
    detail::SeatRoute& route = *entry.route;
    if (route.retired()) return;
    if (!route.open) {
      route.held.push_back(std::move(entry.body));
      return;
    }
    dispatchHeld(route, entry.body);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error :: ") + e.what());
  }
}

// Reads the frame in its wire order: kind, room id, JSON text. A frame too short for these is
// logged and dropped.
void RoomLoop::dispatchHeld(detail::SeatRoute& route, std::vector<std::uint8_t>& body) {
  Packet packet(std::move(body));
  std::string roomId;
  std::string json;
  try {
    (void)packet.ReadInt();  // the kind: a room frame
    roomId = packet.ReadString();
    json = packet.ReadString();
  } catch (const PacketReadError& e) {
    NetLog::Error("Error reading frame of client " + std::to_string(route.slot) + " :: " + e.what());
    return;
  }
  RoomInfo* target = room(roomId);
  if (target == nullptr) {
    // Not a room of this loop (one of the player's rooms elsewhere, or one that ended):
    // the main thread routes it as any frame of the slot.
    ThreadManager::ExecuteFrameOnMainThread(route.receiver, route.tag, packet.TakeBytes());
    if (wakeMain_) wakeMain_();
    return;
  }
  ServerHandle::DispatchToRoom(*target, json, route.player, route.slot);
}

RoomInfo* RoomLoop::room(const std::string& roomId) {
  auto it = rooms_.find(roomId);
  return it == rooms_.end() ? nullptr : it->second.get();
}

void RoomLoop::createRoom(RoomInfoFields fields, std::shared_ptr<IRoom> logic) {
  auto info = std::make_unique<RoomInfo>(std::move(fields));
  info->room.placeOnLoop(*this);
  info->roomInstance = std::move(logic);
  RoomInfo& room = *info;
  // Entered before the logic is called, so the room can already be found by its id during
  // OnRoomCreated. The reference stays good because only the pointer moves, not the room.
  rooms_[room.roomId] = std::move(info);
  guarded("Error in OnRoomCreated", [&] { room.roomInstance->OnRoomCreated(room.room); });
  guarded("Error in GetSyncObjects", [&] {
    for (const auto& sync : room.roomInstance->GetSyncObjects()) {
      if (sync) sync->SetServerRoom(room.room);
    }
  });
}

void RoomLoop::joinRoom(const std::string& roomId, const std::string& player, const detail::PlayerChannel& channel) {
  RoomInfo* target = room(roomId);
  // The room may have ended before this action's turn came; the join is then ignored.
  if (target == nullptr) return;
  target->room.setPlayerChannel(player, channel);
  // Joining twice renews the channel but adds no second entry to the list, while OnRoomJoined runs
  // both times.
  if (!target->HasPlayer(player)) target->joinedPlayers.push_back(player);
  guarded("Error in OnRoomJoined", [&] { target->roomInstance->OnRoomJoined(player); });
}

void RoomLoop::rejoinRoom(const std::string& roomId, const std::string& player, const detail::PlayerChannel& channel) {
  RoomInfo* target = room(roomId);
  if (target == nullptr) return;
  target->room.setPlayerChannel(player, channel);
  guarded("Error in OnRejoinRoom", [&] { target->roomInstance->OnRejoinRoom(player); });
}

void RoomLoop::leaveRoom(const std::string& roomId, const std::string& player) {
  RoomInfo* target = room(roomId);
  if (target == nullptr) return;
  // Erased before the call, so the logic already sees the list without him.
  std::erase(target->joinedPlayers, player);
  guarded("Error in OnLeaveRoom", [&] { target->roomInstance->OnLeaveRoom(player); });
  target->room.dropPlayerChannel(player);  // after the logic's goodbye to him, which still reaches him
}

void RoomLoop::setChannel(const std::string& roomId, const std::string& player, const detail::PlayerChannel& channel) {
  if (RoomInfo* target = room(roomId)) target->room.setPlayerChannel(player, channel);
}

void RoomLoop::endRoom(const std::string& roomId) {
  auto it = rooms_.find(roomId);
  if (it == rooms_.end()) return;
  std::unique_ptr<RoomInfo> ended = std::move(it->second);
  // Out of the map before the logic hears of it, so a lookup during OnDestroyRoom no longer finds
  // the room, while `ended` keeps it alive to the end of this method. `roomId` may be the very key
  // erased here (endAllRooms passes it) and must not be read below this line.
  rooms_.erase(it);
  if (!ended->room.destroyedByLogic()) {
    guarded("Error in OnDestroyRoom", [&] { ended->roomInstance->OnDestroyRoom(); });
  }
  ended->room.RemoveAllListener();
}

void RoomLoop::dispatch(const std::string& roomId, const std::string& json, const std::string& sender,
                        std::int32_t fromClient) {
  if (RoomInfo* target = room(roomId)) ServerHandle::DispatchToRoom(*target, json, sender, fromClient);
}

void RoomLoop::toMain(std::function<void()> action) const {
  ThreadManager::ExecuteOnMainThread(std::move(action));
  if (wakeMain_) wakeMain_();
}

void RoomLoop::endAllRooms() {
  while (!rooms_.empty()) endRoom(rooms_.begin()->first);
}

}  // namespace Corvane
