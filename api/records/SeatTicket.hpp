#pragma once
// A fresh seat ticket for the signed-in player (POST Login/SeatTicket, body {}, session
// required). The master and game servers seat a player who registers as
// "<userId>_<seatTicket>"; the sign-in answers carry one too.

#include "api/records/BaseOutput.hpp"

#include <cstdint>
#include <string>

namespace Velmora::APIClasses {

struct SeatTicket_Output : BaseOutput {
  std::string seatTicket;      // a secret: never logged
  std::int64_t expiresIn = 0;  // seconds from now
};
BOOST_DESCRIBE_STRUCT(SeatTicket_Output, (BaseOutput), (seatTicket, expiresIn))

}  // namespace Velmora::APIClasses
