/*
 * Edits one route's script under the server's lock; each request takes a whole copy, so later
 * edits leave an answer already under way as it was.
 */
#include "tests/support/FixtureRoute.hpp"

namespace tp::test {

FixtureRoute& FixtureRoute::reply(int status, std::string body) {
  std::lock_guard guard(lock_);
  script_.status = status;
  script_.body = std::move(body);
  script_.never = false;
  return *this;
}

FixtureRoute& FixtureRoute::header(std::string name, std::string value) {
  std::lock_guard guard(lock_);
  // Headers add up: neither this nor reply() removes earlier ones.
  script_.headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

FixtureRoute& FixtureRoute::delay(double seconds) {
  std::lock_guard guard(lock_);
  script_.delaySeconds = seconds;
  return *this;
}

FixtureRoute& FixtureRoute::never() {
  std::lock_guard guard(lock_);
  script_.never = true;
  return *this;
}

FixtureRoute& FixtureRoute::holdAfter(std::size_t bytes) {
  std::lock_guard guard(lock_);
  script_.holdAfter = bytes;
  // A new hold applies even after an earlier release().
  released_ = false;
  return *this;
}

void FixtureRoute::release() {
  std::lock_guard guard(lock_);
  released_ = true;
}

int FixtureRoute::hits() const {
  std::lock_guard guard(lock_);
  return hits_;
}

// Must not lock: the caller already holds this non-recursive mutex.
FixtureRoute::Script FixtureRoute::takeLocked() {
  ++hits_;
  Script taken = script_;
  if (released_) taken.holdAfter.reset();
  return taken;
}

}  // namespace tp::test
