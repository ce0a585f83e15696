/*
 * Shows the message held in LocalVariable::selectedMessage and reports it as read.
 * MessageRowController::ViewMessage stores that message before it asks for this panel, and Build
 * must have made the labels before OnDisplayed writes to them.
 */
#include "services/InboxViewController.hpp"

#include "api/APIManager.hpp"
#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {

void InboxViewController::Build() {
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  MessageTitle = &LobbyWidgets::AddLabel(*Content, "Title", "", {960.0f, 100.0f}, {0.0f, 650.0f}, 44);
  Description = &LobbyWidgets::AddLabel(*Content, "Description", "", {960.0f, 1100.0f}, {0.0f, 0.0f}, 32,
                                        tp::engine::Text::Align::Left);
}

void InboxViewController::OnDisplayed() {
  // Texts are set on every display, since the same labels serve whichever message was selected
  // last.
  Balance->text = WalletText::ProfileBalance();
  MessageTitle->text = LocalVariable::selectedMessage.title;
  Description->text = LocalVariable::selectedMessage.description;
  // Sent without waiting: the answer changes nothing here (the empty status id is no one's).
  if (APIManager* api = APIManager::instance()) api->ReadMessage(LocalVariable::selectedMessage.id, "");
}

}  // namespace Velmora
