#pragma once
// One page of the player's support queries (GET Queries/GetQueries).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace Velmora::APIClasses {

// One support query.
struct GetQueries_Data {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;  // paging cursor
  std::string createTime = "0000-00-00 00:00:00";
  std::string updateTime = "0000-00-00 00:00:00";
  std::string gameUserId;
  std::string title;
  std::string description;
  std::string status;  // processing state as text, shown as it is
};
BOOST_DESCRIBE_STRUCT(GetQueries_Data, (), (id, createTime, updateTime, gameUserId, title, description, status))

// Answer of GetQueries.
struct GetQueries_Output : BaseOutput {
  std::vector<GetQueries_Data> data;
};
BOOST_DESCRIBE_STRUCT(GetQueries_Output, (BaseOutput), (data))

}  // namespace Velmora::APIClasses
