/*
 * Builds an inbox row and turns its taps into actions. Make wires the whole row to ViewMessage and
 * the smaller button to DeleteMessage; SetData then gives the row its message and delete action.
 * Opening passes the message on through LocalVariable::selectedMessage, while deleting is left to
 * the action.
 */
#include "services/MessageRowController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/PagedListPanel.hpp"

namespace Velmora {

MessageRowController& MessageRowController::Make(tp::engine::GameObject& parent, int slot,
                                                 ServicesNavigation& navigation) {
  tp::engine::GameObject& row = parent.addChild("Row" + std::to_string(slot));
  row.transform().sizeDelta = {1000.0f, 56.0f};
  // Uses the list's own pitch, so slot 0 is at the top and each further slot lies one pitch lower.
  row.transform().anchoredPosition = {0.0f, -PagedListPanel::kRowPitch * static_cast<float>(slot)};
  auto& controller = row.addComponent<MessageRowController>();
  controller.navigation = &navigation;
  row.addComponent<tp::engine::Image>("panel");
  row.addComponent<tp::engine::Button>().onClick.add([&controller] { controller.ViewMessage(); });
  controller.Title =
      &LobbyWidgets::AddLabel(row, "Title", "", {760.0f, 56.0f}, {-110.0f, 0.0f}, 30, tp::engine::Text::Align::Left);
  LobbyWidgets::AddButton(row, "DeleteBtn", "Delete", {180.0f, 52.0f}, {400.0f, 0.0f}).onClick.add([&controller] {
    controller.DeleteMessage();
  });
  return controller;
}

void MessageRowController::SetData(const APIClasses::GetMessages_Data& message, std::function<void(int msgId)> action) {
  // A copy, so the row can still open or delete its message after the shared message list has been
  // cleared.
  Message = message;
  deleteAction = std::move(action);
  Title->text = message.title;
  Title->color = {1.0f, 1.0f, 1.0f, message.isNew ? 1.0f : kReadAlpha};
}

void MessageRowController::ViewMessage() {
  GeneralFX::instance()->PlayButtonSound();
  // Must be stored before the view loads, because InboxViewController reads it when displayed.
  LocalVariable::selectedMessage = Message;
  if (navigation != nullptr) navigation->LoadInboxView();
}

void MessageRowController::DeleteMessage() {
  GeneralFX::instance()->PlayButtonSound();
  if (deleteAction) deleteAction(Message.id);
}

}  // namespace Velmora
