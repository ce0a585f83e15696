#pragma once
// One player at the table, as the table server reports it (nested in table messages).

#include "common/json/JsonRecord.hpp"
#include "rummy/net/BalanceData.hpp"
#include "rummy/net/TableJsonStyle.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy {

struct PlayerData {
  static constexpr tp::json::JsonStyle jsonStyle = kTableJsonStyle;
  std::string playerName;
  std::string playerServerId;            // the player's connection id
  std::string playerBalance;             // not read by the client
  std::string playerToken;               // not read by the client
  std::vector<int> playerPicData;        // bytes; not read by the client
  int avtarIndex = 0;                    // avatar number for the seat picture
  int PlayerIndex = 0;                   // not read by the client
  int TotalPoints = 0;                   // running points total
  std::vector<std::string> playerCards;  // card codes in the hand
  bool isBot = false;
  std::string PlayerCardGroups13;  // card-group text with 13 cards
  std::string PlayerCardGroups14;  // card-group text with 14 cards; empty: use PlayerCardGroups13
  int points = 0;                  // points for the round
  bool isDropped = false;
  bool isPlayerFold = false;
  bool isAutodeclare = false;  // not read by the client
  bool isPlayerDeclared = false;
  bool isFirstPlayer = false;
  bool isFirstTurn = false;                  // no turn completed yet
  std::string StartCard;                     // card dealt face up to pick the first player; empty: none
  std::string playerResult;                  // "-" shows "-" for points and amount
  std::string amount;                        // won (positive) or lost (negative) this round
  std::string totalAmount;                   // running total over the deals
  std::vector<BalanceData> balanceDataList;  // one entry per round
  std::vector<int> validCardgroupIdList;     // per group: 1 valid, 2 partly valid, else invalid
  bool isJodiAvailable = false;
};
BOOST_DESCRIBE_STRUCT(PlayerData, (),
                      (playerName, playerServerId, playerBalance, playerToken, playerPicData, avtarIndex, PlayerIndex,
                       TotalPoints, playerCards, isBot, PlayerCardGroups13, PlayerCardGroups14, points, isDropped,
                       isPlayerFold, isAutodeclare, isPlayerDeclared, isFirstPlayer, isFirstTurn, StartCard,
                       playerResult, amount, totalAmount, balanceDataList, validCardgroupIdList, isJodiAvailable))

}  // namespace Velmora::Rummy
