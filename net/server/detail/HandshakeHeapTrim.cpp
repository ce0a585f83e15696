/*
 * Counts ended handshakes under one mutex while a worker thread sleeps until the schedule names a
 * due time, then trims. The thread that reports a handshake only updates counters and wakes the
 * worker when a trim first becomes due. The worker asks dueAt() again after each wake, so an early
 * or spurious wake costs one more look.
 */
#include "net/server/detail/HandshakeHeapTrim.hpp"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Corvane::detail {

void TrimSchedule::handshakeEnded(TimePoint now) {
  ++endedSinceTrim_;
  lastEnded_ = now;
}

std::optional<TrimSchedule::TimePoint> TrimSchedule::dueAt() const {
  if (endedSinceTrim_ < std::max<std::size_t>(policy_.handshakesPerTrim, 1)) return std::nullopt;
  const TimePoint settled = lastEnded_ + policy_.settle;
  // With the default policy, a last trim at 2.0 s and a last handshake at 6.0 s give max(6.25,
  // 7.0), so 7.0 s.
  return lastTrim_ ? std::max(settled, *lastTrim_ + policy_.minInterval) : settled;
}

void TrimSchedule::trimmed(TimePoint now) {
  endedSinceTrim_ = 0;
  lastTrim_ = now;
}

namespace {

void giveFreePagesBack() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace

HandshakeHeapTrim::HandshakeHeapTrim(HeapTrimPolicy policy, Trim trim)
    : trim_(trim ? std::move(trim) : Trim(giveFreePagesBack)), schedule_(policy), thread_([this] { run(); }) {}

HandshakeHeapTrim::~HandshakeHeapTrim() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void HandshakeHeapTrim::handshakeEnded() {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    ++handshakesEnded_;
    const bool wasDue = schedule_.dueAt().has_value();
    schedule_.handshakeEnded(std::chrono::steady_clock::now());
    wake = !wasDue && schedule_.dueAt().has_value();  // later ends only push the due time on
  }
  if (wake) changed_.notify_one();
}

std::size_t HandshakeHeapTrim::handshakesEnded() const {
  std::lock_guard lock(mutex_);
  return handshakesEnded_;
}

std::size_t HandshakeHeapTrim::trims() const {
  std::lock_guard lock(mutex_);
  return trims_;
}

void HandshakeHeapTrim::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto due = schedule_.dueAt();
    if (!due) {
      changed_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < *due) {
      changed_.wait_until(lock, *due);
      continue;  // a handshake that ended meanwhile moved the due time on
    }
    // Recorded before the mutex is released: handshakes that end during the trim then count
    // towards the next one instead of being wiped.
    schedule_.trimmed(std::chrono::steady_clock::now());
    lock.unlock();
    trim_();
    lock.lock();
    ++trims_;
  }
}

}  // namespace Corvane::detail
