#pragma once
// Wall-clock time for the back end: UTC milliseconds since 1970. Every expiry, date and
// rate window reads it through this interface so tests can run on a manual clock.
// Thread safety: implementations are called from every worker thread.

#include <atomic>
#include <cstdint>

namespace tp::backend {

class WallClock {
 public:
  virtual ~WallClock() = default;
  [[nodiscard]] virtual std::int64_t nowMs() const = 0;
};

// The operating system's real-time clock.
class SystemWallClock final : public WallClock {
 public:
  [[nodiscard]] std::int64_t nowMs() const override;
};

// A clock that moves only when told to (tests).
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(std::int64_t startMs) : now_(startMs) {}
  [[nodiscard]] std::int64_t nowMs() const override { return now_.load(); }
  void advanceMs(std::int64_t ms) { now_ += ms; }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace tp::backend
