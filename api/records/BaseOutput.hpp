#pragma once
// The common part of every back-end answer: whether the operation succeeded, whether the
// session is still valid, and the player-facing text of a failure.

#include "api/records/BackendJsonStyle.hpp"
#include "common/json/JsonRecord.hpp"

#include <string>

namespace Velmora::APIClasses {

struct BaseOutput {
  static constexpr tp::json::JsonStyle jsonStyle = kBackendJsonStyle;
  bool status = false;
  bool isValidSession = false;  // false, or missing, on a session request forces a logout
  std::string message;          // shown to the player when status is false
};
BOOST_DESCRIBE_STRUCT(BaseOutput, (), (status, isValidSession, message))

}  // namespace Velmora::APIClasses
