#pragma once
// The frames a stream node (TCP, WebSocket) has yet to write, in order, with one write in
// flight and at most maxBytes queued: push says whether the node must start the write of
// front(), or that the queue is full (the peer stopped reading) and the node must close.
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
  enum class Pushed {
    queued,    // behind a write in flight, or the socket is not open yet
    writeNow,  // no write in flight and the socket open: write front() now
    full,      // not queued: it would take the queue past maxBytes
  };

  explicit WriteQueue(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  [[nodiscard]] Pushed push(std::vector<std::uint8_t> frame, bool open) {
    if (frame.size() > maxBytes_ - bytes_) return Pushed::full;
    bytes_ += frame.size();
    frames_.push_back(std::move(frame));
    return frames_.size() == 1 && open ? Pushed::writeNow : Pushed::queued;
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
  // Why a node closed after Pushed::full, for its closed report.
  [[nodiscard]] std::string fullReason() const {
    return "send queue above " + std::to_string(maxBytes_) + " bytes: the server stopped reading";
  }
  [[nodiscard]] const std::vector<std::uint8_t>& front() const { return frames_.front(); }
  void clear() {
    frames_.clear();
    bytes_ = 0;
  }

 private:
  std::deque<std::vector<std::uint8_t>> frames_;
  std::size_t bytes_ = 0;  // sum of the queued frames' sizes, never above maxBytes_
  std::size_t maxBytes_;
};

}  // namespace Corvane::detail
