/*
 * Keeps, for each key, the times of its counted events, oldest first, and admits a new one while
 * fewer than the limit lie inside the window. The public methods take the lock and end in
 * checkLocked(), where `count` decides whether a pass is recorded.
 */
#include "backend/service/RateLimiter.hpp"

namespace tp::backend {

namespace {
constexpr std::int64_t kSweepEveryMs = 10 * 60 * 1000;
// The sweep drops a key after this long, so a longer window would lose its events early.
constexpr std::int64_t kLongestWindowMs = 24LL * 3600 * 1000;
}  // namespace

bool RateLimiter::allow(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                        int& retryAfterSeconds) {
  return check(key, limit, windowMs, nowMs, retryAfterSeconds, true);
}

bool RateLimiter::wouldAllow(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                             int& retryAfterSeconds) {
  return check(key, limit, windowMs, nowMs, retryAfterSeconds, false);
}

bool RateLimiter::allowAll(const std::vector<Limit>& limits, std::int64_t nowMs, int& retryAfterSeconds) {
  std::lock_guard guard(lock_);
  // The first pass records nothing; the second runs once every limit has passed.
  for (const Limit& l : limits) {
    if (!checkLocked(l.key, l.limit, l.windowMs, nowMs, retryAfterSeconds, false)) return false;
  }
  for (const Limit& l : limits) (void)checkLocked(l.key, l.limit, l.windowMs, nowMs, retryAfterSeconds, true);
  return true;
}

bool RateLimiter::check(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                        int& retryAfterSeconds, bool count) {
  std::lock_guard guard(lock_);
  return checkLocked(key, limit, windowMs, nowMs, retryAfterSeconds, count);
}

bool RateLimiter::checkLocked(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                              int& retryAfterSeconds, bool count) {
  if (nowMs - lastSweepMs_ > kSweepEveryMs) {
    // Forget keys that have been quiet longer than any window, so memory stays bounded.
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (it->second.empty() || nowMs - it->second.back() > kLongestWindowMs) it = windows_.erase(it);
      else ++it;
    }
    lastSweepMs_ = nowMs;
  }
  auto& events = windows_[key];
  while (!events.empty() && nowMs - events.front() >= windowMs) events.pop_front();
  if (static_cast<int>(events.size()) >= limit) {
    // Rounds up to whole seconds: oldest event 1000, window 60000 and now 30500 leave 30500 ms,
    // reported as 31.
    retryAfterSeconds = static_cast<int>((events.front() + windowMs - nowMs + 999) / 1000);
    return false;
  }
  if (count) events.push_back(nowMs);
  return true;
}

}  // namespace tp::backend
