#pragma once
// One room loop: a thread with its own engine frame loop on the steady clock, a send batch
// over each of its turns and its own inbound queue, running the rooms placed on it. Their
// logic (IRoom calls, listeners, routines, timers) runs only here. The main thread keeps
// each room's catalogue entry and tells the loop, through post(), what happens to it
// (created, joined, left, a player's channel, destroyed); the loop asks the main thread for
// what is matchmaking's (leave, destroy, open or closed). Seated players' room frames come
// straight from the reading side (deliver, see detail::SeatRoute) or forwarded by the main
// thread (dispatch).
// Thread safety: post() and deliver() from any thread (dropped once the loop stopped);
// start(), stop() and the constructor on the main thread; the rest on the loop's thread.

#include "engine/core/FrameLoop.hpp"
#include "engine/core/RunLoop.hpp"
#include "engine/core/SteadyClock.hpp"
#include "net/server/IRoom.hpp"
#include "net/server/RoomInfoFields.hpp"
#include "net/server/detail/LoopTurnBatch.hpp"
#include "net/server/detail/PlayerChannel.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Corvane {

class RoomInfo;

namespace detail {
class SeatRoute;
}

class RoomLoop : public std::enable_shared_from_this<RoomLoop> {
 public:
  // `wakeMain` wakes the main thread's loop after something was queued for it (any thread).
  RoomLoop(int index, std::function<void()> wakeMain);
  ~RoomLoop();
  RoomLoop(const RoomLoop&) = delete;  // owns a thread
  RoomLoop& operator=(const RoomLoop&) = delete;

  void start();
  // Runs what was queued until now, ends the rooms still here (their logic hears
  // OnDestroyRoom), lets go of their channels and joins the thread. Nothing runs after it.
  void stop();

  // Runs `action` on the loop's thread in its next turn, in the order posted.
  void post(std::function<void()> action);
  // Queues one read's room frames of a seated connection and empties `bodies`.
  void deliver(const std::shared_ptr<detail::SeatRoute>& route, std::vector<std::vector<std::uint8_t>>& bodies);

  [[nodiscard]] int index() const { return index_; }
  // The loop whose thread is calling, or null (the main thread, a socket worker).
  [[nodiscard]] static RoomLoop* current();
  // How many rooms the main thread placed here and did not end yet (main thread).
  [[nodiscard]] std::size_t placedRooms() const { return placed_; }
  void notePlaced(int change) { placed_ = static_cast<std::size_t>(static_cast<long>(placed_) + change); }

  // Loop thread from here on.
  [[nodiscard]] tp::engine::FrameLoop& loop() { return loop_; }

  // A room made on the main thread: its values, its logic (OnRoomCreated and its sync
  // objects' room are given here).
  void createRoom(RoomInfoFields fields, std::shared_ptr<IRoom> logic);
  void joinRoom(const std::string& roomId, const std::string& player, const detail::PlayerChannel& channel);
  void rejoinRoom(const std::string& roomId, const std::string& player, const detail::PlayerChannel& channel);
  void leaveRoom(const std::string& roomId, const std::string& player);
  void setChannel(const std::string& roomId, const std::string& player, const detail::PlayerChannel& channel);
  // The room ends here: its logic hears OnDestroyRoom unless it destroyed the room itself.
  void endRoom(const std::string& roomId);
  // One player message for a room here, forwarded by the main thread (sender as registered).
  void dispatch(const std::string& roomId, const std::string& json, const std::string& sender, std::int32_t fromClient);
  // A room frame that came straight from a seated connection, once the switch is complete;
  // a frame for a room not on this loop goes back to the main thread, which routes it.
  void dispatchHeld(detail::SeatRoute& route, std::vector<std::uint8_t>& body);
  // Runs `action` on the main thread and wakes it (any thread).
  void toMain(std::function<void()> action) const;

 private:
  struct Entry {
    std::function<void()> action;
    std::shared_ptr<detail::SeatRoute> route;
    std::vector<std::uint8_t> body;
  };

  void push(Entry entry);
  void drain();
  void runEntry(Entry& entry);
  [[nodiscard]] RoomInfo* room(const std::string& roomId);
  void endAllRooms();

  const int index_;
  const std::function<void()> wakeMain_;
  std::size_t placed_ = 0;  // main thread

  std::mutex lock_;  // guards pending_ and stopped_
  std::vector<Entry> pending_;
  bool stopped_ = false;
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> stopping_{false};  // the run ends after its current frame
  std::vector<Entry> running_;         // loop thread: the batch being run

  tp::engine::SteadyClock clock_;
  tp::engine::FrameLoop loop_{clock_};
  tp::engine::RunLoop runLoop_{loop_};
  std::optional<detail::LoopTurnBatch> turnBatch_;  // its hook runs before the drain hook
  tp::engine::FrameLoop::HookId drainHook_ = 0;
  std::unordered_map<std::string, std::unique_ptr<RoomInfo>> rooms_;  // loop thread
  std::thread thread_;
};

}  // namespace Corvane
