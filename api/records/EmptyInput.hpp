#pragma once
// The body of every request that has no record of its own; it is written as {}.

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

namespace Velmora::APIClasses {

struct EmptyInput {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
};
BOOST_DESCRIBE_STRUCT(EmptyInput, (), ())

}  // namespace Velmora::APIClasses
