#pragma once
// Checks a referral code before sign-in (POST Login/ValidateReferral).

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of ValidateReferral.
struct ValidateReferral_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string referralCode;
};
BOOST_DESCRIBE_STRUCT(ValidateReferral_Input, (), (referralCode))

}  // namespace Velmora::APIClasses
