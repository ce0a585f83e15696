#pragma once
// "update_player_info" outbound (user id and session token), "update_player_balance" inbound.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct PlayerInfo : ServerBase {
  std::string playerId;       // outbound: the signed-in user id
  std::string playerToken;    // outbound only; a secret, never logged unmasked
  std::string playerBalance;  // new wallet balance; inbound only
};
BOOST_DESCRIBE_STRUCT(PlayerInfo, (ServerBase), (playerId, playerToken, playerBalance))

}  // namespace Velmora::Rummy
