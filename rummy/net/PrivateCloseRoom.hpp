#pragma once
// "private_close_room" inbound: text shown before the table closes.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct PrivateCloseRoom : ServerBase {
  std::string msg;
};
BOOST_DESCRIBE_STRUCT(PrivateCloseRoom, (ServerBase), (msg))

}  // namespace Velmora::Rummy
