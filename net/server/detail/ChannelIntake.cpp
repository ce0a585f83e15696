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

void ChannelIntake::reportClosed(const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag,
                                 const std::string& reason) const {
  ThreadManager::ExecuteOnMainThread([owner, tag, reason] {
    if (auto o = owner.lock()) o->onChannelClosed(tag, reason);
  });
  if (limits_->wake) limits_->wake();
}

std::optional<std::string> ChannelIntake::handOver(ReceiveBuffer::Result result,
                                                   const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag) {
  if (!bodies_.empty()) {
    ThreadManager::ExecuteFramesOnMainThread(owner, tag, bodies_);
    if (limits_->wake) limits_->wake();
  }
  if (result != ReceiveBuffer::Result::FrameTooLarge) return std::nullopt;
  const bool early = frames_.maxFrameLength() < limits_->maxFrameLength;
  return "frame length " + std::to_string(frames_.refusedLength()) + " above the maximum of " +
         std::to_string(frames_.maxFrameLength()) + (early ? " before registration" : "");
}

}  // namespace Corvane::detail
