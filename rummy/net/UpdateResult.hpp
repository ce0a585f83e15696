#pragma once
// "update_result": the result of a round; also the nested text TableUpdate::resultJson.

#include "rummy/net/PlayerData.hpp"
#include "rummy/net/ServerBase.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy {

struct UpdateResult : ServerBase {
  std::vector<PlayerData> players;
  std::vector<std::string> jokerCards;
  std::vector<std::string> papluCards;
  bool isGameOver = false;  // round over for everybody
  bool isPoolRummyCompleted = false;
  bool isSplittingReward = false;  // not read
  bool isDealRummyCompleted = false;
  int roundIndex = 0;
};
BOOST_DESCRIBE_STRUCT(UpdateResult, (ServerBase),
                      (players, jokerCards, papluCards, isGameOver, isPoolRummyCompleted, isSplittingReward,
                       isDealRummyCompleted, roundIndex))

}  // namespace Velmora::Rummy
