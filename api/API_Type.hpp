#pragma once

#include <string_view>

namespace Velmora {

// The kinds of back-end request; each names its answer record and handler, and appears in
// the log.
enum class API_Type : int {
  GenerateOTP = 0,
  VerifyOTP = 1,
  GenerateGuestUser = 2,
  ValidateReferral = 3,
  GetLatestVersion = 4,
  GetUserDetails = 5,
  UpdateUserDetails = 6,
  GetStats = 7,
  GetGameDetails = 8,
  GetTransactionDetails = 9,
  GetMessages = 10,
  ReadMessage = 11,
  DeleteMessage = 12,
  GetQueries = 13,
  CreateQuery = 14,
  CreateWithdrawal = 15,
  CreateOrder = 16,
  UpdateOrder = 17,
  GetOfferDetails = 18,
  UpdateAccount = 19,
  Logout = 20,      // ends the session on the back end, so its token is refused from then on
  SeatTicket = 21,  // a fresh seat ticket for the master and game servers
};

// The enumerator's own name, e.g. "GetUserDetails".
[[nodiscard]] std::string_view APITypeName(API_Type type);

}  // namespace Velmora
