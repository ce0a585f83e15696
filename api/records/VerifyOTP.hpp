#pragma once
// Sign-in, step two: the one-time password for a session (POST Login/VerifyOtp).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of VerifyOtp. `otp` is a secret: never logged unmasked.
struct VerifyOTP_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string mobile;
  std::string otp;
  std::string referralCode;
};
BOOST_DESCRIBE_STRUCT(VerifyOTP_Input, (), (mobile, otp, referralCode))

// Answer of VerifyOtp (GenerateGuestUser answers the same shape).
struct VerifyOTP_Output : BaseOutput {
  std::string userId;  // the player's id
  std::string token;   // bearer token of the new session; a secret
  // Proof of userId for the master and game servers (see SeatTicket_Output); a secret.
  // Empty from a back end that issues none.
  std::string seatTicket;
};
BOOST_DESCRIBE_STRUCT(VerifyOTP_Output, (BaseOutput), (userId, token, seatTicket))

}  // namespace Velmora::APIClasses
