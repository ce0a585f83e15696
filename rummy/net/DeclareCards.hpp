/*
 * Adds a player id, card-group text and a player list to the table envelope; an empty `players`
 * goes out as null.
 */
#pragma once
// "declare_cards" outbound.

#include "rummy/net/PlayerData.hpp"
#include "rummy/net/ServerBase.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy {

struct DeclareCards : ServerBase {
  std::string playerId;
  std::string cardGroups;
  std::vector<PlayerData> players;  // always unset
};
BOOST_DESCRIBE_STRUCT(DeclareCards, (ServerBase), (playerId, cardGroups, players))

}  // namespace Velmora::Rummy
