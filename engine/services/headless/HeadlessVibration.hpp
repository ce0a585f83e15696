#pragma once

#include "engine/services/Vibration.hpp"

#include <vector>

namespace tp::engine {

// Records every vibration asked for, in order.
// Thread safety: main thread only.
class HeadlessVibration final : public Vibration {
 public:
  void vibrate(int milliseconds) override { durations_.push_back(milliseconds); }
  [[nodiscard]] const std::vector<int>& durations() const { return durations_; }
  [[nodiscard]] std::size_t count() const { return durations_.size(); }
  void clear() { durations_.clear(); }

 private:
  std::vector<int> durations_;
};

}  // namespace tp::engine
