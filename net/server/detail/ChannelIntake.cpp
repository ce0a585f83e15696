/*
 * Turns the bytes a channel has read into frame bodies and passes them on in batches. Both read
 * paths let the receive buffer fill bodies_ through a callback and end in handOver, which splits
 * off room frames once a sink is set, queues the rest for the owner and turns the buffer's result
 * into a close reason. Frames completed ahead of a bad length are thus still delivered.
 */
#include "net/server/detail/ChannelIntake.hpp"

#include "net/shared/ThreadManager.hpp"

namespace Corvane::detail {

std::optional<std::string> ChannelIntake::take(std::span<const std::uint8_t> chunk,
                                               const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag) {
  const auto result = frames_.append(
      chunk, [&](std::span<const std::uint8_t> body) { bodies_.emplace_back(body.begin(), body.end()); });
  return handOver(result, owner, tag);
}

std::optional<std::string> ChannelIntake::takeRead(std::size_t n, const std::weak_ptr<ChannelOwner>& owner,
                                                   std::uint64_t tag) {
  const auto result =
      frames_.commit(n, [&](std::span<const std::uint8_t> body) { bodies_.emplace_back(body.begin(), body.end()); });
  return handOver(result, owner, tag);
}

void ChannelIntake::routeRoomFrames(std::shared_ptr<RoomFrameSink> sink) {
  // Queued before sink_ is set, so no frame reaches the sink ahead of its marker. The lambda
  // copies the pointer because the original is moved away below.
  ThreadManager::ExecuteOnMainThread([sink] { sink->switched(); });
  if (limits_->wake) limits_->wake();
  sink_ = std::move(sink);
}

void ChannelIntake::reportClosed(const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag,
                                 const std::string& reason) const {
  ThreadManager::ExecuteOnMainThread([owner, tag, reason] {
    if (auto o = owner.lock()) o->onChannelClosed(tag, reason);
  });
  if (limits_->wake) limits_->wake();
}

std::optional<std::string> ChannelIntake::handOver(ReceiveBuffer::Result result,
                                                   const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag) {
  if (sink_ && !bodies_.empty()) {
    // Room frames go to the room loop; the rest, in their order, to the main thread.
    std::size_t kept = 0;
    // Compacts in place: for [A, room, B], A stays at 0, the room frame moves out and B moves to
    // 1, leaving kept = 2. The index test avoids moving a vector onto itself.
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
      if (isRoomFrame(bodies_[i])) roomBodies_.push_back(std::move(bodies_[i]));
      else if (kept++ != i) bodies_[kept - 1] = std::move(bodies_[i]);
    }
    bodies_.resize(kept);
    if (!roomBodies_.empty()) sink_->take(roomBodies_);
  }
  if (!bodies_.empty()) {
    ThreadManager::ExecuteFramesOnMainThread(owner, tag, bodies_);
    if (limits_->wake) limits_->wake();
  }
  if (result == ReceiveBuffer::Result::Ok) return std::nullopt;
  if (result == ReceiveBuffer::Result::Cleared) {
    // A stream delivers every byte in order, so such a length is not where a frame starts:
    // whatever followed would be read from the middle of a frame.
    return "frame length " + std::to_string(frames_.refusedLength()) + " cannot start a frame";
  }
  // With the default limits this holds while 4096 is below 1048576, until registered() raises the
  // buffer's maximum.
  const bool early = frames_.maxFrameLength() < limits_->maxFrameLength;
  return "frame length " + std::to_string(frames_.refusedLength()) + " above the maximum of " +
         std::to_string(frames_.maxFrameLength()) + (early ? " before registration" : "");
}

}  // namespace Corvane::detail
