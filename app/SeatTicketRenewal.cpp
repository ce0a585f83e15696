/*
 * Runs a routine that waits, asks the back end for a fresh seat ticket, polls the request's status
 * entry until it leaves Waiting, and picks the next wait from the outcome. The ticket and its
 * lifetime are read from LocalVariable after the answer. Without an APIManager the routine ends.
 */
#include "app/SeatTicketRenewal.hpp"

#include "api/APIManager.hpp"
#include "api/APIStatus.hpp"
#include "engine/core/Waits.hpp"
#include "net/client/Client.hpp"
#include "session/LocalVariable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

namespace Velmora {
namespace {

// Half of the ticket's lifetime in seconds, within the bounds above; 0 when the lifetime is unknown.
double renewalWait() {
  const auto lifetime = LocalVariable::seatTicketExpiresIn;
  if (lifetime <= 0) return 0;
  // A lifetime of 3600 s gives a wait of 1800 s; one of 20 s would give 10 and is raised to 15.
  return std::clamp(static_cast<double>(lifetime) / 2.0, SeatTicketRenewal::kFirstRetrySeconds,
                    SeatTicketRenewal::kLongestRenewalWaitSeconds);
}

}  // namespace

void SeatTicketRenewal::begin() {
  // Without this, a second begin would leave two routines renewing side by side.
  StopAllCoroutines();
  if (!LocalVariable::seatTicket.empty()) StartCoroutine(renew());
}

void SeatTicketRenewal::end() { StopAllCoroutines(); }

tp::engine::Routine SeatTicketRenewal::renew() {
  double wait = renewalWait();
  double retry = kFirstRetrySeconds;
  for (;;) {
    if (wait > 0) co_await tp::engine::realtime(wait);
    APIManager* api = APIManager::instance();
    if (api == nullptr) co_return;
    const std::string status = APIStatus::CreateStatus("Seat Ticket");
    api->SeatTicket(status);
    co_await tp::engine::waitWhile([&status] { return APIStatus::GetStatus(status) == Status::Waiting; });
    const bool renewed = APIStatus::GetStatus(status) == Status::Success && !LocalVariable::seatTicket.empty();
    const std::string error = APIStatus::GetError(status);
    APIStatus::RemoveStatus(status);
    if (renewed) {
      Corvane::Client::SetSeatTicket(LocalVariable::seatTicket);
      retry = kFirstRetrySeconds;
      wait = renewalWait();
      // A zero wait would skip the pause at the top of the loop and send requests back to back.
      if (wait <= 0) wait = kLongestRetrySeconds;  // the answer named no lifetime
      spdlog::info("Seat ticket renewed; the next renewal in {} s", wait);
    } else {
      wait = retry;
      // Repeated failures wait 15, 30, 60, 120, 240 and then 300 s.
      retry = std::min(retry * 2.0, kLongestRetrySeconds);
      spdlog::warn("Seat ticket renewal failed ({}); trying again in {} s", error.empty() ? "no ticket" : error, wait);
    }
  }
}

}  // namespace Velmora
