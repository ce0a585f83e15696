#pragma once
// "clock", "finish_clock", "declare_clock", "inactive_clock" and "wait_clock": one tick of a clock.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct Clock : ServerBase {
  std::string PlayerId;  // whose clock runs
  int ClockTime = 0;     // seconds left
  int Totaltime = 0;     // full length in seconds
  std::string PlayerName;
  int deckCount = 0;  // cards left in the closed deck; not shown
};
BOOST_DESCRIBE_STRUCT(Clock, (ServerBase), (PlayerId, ClockTime, Totaltime, PlayerName, deckCount))

}  // namespace Velmora::Rummy
