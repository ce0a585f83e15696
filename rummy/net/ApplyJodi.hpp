#pragma once
// "apply_jodi" both ways.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct ApplyJodi : ServerBase {
  std::string playerId;
};
BOOST_DESCRIBE_STRUCT(ApplyJodi, (ServerBase), (playerId))

}  // namespace Velmora::Rummy
