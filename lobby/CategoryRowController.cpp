/*
 * Builds the object tree of one category row and fills it from a category record and its games.
 * Build must come first, because it sets the title and the tile parent that SetData writes
 * through. The stored category later tells the view-all button which id to open the search with.
 */
#include "lobby/CategoryRowController.hpp"

#include "lobby/GameBoxController.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "lobby/MainSceneUiHandler.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/HorizontalLayout.hpp"

namespace Velmora {

void CategoryRowController::Build(tp::engine::GameObject& root) {
  root.transform().sizeDelta = {1040.0f, 460.0f};
  auto& row = root.addComponent<CategoryRowController>();
  row.Title =
      &LobbyWidgets::AddLabel(root, "Title", "", {700.0f, 70.0f}, {-160.0f, 190.0f}, 38, tp::engine::Text::Align::Left);
  // The handler may hold `row` by reference because the component sits on the button's own parent
  // object.
  LobbyWidgets::AddButton(root, "ViewAllBtn", "View All", {220.0f, 70.0f}, {400.0f, 190.0f}, "button")
      .onClick.add([&row] { row.OnClickViewAllBtn(); });
  tp::engine::GameObject& tiles = root.addChild("GameBox_Parent");
  tiles.transform().sizeDelta = {1040.0f, 370.0f};
  tiles.transform().anchoredPosition = {0.0f, -35.0f};
  auto& layout = tiles.addComponent<tp::engine::HorizontalLayout>();
  layout.spacing = 20.0f;
  layout.crossAlign = tp::engine::LayoutGroup::Align::Center;
  row.GameBox_Parent = &tiles;
}

// Tiles are appended and none are cleared, so call this once per row; a second call would show the
// games twice.
void CategoryRowController::SetData(const APIClasses::GetGameDetails_Category& category,
                                    const std::vector<APIClasses::GetGameDetails_Game>& games) {
  Category = category;
  gameObject().setName("Category_" + std::to_string(category.id));
  Title->text = category.name;
  const GeneralFX* fx = GeneralFX::instance();
  for (const auto& game : games) {
    // A game without art gets no tile. Without a GeneralFX every game is skipped and the row shows
    // its title alone.
    if (fx == nullptr || fx->GetGameData(game.hiddenName) == nullptr) continue;
    auto& tile = world().instantiate(GameBoxController::Build, GameBox_Parent.get());
    tile.getComponent<GameBoxController>()->SetData(game);
  }
}

void CategoryRowController::OnClickViewAllBtn() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) ui->LoadSearch(Category.id);
}

}  // namespace Velmora
