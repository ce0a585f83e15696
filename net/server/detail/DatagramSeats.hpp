#pragma once
// The seated players' direct path on the datagram socket: a room frame (kind 5) of a slot
// whose player is seated on a room loop goes from the receive side straight to that loop
// (a SeatRoute, as a seated stream's room frames do) when it comes from exactly the end
// point registered for the slot. Every other datagram (hellos, pings, kind 4, a stranger's,
// a slot's not seated) goes to the main thread as before, which checks its sender there.
// Placing a seat queues the route's switch marker on the main thread behind the datagrams
// handed over before it, so the slot's order holds across the switch.
// Only a UDP hello moves a slot's end point on the main thread. So that the receive side
// never takes a datagram the main thread would refuse, a hello for a seated player takes
// his seat away here until the main thread has handled it (helloHandled) and seated him
// again with the end point it decided on; a seat posted while a hello for its player is
// still on its way is stale and not placed (the hello's handling places a fresh one).
// Thread safety: attach(), seat(), unseat() and helloHandled() on the main thread (they
// post to the receive side, in order); take() on the receive side. The seats belong to
// the receive side alone.

#include "net/server/detail/SeatRoute.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvane::detail {

class DatagramSeats : public std::enable_shared_from_this<DatagramSeats> {
 public:
  // Runs an action on the receive side, after those posted before (any thread).
  using ReceiveSide = std::function<void(std::function<void()>)>;

  // `wakeMain` wakes the main thread after the receive side queued a marker for it.
  DatagramSeats(std::size_t maxFrameLength, std::function<void()> wakeMain)
      : maxFrameLength_(maxFrameLength), wakeMain_(std::move(wakeMain)) {}
  DatagramSeats(const DatagramSeats&) = delete;
  DatagramSeats& operator=(const DatagramSeats&) = delete;

  // Main thread, once, before the first seat.
  void attach(ReceiveSide receiveSide) { receiveSide_ = std::move(receiveSide); }

  // Main thread: the slot's room datagrams from `endPoint` go over `route` from now on.
  void seat(std::int32_t slot, const std::string& endPoint, const std::shared_ptr<SeatRoute>& route);
  // Main thread: the slot's datagrams go to the main thread again (its UDP went).
  void unseat(std::int32_t slot);
  // Main thread: a hello for `userId` that the receive side handed over has been handled.
  void helloHandled(const std::string& userId);

  // Receive side: takes one datagram onto its seat's route; false when it goes to the main
  // thread instead. A hello is noted (see above) and goes there too.
  bool take(const std::string& source, std::span<const std::uint8_t> datagram);

  // A hello's body (after its client id 0): "<user id>_<UDP key>".
  struct Hello {
    std::string userId;
    std::string key;  // empty when the text has no "_"
  };
  // The hello as both sides read it; nothing when the body holds no text.
  [[nodiscard]] static std::optional<Hello> readHello(std::span<const std::uint8_t> body);

 private:
  struct Seat {
    std::string endPoint;
    std::shared_ptr<SeatRoute> route;
  };

  void post(std::function<void()> action) const;
  // Receive side from here on.
  void place(std::int32_t slot, std::string endPoint, std::shared_ptr<SeatRoute> route);
  void drop(std::int32_t slot);
  void noteHello(const std::string& userId);

  const std::size_t maxFrameLength_;
  const std::function<void()> wakeMain_;
  ReceiveSide receiveSide_;  // main thread

  std::unordered_map<std::int32_t, Seat> seats_;                // by slot
  std::unordered_map<std::string, std::int32_t> slotOfPlayer_;  // the seated slot of a player
  std::unordered_map<std::string, int> hellosOnTheirWay_;       // by user id, until handled
  std::vector<std::vector<std::uint8_t>> bodies_;               // one datagram's frame for its route
};

}  // namespace Corvane::detail
