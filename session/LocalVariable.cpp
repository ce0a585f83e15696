/*
 * Puts the shared session state back to the initial values declared in the header, field by field.
 * A field added to the class needs a line here too, or its value would survive a reset.
 */
#include "session/LocalVariable.hpp"

namespace Velmora {

void LocalVariable::reset() {
  serverID.clear();
  seatTicket.clear();
  seatTicketExpiresIn = 0;
  isGameDownloaded = false;
  gameLoadPercent = 0.0f;
  gameSceneObj = nullptr;
  gameOrientation = 0;
  Stats.clear();
  Categories.clear();
  Bundles.clear();
  Games.clear();
  CategoryGames.clear();
  Transactions.clear();
  Messages.clear();
  selectedMessage = {};
  unreadMessageCount = 0;
  Queries.clear();
  selectedQuery = {};
  BonusRooms.clear();
  PrizeRooms.clear();
  Winners.clear();
  // Starts as true, unlike the other flags.
  isLatestVersion = true;
  latestVersionUrl.clear();
  latestVersionSha256.clear();
  latestVersionSize = 0;
  waitTime = 0.0f;
  orderId = 0;
  RoomParameters.clear();
  isFindingRoom = false;
  accountHolder.clear();
  accountNumber.clear();
  ifscCode.clear();
  bankName.clear();
  branchName.clear();
  upiId.clear();
}

}  // namespace Velmora
