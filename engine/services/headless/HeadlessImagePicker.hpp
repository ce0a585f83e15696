#pragma once

#include "engine/services/ImagePicker.hpp"

#include <deque>
#include <vector>

namespace tp::engine {

// An image picker that a test answers: each pickImage() waits until the test calls choose()
// or cancel() (oldest request first).
// Thread safety: main thread only.
class HeadlessImagePicker final : public ImagePicker {
 public:
  void pickImage(const std::string& mimeType, Result done) override;

  // Requests not answered yet.
  [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }
  // The content type of every request made, in order.
  [[nodiscard]] const std::vector<std::string>& requestedTypes() const { return requestedTypes_; }
  // Answers the oldest pending request with `path`; false when none is pending.
  bool choose(const std::string& path);
  // Answers the oldest pending request with "cancelled"; false when none is pending.
  bool cancel();

 private:
  bool answer(std::optional<std::string> path);

  std::deque<Result> pending_;
  std::vector<std::string> requestedTypes_;
};

}  // namespace tp::engine
