#pragma once
// The connections that have not registered yet, with the limits that keep them from
// costing the server without bound: how many may wait in all and per address, and how long
// each may take to register. A slot is pending from its accept until it registers or goes.
// Thread safety: main thread only.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvane {

class ClientInstance;

namespace detail {

struct PendingLimits {
  std::size_t maxPending = 256;           // unregistered connections at once, in all
  std::size_t maxPendingPerAddress = 32;  // the same from one address
  double registerTimeout = 10.0;          // seconds from accept to registration
};

class PendingConnections {
 public:
  explicit PendingConnections(PendingLimits limits = {}) : limits_(limits) {}

  // Why one more connection from `address` ("host:port" or host) must be refused, if it must.
  [[nodiscard]] std::optional<std::string> refusal(const std::string& address) const;
  // The connection waits for its registration from engine time `now` on.
  void add(const std::shared_ptr<ClientInstance>& instance, const std::string& address, double now);
  // It registered or went: it no longer counts.
  void settle(const ClientInstance& instance);
  // The connections whose time to register ran out by `now`, no longer counted.
  [[nodiscard]] std::vector<std::shared_ptr<ClientInstance>> expired(double now);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] const PendingLimits& limits() const { return limits_; }

 private:
  struct Deadline {
    double at = 0;
    std::weak_ptr<ClientInstance> instance;
  };
  [[nodiscard]] static std::string hostOf(const std::string& address);

  PendingLimits limits_;
  std::unordered_map<const ClientInstance*, std::string> entries_;  // pending -> its host
  std::unordered_map<std::string, std::size_t> perHost_;
  std::deque<Deadline> deadlines_;  // in accept order, so in deadline order
};

}  // namespace detail
}  // namespace Corvane
