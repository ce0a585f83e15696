/*
 * Queues image requests and runs their callbacks later, oldest first, when a path is chosen or the
 * request is cancelled.
 */
#include "engine/services/headless/HeadlessImagePicker.hpp"

namespace tp::engine {

void HeadlessImagePicker::pickImage(const std::string& mimeType, Result done) {
  requestedTypes_.push_back(mimeType);
  pending_.push_back(std::move(done));
}

bool HeadlessImagePicker::choose(const std::string& path) { return answer(path); }

bool HeadlessImagePicker::cancel() { return answer(std::nullopt); }

bool HeadlessImagePicker::answer(std::optional<std::string> path) {
  if (pending_.empty()) return false;
  // Taken off the queue before the call, so the callback can itself request another picture.
  Result done = std::move(pending_.front());
  pending_.pop_front();
  if (done) done(std::move(path));
  return true;
}

}  // namespace tp::engine
