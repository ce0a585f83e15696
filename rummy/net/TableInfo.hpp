#pragma once
// "table_info" both ways: the asking player's id out, the whole table in.

#include "rummy/net/CardHistory.hpp"
#include "rummy/net/PlayerData.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct TableInfo : ServerBase {
  std::vector<PlayerData> players;      // server seat order
  std::string StartToken;               // not read
  std::string roomId;                   // not read
  std::string playerId;                 // request: the asking player's connection id
  std::vector<std::string> jokerCards;  // position 1 is shown face up
  std::vector<std::string> papluCards;
  std::vector<std::string> droppedCards;                    // open pile, last on top
  std::optional<ServerResponses::CardHistory> cardHistory;  // discards so far
  int firstFoldPoints = 0;
  int lateFoldPoints = 0;
  bool isPoolRummy = false;
  bool isDealRummy = false;
  std::string resultJson;        // not read in "table_info"
  bool isShowingResult = false;  // not read in "table_info"
  bool isPreparingGame = false;
  bool isDeductAllowed = false;         // not read
  std::string deductAmount;             // not read
  std::vector<std::string> InfoKeys;    // labels of the information panel
  std::vector<std::string> InfoValues;  // paired by position with InfoKeys
  std::string totalRewardAmount;        // amount in the pot
  int roundIndex = 0;                   // 0 or less while waiting for players
  int AlertClockTime = 0;               // seconds left below which the alert ticks
  int gameHistoryId = 0;                // game number shown after the room id
};
BOOST_DESCRIBE_STRUCT(TableInfo, (ServerBase),
                      (players, StartToken, roomId, playerId, jokerCards, papluCards, droppedCards, cardHistory,
                       firstFoldPoints, lateFoldPoints, isPoolRummy, isDealRummy, resultJson, isShowingResult,
                       isPreparingGame, isDeductAllowed, deductAmount, InfoKeys, InfoValues, totalRewardAmount,
                       roundIndex, AlertClockTime, gameHistoryId))

}  // namespace Velmora::Rummy
