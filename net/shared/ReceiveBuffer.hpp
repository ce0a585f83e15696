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
#include <type_traits>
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
  // frame body, in order. The span is valid only during the call. The loop over the
  // chunk's whole frames is inline, so a frame costs a length check and the call.
  template <class OnFrame>
  Result append(std::span<const std::uint8_t> chunk, OnFrame&& onFrame) {
    std::size_t pos = 0;
    if (!pending_.empty()) {
      // Finish the frame begun by earlier chunks.
      const Result r = finishPending(chunk, pos);
      if (r != Result::Ok || !pendingComplete()) return r;
      onFrame(std::span<const std::uint8_t>(pending_).subspan(4));
      clear();
    }
    // Whole frames straight from the chunk.
    while (chunk.size() - pos >= 4) {
      const std::int32_t length = readLength(chunk.data() + pos);
      if (length <= 0 || static_cast<std::size_t>(length) > maxFrame_) return refuse(length);
      if (chunk.size() - pos - 4 < static_cast<std::size_t>(length)) break;
      onFrame(chunk.subspan(pos + 4, static_cast<std::size_t>(length)));
      pos += 4 + static_cast<std::size_t>(length);
    }
    // The start of the next frame waits for more bytes.
    if (pos < chunk.size()) keep(chunk.subspan(pos));
    return Result::Ok;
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
  static std::int32_t readLength(const std::uint8_t* p) {
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(bits);
  }
  // Moves the bytes the buffered frame still lacks from the chunk (pos advances past them).
  Result finishPending(std::span<const std::uint8_t> chunk, std::size_t& pos);
  // Whether the buffered bytes are one whole frame.
  [[nodiscard]] bool pendingComplete() const;
  // A length of 0 or below (Cleared) or above the maximum (FrameTooLarge): the buffer is dropped.
  Result refuse(std::int32_t length);
  // Buffers the start of a frame.
  void keep(std::span<const std::uint8_t> rest);

  std::vector<std::uint8_t> pending_;
  std::size_t maxFrame_;
  std::int64_t refused_ = 0;
};

}  // namespace Corvane
