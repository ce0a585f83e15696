#pragma once
// Asks for a payout (POST Withdrawals/CreateWithdrawal).

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of CreateWithdrawal.
struct CreateWithdrawal_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string userId;
  std::string upiId;
  double amount = 0;
};
BOOST_DESCRIBE_STRUCT(CreateWithdrawal_Input, (), (userId, upiId, amount))

}  // namespace Velmora::APIClasses
