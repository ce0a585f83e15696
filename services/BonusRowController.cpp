/*
 * Makes one two-column text row and fills it. Make creates both labels empty, so SetData has to
 * run before the row shows anything.
 */
#include "services/BonusRowController.hpp"

#include "app/ValueExtensions.hpp"
#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyWidgets.hpp"

namespace Velmora {

BonusRowController& BonusRowController::Make(tp::engine::GameObject& parent, int index) {
  tp::engine::GameObject& row = parent.addChild("Row" + std::to_string(index));
  row.transform().sizeDelta = {1000.0f, 80.0f};
  // Rows 80 high are stepped by 84, leaving a gap of 4: index 0 sits at 0, index 2 at -168.
  row.transform().anchoredPosition = {0.0f, -84.0f * static_cast<float>(index)};
  auto& controller = row.addComponent<BonusRowController>();
  controller.GamesPlayed = &LobbyWidgets::AddLabel(row, "GamesPlayed", "", {480.0f, 80.0f}, {-250.0f, 0.0f});
  controller.Bonus = &LobbyWidgets::AddLabel(row, "Bonus", "", {480.0f, 80.0f}, {250.0f, 0.0f});
  return controller;
}

void BonusRowController::SetData(int gamesPlayed, double bonus) {
  GamesPlayed->text = std::to_string(gamesPlayed);
  Bonus->text = ValueExtensions::ToKMBTFormat(bonus);
}

}  // namespace Velmora
