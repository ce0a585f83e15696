#pragma once

#include "lobby/MainSceneUiHandler.hpp"
#include "services/ServicesSettings.hpp"
#include "wallet/WalletSettings.hpp"

namespace tp::engine {
class Services;
}

namespace Velmora {

// The lobby's wallet and player service panels: a builder for MainSceneConfig::panels that
// makes every panel of wallet/ and services/ in the lobby, assigns the lobby's fields for them
// and lets them reach the lobby's switches, top bar and inbox badge. `services` must outlive
// every lobby built with it.
[[nodiscard]] MainScenePanelBuilder MainScenePanels(tp::engine::Services& services, WalletSettings wallet,
                                                    ServicesSettings settings);

}  // namespace Velmora
