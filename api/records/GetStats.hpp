#pragma once
// Per-game statistics of the player (GET Stats/GetStats).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <vector>

namespace Velmora::APIClasses {

// One game's statistics.
struct GetStats_Data {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int gameId = 0;
  int gamesPlayed = 0;
  int gamesWon = 0;
  double totalEarnings = 0;
  double highestEarnings = 0;
  double winPercent = 0;
};
BOOST_DESCRIBE_STRUCT(GetStats_Data, (), (gameId, gamesPlayed, gamesWon, totalEarnings, highestEarnings, winPercent))

// Answer of GetStats.
struct GetStats_Output : BaseOutput {
  std::vector<GetStats_Data> data;
};
BOOST_DESCRIBE_STRUCT(GetStats_Output, (BaseOutput), (data))

}  // namespace Velmora::APIClasses
