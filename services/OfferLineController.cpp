/*
 * Makes a row with a title above a description. Make leaves both texts empty until SetData is
 * called, which may be repeated to replace them.
 */
#include "services/OfferLineController.hpp"

#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyWidgets.hpp"

namespace Velmora {

OfferLineController& OfferLineController::Make(tp::engine::GameObject& parent, int index) {
  tp::engine::GameObject& row = parent.addChild("Row" + std::to_string(index));
  row.transform().sizeDelta = {1000.0f, 130.0f};
  // A pitch of 134 for rows 130 high leaves a gap of 4, so index 3 sits at -402.
  row.transform().anchoredPosition = {0.0f, -134.0f * static_cast<float>(index)};
  auto& controller = row.addComponent<OfferLineController>();
  controller.Title =
      &LobbyWidgets::AddLabel(row, "Title", "", {960.0f, 50.0f}, {0.0f, 35.0f}, 34, tp::engine::Text::Align::Left);
  controller.Description = &LobbyWidgets::AddLabel(row, "Description", "", {960.0f, 70.0f}, {0.0f, -25.0f}, 28,
                                                   tp::engine::Text::Align::Left);
  return controller;
}

void OfferLineController::SetData(const std::string& title, const std::string& description) {
  Title->text = title;
  Description->text = description;
}

}  // namespace Velmora
