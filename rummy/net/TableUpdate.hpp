#pragma once
// "board_update" answer: the table as it stands, with the last result while one is shown.

#include "rummy/net/CardHistory.hpp"
#include "rummy/net/PlayerData.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct TableUpdate : ServerBase {
  std::vector<PlayerData> players;      // hands rebuilt from PlayerCardGroups14, else 13
  std::string StartToken;               // not read
  std::string roomId;                   // not read
  std::string playerId;                 // not read
  std::vector<std::string> jokerCards;  // position 1 is shown face up
  std::vector<std::string> papluCards;
  std::vector<std::string> droppedCards;                    // open pile, last on top
  std::optional<ServerResponses::CardHistory> cardHistory;  // discards so far
  int firstFoldPoints = 0;
  int lateFoldPoints = 0;
  bool isPoolRummy = false;
  bool isDealRummy = false;
  std::string resultJson;        // JSON text of the last "update_result" of the round (text, not an object)
  bool isShowingResult = false;  // the result panel is shown; read resultJson
  bool isPreparingGame = false;
  std::vector<std::string> InfoKeys;    // labels of the information panel
  std::vector<std::string> InfoValues;  // paired by position with InfoKeys
  std::string totalRewardAmount;        // amount in the pot
  int roundIndex = 0;                   // 0 or less while waiting for players
  int gameHistoryId = 0;                // game number shown after the room id
};
BOOST_DESCRIBE_STRUCT(TableUpdate, (ServerBase),
                      (players, StartToken, roomId, playerId, jokerCards, papluCards, droppedCards, cardHistory,
                       firstFoldPoints, lateFoldPoints, isPoolRummy, isDealRummy, resultJson, isShowingResult,
                       isPreparingGame, InfoKeys, InfoValues, totalRewardAmount, roundIndex, gameHistoryId))

}  // namespace Velmora::Rummy
