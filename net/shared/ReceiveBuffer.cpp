#include "net/shared/ReceiveBuffer.hpp"

#include <algorithm>

namespace Corvane {

namespace {

// Keeps a connection's buffer from holding on to the memory of one rare large frame.
constexpr std::size_t kKeptCapacity = 64 * 1024;

}  // namespace

ReceiveBuffer::ReceiveBuffer(std::size_t maxFrameLength) : maxFrame_(maxFrameLength) {}

void ReceiveBuffer::clear() {
  pending_.clear();
  if (pending_.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(pending_);
}

ReceiveBuffer::Result ReceiveBuffer::refuse(std::int32_t length) {
  clear();
  if (length <= 0) return Result::Cleared;
  refused_ = length;
  return Result::FrameTooLarge;
}

void ReceiveBuffer::keep(std::span<const std::uint8_t> rest) {
  pending_.insert(pending_.end(), rest.begin(), rest.end());
}

bool ReceiveBuffer::pendingComplete() const {
  return pending_.size() >= 4 && pending_.size() == 4 + static_cast<std::size_t>(readLength(pending_.data()));
}

ReceiveBuffer::Result ReceiveBuffer::finishPending(std::span<const std::uint8_t> chunk, std::size_t& pos) {
  if (pending_.size() < 4) {
    const std::size_t take = std::min(4 - pending_.size(), chunk.size());
    pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    pos += take;
    if (pending_.size() < 4) return Result::Ok;
  }
  const std::int32_t length = readLength(pending_.data());
  if (length <= 0 || static_cast<std::size_t>(length) > maxFrame_) return refuse(length);
  const std::size_t whole = 4 + static_cast<std::size_t>(length);
  const std::size_t take = std::min(whole - pending_.size(), chunk.size() - pos);
  pending_.insert(pending_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(pos),
                  chunk.begin() + static_cast<std::ptrdiff_t>(pos + take));
  pos += take;
  return Result::Ok;
}

}  // namespace Corvane
