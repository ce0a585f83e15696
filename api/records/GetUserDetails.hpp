#pragma once
// The signed-in player's profile, wallet and payout details (GET GameUsers/GetUserDetails).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Answer of GetUserDetails.
struct GetUserDetails_Output : BaseOutput {
  std::string userId;  // not read
  std::string userName;
  std::string mobile;
  std::string referralCode;  // the player's own code
  std::string address;
  std::string state;
  std::string emailId;
  int avatarId = 0;
  double balance = 0;
  double cash = 0;
  double win = 0;
  double bonus = 0;
  std::string accountHolder;
  std::string accountNumber;
  std::string ifscCode;
  std::string bankName;
  std::string branchName;
  std::string upiId;
};
BOOST_DESCRIBE_STRUCT(GetUserDetails_Output, (BaseOutput),
                      (userId, userName, mobile, referralCode, address, state, emailId, avatarId, balance, cash, win,
                       bonus, accountHolder, accountNumber, ifscCode, bankName, branchName, upiId))

}  // namespace Velmora::APIClasses
