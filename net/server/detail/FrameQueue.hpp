#pragma once
// The frames a channel waits to write, oldest first: a vector read from a moving head, so
// an idle channel holds no memory (a std::deque allocates a block as soon as it exists) and
// taking the front costs nothing. The spent front is cut off once it is half the vector.
// Thread safety: none; the channel guards it.

#include "net/server/detail/FrameChannel.hpp"

#include <cstddef>
#include <vector>

namespace Corvane::detail {

class FrameQueue {
 public:
  [[nodiscard]] bool empty() const { return head_ == frames_.size(); }
  [[nodiscard]] std::size_t size() const { return frames_.size() - head_; }
  [[nodiscard]] const SharedFrame& front() const { return frames_[head_]; }
  [[nodiscard]] auto begin() const { return frames_.begin() + static_cast<std::ptrdiff_t>(head_); }
  [[nodiscard]] auto end() const { return frames_.end(); }

  void push_back(SharedFrame frame) { frames_.push_back(std::move(frame)); }

  void pop_front() {
    frames_[head_].reset();
    ++head_;
    if (head_ == frames_.size()) {
      clear();
    } else if (head_ >= kCompactAfter && head_ * 2 >= frames_.size()) {
      frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

  // Drops every frame; a vector a backlog made large is let go of.
  void clear() {
    frames_.clear();
    head_ = 0;
    if (frames_.capacity() > kKeptCapacity) std::vector<SharedFrame>().swap(frames_);
  }

 private:
  static constexpr std::size_t kCompactAfter = 32;
  static constexpr std::size_t kKeptCapacity = 64;

  std::vector<SharedFrame> frames_;
  std::size_t head_ = 0;
};

}  // namespace Corvane::detail
