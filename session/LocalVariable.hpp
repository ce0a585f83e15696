#pragma once

#include "api/records/GetGameDetails.hpp"
#include "api/records/GetMessages.hpp"
#include "api/records/GetOfferDetails.hpp"
#include "api/records/GetQueries.hpp"
#include "api/records/GetStats.hpp"
#include "api/records/GetTransactionDetails.hpp"
#include "engine/scene/Template.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

// The games of one catalogue category, in response order.
using CategoryGameList = std::pair<APIClasses::GetGameDetails_Category, std::vector<APIClasses::GetGameDetails_Game>>;

// Session state that several screens share: catalogue lists, paged lists, the last room
// search, payout details and the connection id. One per process; reset() returns every
// field to its initial value (tests, and nothing else, call it).
// Thread safety: main thread only.
class LocalVariable {
 public:
  LocalVariable() = delete;

  static inline std::string serverID;  // client id the master server assigned
  // The signed-in player's seat ticket for the master and game servers, from the sign-in
  // answer or Login/SeatTicket; "" when the back end issues none. A secret: never logged.
  static inline std::string seatTicket;
  // Seconds the ticket lives, from the Login/SeatTicket answer that brought it; 0 when unknown
  // (the sign-in answers do not say). SeatTicketRenewal renews it at half of that.
  static inline std::int64_t seatTicketExpiresIn = 0;
  static inline bool isGameDownloaded = false;
  static inline float gameLoadPercent = 0.0f;       // 0..1
  static inline tp::engine::Template gameSceneObj;  // game root for the table screen, if any
  static inline int gameOrientation = 0;

  static inline std::vector<APIClasses::GetStats_Data> Stats;
  static inline std::vector<APIClasses::GetGameDetails_Category> Categories;
  static inline std::vector<APIClasses::GetGameDetails_Bundle> Bundles;
  static inline std::vector<APIClasses::GetGameDetails_Game> Games;
  // Category -> games, in the insertion order of the categories.
  static inline std::vector<CategoryGameList> CategoryGames;
  static inline std::vector<APIClasses::GetTransactionDetails_Data> Transactions;
  static inline std::vector<APIClasses::GetMessages_Data> Messages;
  static inline APIClasses::GetMessages_Data selectedMessage;
  static inline int unreadMessageCount = 0;  // at most 99
  static inline std::vector<APIClasses::GetQueries_Data> Queries;
  static inline APIClasses::GetQueries_Data selectedQuery;
  static inline std::vector<APIClasses::GetOfferDetails_BonusRoom> BonusRooms;
  static inline std::vector<APIClasses::GetOfferDetails_PrizeRoom> PrizeRooms;
  static inline std::vector<APIClasses::GetOfferDetails_Winner> Winners;

  static inline bool isLatestVersion = true;
  static inline std::string latestVersionUrl;
  static inline std::string latestVersionSha256;  // of the package at latestVersionUrl
  static inline std::int64_t latestVersionSize = 0;
  static inline float waitTime = 0.0f;  // room wait time from the latest-version answer
  static inline int orderId = 0;        // order id of the running deposit

  static constexpr int txnPageLimit = 20;
  static constexpr int inboxPageLimit = 20;
  static constexpr int supportPageLimit = 20;
  static constexpr int maxUnreadMessageCount = 99;

  static inline std::map<std::string, std::string> RoomParameters;  // last room search
  static inline bool isFindingRoom = false;

  // Payout details as last fetched.
  static inline std::string accountHolder;
  static inline std::string accountNumber;
  static inline std::string ifscCode;
  static inline std::string bankName;
  static inline std::string branchName;
  static inline std::string upiId;

  // The paging cursor for a list of `pageLimit`-record pages fetched one record ahead: the
  // id of the next-to-last record when the last one is a look-ahead, else 0 (first page).
  template <class Record>
  [[nodiscard]] static int PageCap(const std::vector<Record>& list, int pageLimit) {
    if (list.size() >= 2 && list.size() % static_cast<std::size_t>(pageLimit) == 1) return list[list.size() - 2].id;
    return 0;
  }

  static void reset();
};

}  // namespace Velmora
