#include "net/shared/ReceiveBuffer.hpp"

#include <algorithm>

namespace Corvane {

namespace {

// Keeps a connection's buffer from holding on to the memory of one rare large frame.
constexpr std::size_t kKeptCapacity = 64 * 1024;
// The smallest block the buffer takes, so that a few short tails do not each reallocate.
constexpr std::size_t kMinCapacity = 512;

}  // namespace

ReceiveBuffer::ReceiveBuffer(std::size_t maxFrameLength) : maxFrame_(maxFrameLength) {}

std::span<std::uint8_t> ReceiveBuffer::prepare(std::size_t size) {
  if (capacity_ - end_ < size) {
    const std::size_t buffered = end_ - begin_;
    if (buffered + size <= capacity_) {
      if (buffered > 0) std::memmove(storage_.get(), storage_.get() + begin_, buffered);
    } else {
      // Grows at most to one whole frame plus the read, so a maximum-length frame never
      // costs more than that.
      const std::size_t grown = std::min(capacity_ * 2, 4 + maxFrame_);
      const std::size_t capacity = std::max({buffered + size, grown, kMinCapacity});
      auto storage = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
      if (buffered > 0) std::memcpy(storage.get(), storage_.get() + begin_, buffered);
      storage_ = std::move(storage);
      capacity_ = capacity;
    }
    begin_ = 0;
    end_ = buffered;
  }
  return {storage_.get() + end_, capacity_ - end_};
}

void ReceiveBuffer::clear() {
  begin_ = end_ = 0;
  if (capacity_ > kKeptCapacity) release();
}

void ReceiveBuffer::release() {
  if (begin_ != end_) return;
  storage_.reset();
  capacity_ = begin_ = end_ = 0;
}

ReceiveBuffer::Result ReceiveBuffer::refuse(std::int32_t length) {
  clear();
  refused_ = length;
  return length <= 0 ? Result::Cleared : Result::FrameTooLarge;
}

std::size_t ReceiveBuffer::finishPending(std::span<const std::uint8_t> chunk) {
  std::size_t pos = 0;
  auto take = [&](std::size_t wanted) {
    const std::size_t n = std::min(wanted, chunk.size() - pos);
    if (n == 0) return;
    std::memcpy(prepare(n).data(), chunk.data() + pos, n);
    end_ += n;
    pos += n;
  };
  if (end_ - begin_ < 4) take(4 - (end_ - begin_));
  if (end_ - begin_ < 4) return pos;
  const std::int32_t length = readLength(storage_.get() + begin_);
  if (length <= 0 || static_cast<std::size_t>(length) > maxFrame_) return pos;  // commit() refuses it
  take(4 + static_cast<std::size_t>(length) - (end_ - begin_));
  return pos;
}

}  // namespace Corvane
