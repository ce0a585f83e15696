/*
 * Supplies the inbox's own parts to the paged list it derives from: where the messages are kept,
 * how a page is requested and how a row is made and filled. The messages live in
 * LocalVariable::Messages, shared state that this class counts, clears and reads but does not fill
 * itself.
 */
#include "services/InboxListController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "lobby/BackendCall.hpp"
#include "services/MessageRowController.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalVariable.hpp"

namespace Velmora {

void InboxListController::Build() {
  BuildList("MessageScroll", "MessageRow_Parent", "NoMessageObj", "No messages yet.", 160.0f);
}

int InboxListController::GetMsgIdCap() {
  return LocalVariable::PageCap(LocalVariable::Messages, LocalVariable::inboxPageLimit);
}

std::size_t InboxListController::ListSize() const { return LocalVariable::Messages.size(); }

void InboxListController::ClearList() { LocalVariable::Messages.clear(); }

void InboxListController::Request(APIManager& api, int cap, const std::string& statusId) {
  api.GetMessages(cap, statusId);
}

tp::engine::GameObject& InboxListController::MakeRow(tp::engine::GameObject& parent, int slot) {
  return MessageRowController::Make(parent, slot, navigation_).gameObject();
}

void InboxListController::FillRow(tp::engine::GameObject& row, std::size_t index) {
  // The row must come from MakeRow, which adds the component looked up here. The delete action
  // carries the message's id and not its index, so it still names the right message after the list
  // changes.
  row.getComponent<MessageRowController>()->SetData(LocalVariable::Messages[index],
                                                    [this](int msgId) { StartCoroutine(_DeleteMessage(msgId)); });
}

void InboxListController::OnPageFetched() { navigation_.UpdateInboxBadge(); }

tp::engine::Routine InboxListController::_DeleteMessage(int msgId) {
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Delete Message", [msgId](APIManager& api, const std::string& id) { api.DeleteMessage(msgId, id); }, result);
  co_await call;
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  // The list is fetched afresh instead of erasing one entry locally; a failed delete returns above
  // and leaves it as it was.
  InitInbox();
}

}  // namespace Velmora
