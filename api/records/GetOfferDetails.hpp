#pragma once
// Offers: bonus rooms, prize rooms and past winners (GET Offer/GetOfferDetails).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace Velmora::APIClasses {

// A bonus step of a bonus room.
struct GetOfferDetails_Bonus {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;
  int gamesPlayed = 0;
  double reward = 0;
};
BOOST_DESCRIBE_STRUCT(GetOfferDetails_Bonus, (), (id, gamesPlayed, reward))

// A room with bonus steps.
struct GetOfferDetails_BonusRoom {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;
  std::string name;
  std::vector<GetOfferDetails_Bonus> bonus;
};
BOOST_DESCRIBE_STRUCT(GetOfferDetails_BonusRoom, (), (id, name, bonus))

// A room with periodic prizes.
struct GetOfferDetails_PrizeRoom {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;
  std::string name;
  int dailyGamesPlayed = 0;
  double dailyReward = 0;
  int weeklyGamesPlayed = 0;
  double weeklyReward = 0;
  int monthlyGamesPlayed = 0;
  double monthlyReward = 0;
  std::string monthlyExtraBonus;
  std::string annuallyCashPrize;
  std::string annuallyExtraBonus;
};
BOOST_DESCRIBE_STRUCT(GetOfferDetails_PrizeRoom, (),
                      (id, name, dailyGamesPlayed, dailyReward, weeklyGamesPlayed, weeklyReward, monthlyGamesPlayed,
                       monthlyReward, monthlyExtraBonus, annuallyCashPrize, annuallyExtraBonus))

// A past prize winner.
struct GetOfferDetails_Winner {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string userName;
  std::string fromDate;
  std::string toDate;
  std::string type;
  std::string reward;
  std::string roomName;
};
BOOST_DESCRIBE_STRUCT(GetOfferDetails_Winner, (), (userName, fromDate, toDate, type, reward, roomName))

// Answer of GetOfferDetails; its keys begin with capitals.
struct GetOfferDetails_Output : BaseOutput {
  std::vector<GetOfferDetails_BonusRoom> BonusRooms;
  std::vector<GetOfferDetails_PrizeRoom> PrizeRooms;
  std::vector<GetOfferDetails_Winner> Winners;
};
BOOST_DESCRIBE_STRUCT(GetOfferDetails_Output, (BaseOutput), (BonusRooms, PrizeRooms, Winners))

}  // namespace Velmora::APIClasses
