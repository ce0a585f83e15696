#pragma once
// The room loops of a game server (process-wide, static): started with the server when
// ServerOptions::roomLoops is above 1, one RoomLoop thread each; with 1 there are none and
// every room runs on the main thread as it always has. Says where a new room goes (the
// loop with the fewest rooms, unless its controller keeps its rooms on the main thread)
// and makes the main thread's side of a seated player's move to his room's loop.
// Thread safety: main thread only.

#include "net/server/IRoomController.hpp"
#include "net/server/detail/PlayerChannel.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Corvane {

class RoomLoop;

class RoomLoops {
 public:
  // Starts `count` loops when it is above 1; `wakeMain` wakes the main thread's loop (any thread).
  static void start(int count, std::function<void()> wakeMain);
  // Runs what the loops were told until now, ends their rooms and joins their threads.
  static void stop();
  [[nodiscard]] static std::size_t count();
  // The cores this process may run on: the default number of room loops.
  [[nodiscard]] static int coresAvailable();

  // The loop for a new room of `controller`'s, or null: the main thread.
  [[nodiscard]] static std::shared_ptr<RoomLoop> place(const IRoomController* controller);
  // A registered player's channel as a loop's room holds it (empty when he has none).
  [[nodiscard]] static detail::PlayerChannel channelOf(const std::string& player);
  // The player's rooms on loops are given his channel as it is now (a hello moved his UDP
  // address), behind what was posted to them before.
  static void renewChannel(const std::string& player);
  // The player's stream moves to `loop`: from now on that loop batches its sends and its
  // room frames go there straight from the reading side, and so do his room datagrams from
  // the address his slot has (or gets later). A connection moves once; one that is on a
  // loop stays there (its frames for rooms elsewhere go on from that loop).
  static void seat(const std::string& player, const std::shared_ptr<RoomLoop>& loop);

  static void reset() { stop(); }
};

}  // namespace Corvane
