#pragma once
// Sign-in, step one: ask the back end to send a one-time password (POST Login/GenerateOtp).

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of GenerateOtp.
struct GenerateOTP_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string mobile;
};
BOOST_DESCRIBE_STRUCT(GenerateOTP_Input, (), (mobile))

}  // namespace Velmora::APIClasses
