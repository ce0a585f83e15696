#pragma once
// Counts what the server refused from outside (connections past a cap, hellos without their
// key, frames too large before registration, accepts while descriptors ran out) and says so
// in one log line per interval, however many arrive: the first refusal after a quiet
// interval is logged at once, the rest are counted and summed up when the interval ends.
// Thread safety: main thread only.

#include "net/shared/NetLog.hpp"

#include <cstdint>
#include <string>

namespace Corvane::detail {

class RefusalLog {
 public:
  static constexpr double kInterval = 10.0;  // seconds between two lines at most

  // One refusal at engine time `now`; `what` says what and why, in the operator's words.
  void note(const std::string& what, double now) {
    ++total_;
    if (now >= quietUntil_) {
      NetLog::Error("Refused " + what);
      quietUntil_ = now + kInterval;
      return;
    }
    ++unreported_;
    latest_ = what;
  }
  // The summary line of an interval that ended with refusals not yet logged.
  void flush(double now) {
    if (unreported_ == 0 || now < quietUntil_) return;
    NetLog::Error("Refused " + std::to_string(unreported_) + " more in the last " +
                  std::to_string(static_cast<int>(kInterval)) + " s, the latest: " + latest_);
    unreported_ = 0;
    quietUntil_ = now + kInterval;
  }
  [[nodiscard]] std::uint64_t total() const { return total_; }

 private:
  double quietUntil_ = 0;  // engine seconds: no line before this
  std::uint64_t unreported_ = 0;
  std::uint64_t total_ = 0;
  std::string latest_;
};

}  // namespace Corvane::detail
