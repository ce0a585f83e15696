#pragma once
// Gives the heap's free pages back to the system once a burst of TLS handshakes has ended.
// A handshake's state is freed when it ends, but between the sessions that stay, so after
// thousands of handshakes at once the heap stays at its peak and the pages are never
// returned by themselves. The trim runs on a thread of its own (it walks the whole heap and
// must never stall a room), only after many handshakes ended since the last trim, only
// once no handshake ended for a settling time (the burst is over), and at most once per
// interval.
//
// `TrimSchedule` is the decision alone, on time points it is given (tests drive it with
// their own); `HandshakeHeapTrim` runs it on the steady clock. handshakeEnded() may be
// called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Corvane::detail {

struct HeapTrimPolicy {
  std::size_t handshakesPerTrim = 256;          // fewer since the last trim: not worth a trim
  std::chrono::milliseconds settle{250};        // no handshake ended this long: the burst is over
  std::chrono::milliseconds minInterval{5000};  // between two trims
};

// Not thread-safe: its owner serialises the calls.
class TrimSchedule {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit TrimSchedule(HeapTrimPolicy policy) : policy_(policy) {}

  void handshakeEnded(TimePoint now);
  // When the next trim is due; none while too few handshakes ended since the last one.
  [[nodiscard]] std::optional<TimePoint> dueAt() const;
  // Called when a trim ran at `now`: the count starts again.
  void trimmed(TimePoint now);

 private:
  HeapTrimPolicy policy_;
  std::size_t endedSinceTrim_ = 0;
  TimePoint lastEnded_{};
  std::optional<TimePoint> lastTrim_;
};

class HandshakeHeapTrim {
 public:
  using Trim = std::function<void()>;

  // `trim` defaults to giving the allocator's free pages back (glibc's malloc_trim).
  explicit HandshakeHeapTrim(HeapTrimPolicy policy = {}, Trim trim = {});
  ~HandshakeHeapTrim();
  HandshakeHeapTrim(const HandshakeHeapTrim&) = delete;
  HandshakeHeapTrim& operator=(const HandshakeHeapTrim&) = delete;

  void handshakeEnded();
  // How many handshakes were told ended, and how many trims ran, since this was made.
  [[nodiscard]] std::size_t handshakesEnded() const;
  [[nodiscard]] std::size_t trims() const;

 private:
  void run();

  Trim trim_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TrimSchedule schedule_;  // under mutex_, like the three below
  std::size_t handshakesEnded_ = 0;
  std::size_t trims_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above is made
};

}  // namespace Corvane::detail
