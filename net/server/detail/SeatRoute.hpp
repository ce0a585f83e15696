#pragma once
// The direct path of one seated connection's room frames to its room loop (a
// RoomFrameSink): what the loop needs to hear them as the server registered their sender,
// and the frames it holds until the switch is complete (see RoomFrameSink).
// Thread safety: take() on the channel's reading side; switched() and retire() on the main
// thread; retired() and taken() from any thread; `open` and `held` on the loop's thread only.

#include "net/server/detail/RoomFrameSink.hpp"
#include "net/shared/FrameReceiver.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {
class RoomLoop;
}

namespace Corvane::detail {

class SeatRoute final : public RoomFrameSink, public std::enable_shared_from_this<SeatRoute> {
 public:
  SeatRoute(std::shared_ptr<RoomLoop> loop, std::string player, std::int32_t slot,
            std::weak_ptr<FrameReceiver> receiver, std::uint64_t tag)
      : loop(std::move(loop)), player(std::move(player)), slot(slot), receiver(std::move(receiver)), tag(tag) {}

  void take(std::vector<std::vector<std::uint8_t>>& bodies) override;
  void switched() override;

  // The connection ended or was replaced: the loop drops what still comes this way, as the
  // main thread drops the queued frames of a slot that went.
  void retire() { retired_.store(true, std::memory_order_release); }
  [[nodiscard]] bool retired() const { return retired_.load(std::memory_order_acquire); }
  // How many frames came this way: a datagram path's only sign of life to the main thread
  // (a stream counts its bytes).
  [[nodiscard]] std::uint64_t taken() const { return taken_.load(std::memory_order_relaxed); }

  const std::shared_ptr<RoomLoop> loop;         // where the frames go
  const std::string player;                     // the id the connection registered under
  const std::int32_t slot;                      // its slot number, for log lines
  const std::weak_ptr<FrameReceiver> receiver;  // the slot, for frames the loop hands back
  const std::uint64_t tag;                      // the channel's tag in the slot's reports
  bool open = false;                            // loop thread: the switch is complete
  std::vector<std::vector<std::uint8_t>> held;  // loop thread: direct frames that came before that

 private:
  std::atomic<bool> retired_{false};
  std::atomic<std::uint64_t> taken_{0};
};

}  // namespace Corvane::detail
