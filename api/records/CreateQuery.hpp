#pragma once
// Opens a support query (POST Queries/CreateQuery).

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of CreateQuery.
struct CreateQuery_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string title;
  std::string description;
  std::string gameUserId;  // the profile's user id
};
BOOST_DESCRIBE_STRUCT(CreateQuery_Input, (), (title, description, gameUserId))

}  // namespace Velmora::APIClasses
