#include "net/shared/ReceiveBuffer.hpp"

#include <algorithm>
#include <cstring>

namespace Corvane {

namespace {

// Keeps a connection's buffer from holding on to the memory of one rare large frame.
constexpr std::size_t kKeptCapacity = 64 * 1024;

std::int32_t readLength(const std::uint8_t* p) {
  const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                             (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

ReceiveBuffer::ReceiveBuffer(std::size_t maxFrameLength) : maxFrame_(maxFrameLength) {}

void ReceiveBuffer::clear() {
  pending_.clear();
  if (pending_.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(pending_);
}

ReceiveBuffer::Result ReceiveBuffer::checkLength(std::int32_t length) {
  if (length <= 0) {
    clear();
    return Result::Cleared;
  }
  if (static_cast<std::size_t>(length) > maxFrame_) {
    refused_ = length;
    clear();
    return Result::FrameTooLarge;
  }
  return Result::Ok;
}

ReceiveBuffer::Result ReceiveBuffer::appendImpl(std::span<const std::uint8_t> chunk, void* context, Thunk thunk) {
  std::size_t pos = 0;

  // Finish the frame begun by earlier chunks.
  if (!pending_.empty()) {
    if (pending_.size() < 4) {
      const std::size_t take = std::min(4 - pending_.size(), chunk.size());
      pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
      pos += take;
      if (pending_.size() < 4) return Result::Ok;
    }
    const std::int32_t length = readLength(pending_.data());
    if (const Result r = checkLength(length); r != Result::Ok) return r;
    const std::size_t whole = 4 + static_cast<std::size_t>(length);
    const std::size_t take = std::min(whole - pending_.size(), chunk.size() - pos);
    pending_.insert(pending_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(pos),
                    chunk.begin() + static_cast<std::ptrdiff_t>(pos + take));
    pos += take;
    if (pending_.size() < whole) return Result::Ok;
    thunk(context, std::span<const std::uint8_t>(pending_).subspan(4));
    clear();
  }

  // Whole frames straight from the chunk.
  while (chunk.size() - pos >= 4) {
    const std::int32_t length = readLength(chunk.data() + pos);
    if (const Result r = checkLength(length); r != Result::Ok) return r;
    if (chunk.size() - pos - 4 < static_cast<std::size_t>(length)) break;
    thunk(context, chunk.subspan(pos + 4, static_cast<std::size_t>(length)));
    pos += 4 + static_cast<std::size_t>(length);
  }

  // The start of the next frame waits for more bytes.
  pending_.insert(pending_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(pos), chunk.end());
  return Result::Ok;
}

}  // namespace Corvane
