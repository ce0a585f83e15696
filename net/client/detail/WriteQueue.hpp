#pragma once
// The frames a stream node (TCP, WebSocket) has yet to write, in order, with one write in
// flight: push and written say when the node must start the write of front().
// Thread safety: the node's strand only.

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace Corvane::detail {

class WriteQueue {
 public:
  // Queues a frame; true when the node must write it now (no write in flight and the
  // socket open).
  [[nodiscard]] bool push(std::vector<std::uint8_t> frame, bool open) {
    frames_.push_back(std::move(frame));
    return frames_.size() == 1 && open;
  }
  // The write of front() ended; a failed one drops every queued frame. True when the next
  // frame must be written now.
  [[nodiscard]] bool written(bool failed) {
    if (failed) {
      frames_.clear();
    } else {
      frames_.pop_front();
    }
    return !frames_.empty();
  }
  [[nodiscard]] bool empty() const { return frames_.empty(); }
  [[nodiscard]] const std::vector<std::uint8_t>& front() const { return frames_.front(); }
  void clear() { frames_.clear(); }

 private:
  std::deque<std::vector<std::uint8_t>> frames_;
};

}  // namespace Corvane::detail
