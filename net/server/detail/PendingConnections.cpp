/*
 * Tracks waiting connections in three structures: an entry per connection, a count per host and a
 * queue of deadlines. refusal() only reads the counts, so an admitted connection must still be
 * passed to add(). settle() leaves the deadline queued, and expired() later skips it because its
 * entry is gone.
 */
#include "net/server/detail/PendingConnections.hpp"

namespace Corvane::detail {

std::string PendingConnections::hostOf(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  return colon == std::string::npos ? address : address.substr(0, colon);
}

std::optional<std::string> PendingConnections::refusal(const std::string& address) const {
  if (entries_.size() >= limits_.maxPending)
    return std::to_string(entries_.size()) + " connections wait for their registration already";
  const auto it = perHost_.find(hostOf(address));
  if (it != perHost_.end() && it->second >= limits_.maxPendingPerAddress)
    return std::to_string(it->second) + " connections from " + it->first + " wait for their registration already";
  return std::nullopt;
}

void PendingConnections::add(const std::shared_ptr<ClientInstance>& instance, const std::string& address, double now) {
  const auto [it, added] = entries_.emplace(instance.get(), hostOf(address));
  // Adding a connection twice must not raise its host's count, since settle() lowers it only once.
  if (!added) return;
  ++perHost_[it->second];
  deadlines_.push_back({now + limits_.registerTimeout, instance});
}

void PendingConnections::settle(const ClientInstance& instance) {
  const auto it = entries_.find(&instance);
  if (it == entries_.end()) return;
  // Hosts at zero are erased, so the map holds only those with waiting connections.
  if (const auto host = perHost_.find(it->second); host != perHost_.end() && --host->second == 0) perHost_.erase(host);
  entries_.erase(it);
}

std::vector<std::shared_ptr<ClientInstance>> PendingConnections::expired(double now) {
  std::vector<std::shared_ptr<ClientInstance>> due;
  // Looking only at the front relies on add() being given times that never go backwards.
  while (!deadlines_.empty() && deadlines_.front().at <= now) {
    auto instance = deadlines_.front().instance.lock();
    deadlines_.pop_front();
    if (!instance || entries_.count(instance.get()) == 0) continue;  // registered or gone meanwhile
    settle(*instance);
    due.push_back(std::move(instance));
  }
  if (entries_.empty()) deadlines_.clear();  // the rest belong to settled connections
  return due;
}

}  // namespace Corvane::detail
