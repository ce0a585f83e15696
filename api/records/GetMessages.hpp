#pragma once
// One page of the inbox and the unread count (GET Messages/GetMessages).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace Velmora::APIClasses {

// One inbox message.
struct GetMessages_Data {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;  // paging cursor
  std::string title;
  std::string description;
  bool isNew = true;  // not yet read
};
BOOST_DESCRIBE_STRUCT(GetMessages_Data, (), (id, title, description, isNew))

// Answer of GetMessages.
struct GetMessages_Output : BaseOutput {
  int unreadMessages = 0;
  std::vector<GetMessages_Data> data;
};
BOOST_DESCRIBE_STRUCT(GetMessages_Output, (BaseOutput), (unreadMessages, data))

}  // namespace Velmora::APIClasses
