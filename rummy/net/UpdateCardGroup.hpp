#pragma once
// "update_card_group" outbound: the local grouping changed.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct UpdateCardGroup : ServerBase {
  std::string playerId;
  std::string cardGroups;
  bool is14 = false;
  std::string cardpos;  // card last placed; empty if none
};
BOOST_DESCRIBE_STRUCT(UpdateCardGroup, (ServerBase), (playerId, cardGroups, is14, cardpos))

}  // namespace Velmora::Rummy
