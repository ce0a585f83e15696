#pragma once
// Money movements of one player in one round (nested in PlayerData and AnimateDeclare).

#include "common/json/JsonRecord.hpp"
#include "rummy/net/TableJsonStyle.hpp"

#include <string>

namespace Velmora::Rummy {

struct BalanceData {
  static constexpr tp::json::JsonStyle jsonStyle = kTableJsonStyle;
  int roundIndex = 0;
  std::string entryFee;      // not read by the client
  std::string deductAmount;  // amount taken into the pot
  std::string reward;        // the winner: amount won; others: pot total after their deduction
  bool isWon = false;
  bool isCollectAllowed = false;  // with isWon: this player collects the pot
  bool isDeductAllowed = false;   // not read by the client
};
BOOST_DESCRIBE_STRUCT(BalanceData, (),
                      (roundIndex, entryFee, deductAmount, reward, isWon, isCollectAllowed, isDeductAllowed))

}  // namespace Velmora::Rummy
