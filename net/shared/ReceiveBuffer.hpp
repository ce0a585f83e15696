#pragma once
// Stream reassembly: turns the bytes a stream socket or WebSocket delivers into frame
// bodies (kind and payload, without the length). Both ends own one per connection.
//
// Two ways in. A reader that owns its socket reads straight into the buffer (prepare(),
// then commit()): complete frames are cut out where they landed and an unfinished one
// stays where it is until more bytes come behind it; it moves only when the next read
// needs room the buffer lacks. A chunk that arrives from elsewhere (a WebSocket message,
// a read into the caller's own bytes) goes through append(): its complete frames are
// handed out straight from the chunk and only the start of an unfinished one is kept.
// Either way the buffer holds at most one unfinished frame (below 4 + maxFrameLength
// bytes) plus the room of one read. A length of 0 or below drops everything buffered and
// the rest of the chunk; a length above the maximum is refused before anything is sized
// from it. An empty buffer holds no memory once release() was called.
// Thread safety: one receive buffer belongs to the thread that reads its connection.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

  // Room for the next read, behind what is buffered: at least `size` bytes. Fill some of
  // it, then call commit() with the count before anything else touches the buffer.
  std::span<std::uint8_t> prepare(std::size_t size);

  // `n` bytes were written at the start of the last prepare()'s room: calls
  // onFrame(std::span<const std::uint8_t>) once per complete frame body in the buffer, in
  // order, cut where it lies. The span is valid only during the call.
  template <class OnFrame>
  Result commit(std::size_t n, OnFrame&& onFrame) {
    // Locals, so that what onFrame writes cannot make the loop reload them.
    const std::uint8_t* base = storage_.get();
    const std::size_t end = end_ + n;
    const std::size_t maxFrame = maxFrame_;
    std::size_t pos = begin_;
    while (end - pos >= 4) {
      const std::int32_t length = readLength(base + pos);
      if (length <= 0 || static_cast<std::size_t>(length) > maxFrame) return refuse(length);
      if (end - pos - 4 < static_cast<std::size_t>(length)) break;
      onFrame(std::span<const std::uint8_t>(base + pos + 4, static_cast<std::size_t>(length)));
      pos += 4 + static_cast<std::size_t>(length);
    }
    const bool drained = pos == end;  // then the next read starts at the front
    begin_ = drained ? 0 : pos;
    end_ = drained ? 0 : end;
    return Result::Ok;
  }

  // Takes one chunk and calls onFrame(std::span<const std::uint8_t>) once per complete
  // frame body, in order. The span is valid only during the call. The loop over the
  // chunk's whole frames is inline, so a frame costs a length check and the call.
  template <class OnFrame>
  Result append(std::span<const std::uint8_t> chunk, OnFrame&& onFrame) {
    std::size_t pos = 0;
    if (begin_ != end_) {
      // Finish the frame begun by earlier chunks where it lies.
      pos = finishPending(chunk);
      const Result r = commit(0, onFrame);
      if (r != Result::Ok || begin_ != end_) return r;
    }
    // Whole frames straight from the chunk, fetched ahead: a chunk that is not in the cache
    // would otherwise cost a memory round trip per frame, as each length names the next.
    for (std::size_t line = pos; line < chunk.size(); line += 64) __builtin_prefetch(chunk.data() + line);
    const std::size_t maxFrame = maxFrame_;
    while (chunk.size() - pos >= 4) {
      const std::int32_t length = readLength(chunk.data() + pos);
      if (length <= 0 || static_cast<std::size_t>(length) > maxFrame) return refuse(length);
      if (chunk.size() - pos - 4 < static_cast<std::size_t>(length)) break;
      onFrame(chunk.subspan(pos + 4, static_cast<std::size_t>(length)));
      pos += 4 + static_cast<std::size_t>(length);
    }
    // The start of the next frame waits for more bytes.
    if (pos < chunk.size()) {
      const std::size_t rest = chunk.size() - pos;
      std::memcpy(prepare(rest).data(), chunk.data() + pos, rest);
      end_ += rest;
    }
    return Result::Ok;
  }

  // Drops every buffered byte; memory a large frame made the buffer take is let go of.
  void clear();
  // Lets go of the memory when nothing is buffered (a connection about to wait quietly).
  void release();

  [[nodiscard]] std::size_t bufferedBytes() const { return end_ - begin_; }
  [[nodiscard]] std::size_t bufferCapacity() const { return capacity_; }
  [[nodiscard]] std::size_t maxFrameLength() const { return maxFrame_; }
  // A new maximum for the frames that follow (a server raises it once a client registered).
  void setMaxFrameLength(std::size_t maxFrameLength) { maxFrame_ = maxFrameLength; }
  // The length field that caused the last Cleared or FrameTooLarge (for the log line).
  [[nodiscard]] std::int64_t refusedLength() const { return refused_; }

 private:
  static std::int32_t readLength(const std::uint8_t* p) {
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(bits);
  }
  // Moves from the start of the chunk what the buffered frame lacks: the rest of its length
  // field, then, once that is known and valid, the rest of its body. Returns the count.
  std::size_t finishPending(std::span<const std::uint8_t> chunk);
  // A length of 0 or below (Cleared) or above the maximum (FrameTooLarge): the buffer is dropped.
  Result refuse(std::int32_t length);

  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;  // the first byte not yet handed out
  std::size_t end_ = 0;    // one past the last byte received
  std::size_t maxFrame_;
  std::int64_t refused_ = 0;
};

}  // namespace Corvane
