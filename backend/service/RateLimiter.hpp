#pragma once
// Sliding-window request limits kept in memory: at most N events per key in a window.
// Thread safety: any thread; lock_ guards windows_.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tp::backend {

class RateLimiter {
 public:
  // Counts one event of `key` when fewer than `limit` happened in the last `windowMs`;
  // otherwise counts nothing, stores in `retryAfterSeconds` when the oldest one leaves the
  // window, and returns false.
  [[nodiscard]] bool allow(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                           int& retryAfterSeconds);
  // Whether `allow` would pass, without counting.
  [[nodiscard]] bool wouldAllow(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                                int& retryAfterSeconds);

 private:
  bool check(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs, int& retryAfterSeconds,
             bool count);

  std::mutex lock_;
  std::unordered_map<std::string, std::deque<std::int64_t>> windows_;
  std::int64_t lastSweepMs_ = 0;
};

}  // namespace tp::backend
