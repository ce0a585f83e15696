#pragma once
// One page of the wallet history (GET Transactions/GetTransactionDetails).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace Velmora::APIClasses {

// One transaction.
struct GetTransactionDetails_Data {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int id = 0;              // paging cursor
  std::string createTime;  // date, one blank, time
  std::string txnType;     // "credit" or "debit" in any letter case
  std::string description;
  double amount = 0;  // shown unsigned with a sign prefix
  int gameId = 0;     // variation played, or 0 for wallet transactions
};
BOOST_DESCRIBE_STRUCT(GetTransactionDetails_Data, (), (id, createTime, txnType, description, amount, gameId))

// Answer of GetTransactionDetails.
struct GetTransactionDetails_Output : BaseOutput {
  std::vector<GetTransactionDetails_Data> data;
};
BOOST_DESCRIBE_STRUCT(GetTransactionDetails_Output, (BaseOutput), (data))

}  // namespace Velmora::APIClasses
