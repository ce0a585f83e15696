#pragma once
// Saves the profile fields (PUT GameUsers/UpdateUserDetails).

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of UpdateUserDetails.
struct UpdateUserDetails_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string userId;  // the profile's user id
  std::string userName;
  int avatarId = 0;
  std::string address;
  std::string state;
  std::string emailId;
};
BOOST_DESCRIBE_STRUCT(UpdateUserDetails_Input, (), (userId, userName, avatarId, address, state, emailId))

}  // namespace Velmora::APIClasses
