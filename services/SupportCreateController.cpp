/*
 * Shows one support query and submits new ones. Everything hangs on LocalVariable::selectedQuery,
 * which must be set before the panel is displayed: OnDisplayed() copies it into the fields and
 * decides between editing and reading. Saving checks the fields, sends them in a coroutine and
 * returns to the query list on success.
 */
#include "services/SupportCreateController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {

void SupportCreateController::Build() {
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  QueryTitle = &LobbyWidgets::AddInputField(*Content, "Title", "Title", {960.0f, 110.0f}, {0.0f, 620.0f},
                                            tp::engine::InputField::ContentType::Standard, 100);
  Description = &LobbyWidgets::AddInputField(*Content, "Description", "Describe your query", {960.0f, 700.0f},
                                             {0.0f, 150.0f}, tp::engine::InputField::ContentType::Standard, 2000);
  auto& save = LobbyWidgets::AddButton(*Content, "SaveBtn", "Submit", {500.0f, 120.0f}, {0.0f, -350.0f});
  save.onClick.add([this] { OnClickSave(); });
  SaveBtn = &save.gameObject();
}

void SupportCreateController::OnDisplayed() {
  Balance->text = WalletText::ProfileBalance();
  // Each display overwrites the fields, so text typed earlier but not submitted is lost.
  QueryTitle->setText(LocalVariable::selectedQuery.title);
  Description->setText(LocalVariable::selectedQuery.description);
  // A title that is empty or only white space marks a new query. SupportListController clears
  // selectedQuery on opening to get this state.
  const bool isNew = WalletText::IsBlank(LocalVariable::selectedQuery.title);
  SaveBtn->setActive(isNew);
  QueryTitle->interactable = isNew;
  Description->interactable = isNew;
}

void SupportCreateController::OnClickSave() {
  GeneralFX::instance()->PlayButtonSound();
  if (WalletText::IsBlank(QueryTitle->text()) || WalletText::IsBlank(Description->text())) {
    GeneralFX::instance()->ShowDialog(kEmptyQuery);
    return;
  }
  StartCoroutine(_SaveQuery());
}

tp::engine::Routine SupportCreateController::_SaveQuery() {
  // Copies taken before the wait, so later edits to the fields cannot change what is sent. The
  // lambda below refers to them, which holds because they live in the coroutine frame.
  const std::string title = QueryTitle->text();
  const std::string description = Description->text();
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Save Query",
      [&title, &description](APIManager& api, const std::string& id) { api.CreateQuery(title, description, id); },
      result);
  co_await call;
  // On failure the panel stays open with its fields untouched, so the player can submit again.
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  navigation_.LoadSupportList();
}

}  // namespace Velmora
