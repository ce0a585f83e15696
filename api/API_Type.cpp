/*
 * Turns a request kind into its name by using the enum value as an index into a fixed table.
 */
#include "api/API_Type.hpp"

#include <array>

namespace Velmora {

std::string_view APITypeName(API_Type type) {
  // Entries must stay in enum order: GetUserDetails is 5 and reads the sixth.
  static constexpr std::array<std::string_view, 22> kNames = {
      "GenerateOTP",      "VerifyOTP",         "GenerateGuestUser", "ValidateReferral", "GetLatestVersion",
      "GetUserDetails",   "UpdateUserDetails", "GetStats",          "GetGameDetails",   "GetTransactionDetails",
      "GetMessages",      "ReadMessage",       "DeleteMessage",     "GetQueries",       "CreateQuery",
      "CreateWithdrawal", "CreateOrder",       "UpdateOrder",       "GetOfferDetails",  "UpdateAccount",
      "Logout",           "SeatTicket"};
  // A negative value converts to a huge index, so this one check rejects it too.
  const auto index = static_cast<std::size_t>(type);
  return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

}  // namespace Velmora
