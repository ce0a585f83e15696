#pragma once
// The frames a stream node (TCP, WebSocket) has yet to write, in order, with one write in
// flight and at most maxBytes queued: push has the node start the write of front(), or, when
// the queue is full (the peer stopped reading), close with the reason.
// Thread safety: the node's strand only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::detail {

class WriteQueue {
 public:
  explicit WriteQueue(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  // Queues the frame behind the others. Calls `startWrite()` when front() must be written now
  // (no write in flight and the socket `open`), or `closeFull(reason)` when the frame would take
  // the queue past maxBytes (it is not queued; the node closes and reports the reason).
  template <class StartWrite, class CloseFull>
  void push(std::vector<std::uint8_t> frame, bool open, StartWrite&& startWrite, CloseFull&& closeFull) {
    switch (add(std::move(frame), open)) {
      case Pushed::writeNow:
        startWrite();
        break;
      case Pushed::queued:
        break;
      case Pushed::full:
        closeFull(fullReason());
        break;
    }
  }
  // The write of front() ended; a failed one drops every queued frame. True when the next
  // frame must be written now.
  [[nodiscard]] bool written(bool failed) {
    if (failed) {
      clear();
    } else {
      bytes_ -= frames_.front().size();
      frames_.pop_front();
    }
    return !frames_.empty();
  }
  [[nodiscard]] bool empty() const { return frames_.empty(); }
  [[nodiscard]] std::size_t bytes() const { return bytes_; }
  [[nodiscard]] std::size_t maxBytes() const { return maxBytes_; }
  [[nodiscard]] const std::vector<std::uint8_t>& front() const { return frames_.front(); }
  void clear() {
    frames_.clear();
    bytes_ = 0;
  }

 private:
  enum class Pushed {
    queued,    // behind a write in flight, or the socket is not open yet
    writeNow,  // no write in flight and the socket open: write front() now
    full,      // not queued: it would take the queue past maxBytes
  };

  [[nodiscard]] Pushed add(std::vector<std::uint8_t> frame, bool open) {
    if (frame.size() > maxBytes_ - bytes_) return Pushed::full;
    bytes_ += frame.size();
    frames_.push_back(std::move(frame));
    return frames_.size() == 1 && open ? Pushed::writeNow : Pushed::queued;
  }
  [[nodiscard]] std::string fullReason() const {
    return "send queue above " + std::to_string(maxBytes_) + " bytes: the server stopped reading";
  }

  std::deque<std::vector<std::uint8_t>> frames_;
  std::size_t bytes_ = 0;  // sum of the queued frames' sizes, never above maxBytes_
  std::size_t maxBytes_;
};

}  // namespace Corvane::detail
