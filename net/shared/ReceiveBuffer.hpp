#pragma once
// Stream reassembly: turns the chunks a stream socket or WebSocket delivers into frame
// bodies (kind and payload, without the length). Both ends own one per connection.
//
// Complete frames inside a chunk are handed out straight from the chunk; only the bytes of
// an unfinished frame are kept, so the buffer never holds more than one frame (at most
// 4 + maxFrameLength bytes). A length of 0 or below drops everything buffered and the rest
// of the chunk; a length above the maximum is refused before anything is sized from it.
// Thread safety: one receive buffer belongs to the thread that reads its connection.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Corvane {

class ReceiveBuffer {
 public:
  enum class Result {
    Ok,             // every complete frame was handed out; any rest is kept
    Cleared,        // a length of 0 or below: the buffer and the rest of the chunk were dropped
    FrameTooLarge,  // a length above the maximum: the connection must end
  };

  explicit ReceiveBuffer(std::size_t maxFrameLength);

  // Appends one chunk and calls onFrame(std::span<const std::uint8_t>) once per complete
  // frame body, in order. The span is valid only during the call.
  template <class OnFrame>
  Result append(std::span<const std::uint8_t> chunk, OnFrame&& onFrame) {
    return appendImpl(chunk, &onFrame, [](void* f, std::span<const std::uint8_t> body) {
      (*static_cast<std::remove_reference_t<OnFrame>*>(f))(body);
    });
  }

  // Drops every buffered byte.
  void clear();

  [[nodiscard]] std::size_t bufferedBytes() const { return pending_.size(); }
  [[nodiscard]] std::size_t bufferCapacity() const { return pending_.capacity(); }
  [[nodiscard]] std::size_t maxFrameLength() const { return maxFrame_; }
  // A new maximum for the frames that follow (a server raises it once a client registered).
  void setMaxFrameLength(std::size_t maxFrameLength) { maxFrame_ = maxFrameLength; }
  // The length field that caused the last FrameTooLarge (for the log line).
  [[nodiscard]] std::int64_t refusedLength() const { return refused_; }

 private:
  using Thunk = void (*)(void*, std::span<const std::uint8_t>);
  Result appendImpl(std::span<const std::uint8_t> chunk, void* context, Thunk thunk);
  // Checks a length field; Ok when a frame of that length may follow.
  Result checkLength(std::int32_t length);

  std::vector<std::uint8_t> pending_;
  std::size_t maxFrame_;
  std::int64_t refused_ = 0;
};

}  // namespace Corvane
