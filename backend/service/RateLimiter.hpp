#pragma once
// Sliding-window request limits kept in memory: at most N events per key in a window.
// Thread safety: any thread; lock_ guards windows_.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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

  struct Limit {
    std::string key;
    int limit = 0;
    std::int64_t windowMs = 0;
  };
  // Counts one event of every key when each of them allows it, all under one lock, so
  // requests arriving together cannot each pass a check another has not yet counted;
  // otherwise counts nothing and reports the first refusal's wait.
  [[nodiscard]] bool allowAll(const std::vector<Limit>& limits, std::int64_t nowMs, int& retryAfterSeconds);

 private:
  bool check(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs, int& retryAfterSeconds,
             bool count);
  // check() with lock_ held.
  bool checkLocked(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs, int& retryAfterSeconds,
                   bool count);

  std::mutex lock_;
  std::unordered_map<std::string, std::deque<std::int64_t>> windows_;
  std::int64_t lastSweepMs_ = 0;
};

}  // namespace tp::backend
