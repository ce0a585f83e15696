/*
 * Shows a fixed text under the balance: Build writes the body once, while OnDisplayed reads the
 * balance again each time the page is shown.
 */
#include "services/InfoPageController.hpp"

#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {

void InfoPageController::Build() {
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  Body = &LobbyWidgets::AddLabel(*Content, "Body", body_, {980.0f, 1500.0f}, {0.0f, -20.0f}, 30,
                                 tp::engine::Text::Align::Left);
}

void InfoPageController::OnDisplayed() { Balance->text = WalletText::ProfileBalance(); }

}  // namespace Velmora
