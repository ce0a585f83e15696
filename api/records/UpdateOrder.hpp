#pragma once
// Reports a deposit's payment (PUT Orders/UpdateOrder).

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

// Body of UpdateOrder.
struct UpdateOrder_Input {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  int orderId = 0;
  std::string txnId;
  std::string paymentId;
};
BOOST_DESCRIBE_STRUCT(UpdateOrder_Input, (), (orderId, txnId, paymentId))

}  // namespace Velmora::APIClasses
