#pragma once
// "close_msg" inbound: text shown before the table closes.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct CloseMsg : ServerBase {
  std::string MSg;
};
BOOST_DESCRIBE_STRUCT(CloseMsg, (ServerBase), (MSg))

}  // namespace Velmora::Rummy
