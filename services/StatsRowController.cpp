/*
 * Builds one row of the profile's statistics table and fills it. Make() creates the row object
 * with its empty widgets, and SetData() puts the texts in later; SetData() dereferences the
 * widgets, so it only works on a row that came from Make().
 */
#include "services/StatsRowController.hpp"

#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyWidgets.hpp"

namespace Velmora {

StatsRowController& StatsRowController::Make(tp::engine::GameObject& parent, int index) {
  tp::engine::GameObject& row = parent.addChild("Row" + std::to_string(index));
  row.transform().sizeDelta = {1000.0f, 90.0f};
  // Rows are 90 high and placed 94 apart, which leaves a gap of 4. Index 0 sits at 0 and index 3
  // at -282.
  row.transform().anchoredPosition = {0.0f, -94.0f * static_cast<float>(index)};
  auto& controller = row.addComponent<StatsRowController>();
  controller.GameIcon = &LobbyWidgets::AddImage(row, "GameIcon", "", {80.0f, 80.0f}, {-450.0f, 0.0f});
  controller.GameName =
      &LobbyWidgets::AddLabel(row, "GameName", "", {400.0f, 80.0f}, {-170.0f, 0.0f}, 30, tp::engine::Text::Align::Left);
  controller.WinPercent = &LobbyWidgets::AddLabel(row, "WinPercent", "", {200.0f, 80.0f}, {150.0f, 0.0f});
  controller.TotalWinnings = &LobbyWidgets::AddLabel(row, "TotalWinnings", "", {250.0f, 80.0f}, {370.0f, 0.0f});
  return controller;
}

void StatsRowController::SetData(const std::string& icon, const std::string& name, const std::string& winPercent,
                                 const std::string& winnings) {
  // Texts are shown as given, so the caller formats the percentage and the amount.
  GameIcon->sprite = icon;
  GameName->text = name;
  WinPercent->text = winPercent;
  TotalWinnings->text = winnings;
}

}  // namespace Velmora
