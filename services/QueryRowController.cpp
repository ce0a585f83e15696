/*
 * Builds one tappable row for a support query and opens that query when tapped. Make creates the
 * row with its widgets, SetData gives it a query, and ViewQuery hands the query on through
 * LocalVariable::selectedQuery.
 */
#include "services/QueryRowController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "services/ServicesNavigation.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/PagedListPanel.hpp"

namespace Velmora {

QueryRowController& QueryRowController::Make(tp::engine::GameObject& parent, int slot, ServicesNavigation& navigation) {
  tp::engine::GameObject& row = parent.addChild("Row" + std::to_string(slot));
  row.transform().sizeDelta = {1000.0f, 56.0f};
  // Rows hang downwards from the parent: slot 0 at y = 0, slot 2 two pitches below.
  row.transform().anchoredPosition = {0.0f, -PagedListPanel::kRowPitch * static_cast<float>(slot)};
  auto& controller = row.addComponent<QueryRowController>();
  controller.navigation = &navigation;
  row.addComponent<tp::engine::Image>("panel");
  // The action refers to the controller by reference, which works because button and controller
  // sit on the same row object.
  row.addComponent<tp::engine::Button>().onClick.add([&controller] { controller.ViewQuery(); });
  controller.Title =
      &LobbyWidgets::AddLabel(row, "Title", "", {700.0f, 56.0f}, {-140.0f, 0.0f}, 30, tp::engine::Text::Align::Left);
  controller.Status = &LobbyWidgets::AddLabel(row, "Status", "", {260.0f, 56.0f}, {360.0f, 0.0f}, 28);
  return controller;
}

void QueryRowController::SetData(const APIClasses::GetQueries_Data& query) {
  Query = query;
  Title->text = query.title;
  Status->text = query.status;
}

void QueryRowController::ViewQuery() {
  GeneralFX::instance()->PlayButtonSound();
  // Stored before navigating, so the screen that opens can already read the choice.
  LocalVariable::selectedQuery = Query;
  if (navigation != nullptr) navigation->LoadSupportCreate();
}

}  // namespace Velmora
