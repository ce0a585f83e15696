#pragma once
// Starts a deposit (POST Orders/CreateOrder).

#include "api/records/BackendJsonStyle.hpp"
#include "api/records/BaseOutput.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of CreateOrder.
struct CreateOrder_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  std::string userId;
  double amount = 0;
};
BOOST_DESCRIBE_STRUCT(CreateOrder_Input, (), (userId, amount))

// Answer of CreateOrder; an orderId of 0 means no order.
struct CreateOrder_Output : BaseOutput {
  int orderId = 0;
};
BOOST_DESCRIBE_STRUCT(CreateOrder_Output, (BaseOutput), (orderId))

}  // namespace Velmora::APIClasses
