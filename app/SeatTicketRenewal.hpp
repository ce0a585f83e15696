#pragma once

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"

namespace Velmora {

// Keeps the seat ticket of an open master-server session fresh, so a player who stays for
// hours can still register and reconnect: Login/SeatTicket is asked again at half of the
// last ticket's lifetime (LocalVariable::seatTicketExpiresIn; at once when that is unknown),
// and each fresh ticket goes to the networking client, which presents it at its next
// registration. A failed request is tried again after 15 s, the wait doubling up to
// 5 minutes. A session without a ticket (a back end that issues none) renews nothing.
// The ticket is a secret: the log names only the outcome and the wait.
// Started and stopped with the session by GeneralManager (InitCorvane, ResetCorvane).
// Thread safety: main thread only.
class SeatTicketRenewal final : public tp::engine::Behaviour {
 public:
  static constexpr double kFirstRetrySeconds = 15.0;
  static constexpr double kLongestRetrySeconds = 300.0;
  // A lifetime is renewed at half of it, and the renewal waits at most this long.
  static constexpr double kLongestRenewalWaitSeconds = 12 * 3600.0;

  // Starts renewing from the current ticket; a running renewal starts over.
  void begin();
  // Stops renewing.
  void end();
  [[nodiscard]] bool running() const { return routineCount() != 0; }

 private:
  tp::engine::Routine renew();
};

}  // namespace Velmora
