#pragma once
// What the payment page posts back when it closes: the UPI payment request it made.

#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora {

// The "jsonData" of the page's "close" message.
struct PaymentModel {
  std::string UPIString;  // query of a UPI link, "~" for "=" and "`" for "&"
};
BOOST_DESCRIBE_STRUCT(PaymentModel, (), (UPIString))

}  // namespace Velmora
