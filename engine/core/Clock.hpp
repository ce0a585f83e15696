#pragma once

namespace tp::engine {

// Source of real (unscaled) time in seconds for the frame loop; monotonic, any origin.
// Thread safety: implementations are read on the main thread only.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual double now() const = 0;
};

}  // namespace tp::engine
