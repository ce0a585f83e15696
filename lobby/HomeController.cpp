/*
 * Builds the home panel, with a search bar above a scrolling list of category rows, and fills the
 * list from LocalVariable::CategoryGames. Build leaves the panel hidden and stores the row parent
 * that loading and clearing work on. Each time the panel is displayed, OnDisplayed has the layout
 * groups reset through MainSceneUiHandler.
 */
#include "lobby/HomeController.hpp"

#include "lobby/CategoryRowController.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "lobby/MainSceneUiHandler.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "session/LocalVariable.hpp"

namespace Velmora {

namespace {
constexpr float kTopBarHeight = 200.0f;
constexpr float kBottomBarHeight = 180.0f;
}  // namespace

HomeController& HomeController::Build(tp::engine::GameObject& parent) {
  tp::engine::GameObject& root = parent.addChild("Home");
  root.transform().stretchToParent();
  root.addComponent<tp::engine::Image>().color = {0.09f, 0.11f, 0.16f, 1.0f};
  auto& home = root.addComponent<HomeController>();

  // Between the top and bottom bars, which the lobby shows with this panel.
  tp::engine::GameObject& content = root.addChild("Content");
  content.transform().stretchToParent();
  // The anchors stretch, so the size is relative to the parent: 200 + 180 = 380 less height. The
  // offset of (180 - 200) / 2 = -10 then shares it out unevenly. In a parent 1920 high the content
  // is 1540 high and leaves 200 free at the top and 180 at the bottom.
  content.transform().sizeDelta = {0.0f, -(kTopBarHeight + kBottomBarHeight)};
  content.transform().anchoredPosition = {0.0f, (kBottomBarHeight - kTopBarHeight) / 2.0f};
  home.Content = &content;

  auto& search =
      LobbyWidgets::AddButton(content, "SearchBar", "Search games", {1000.0f, 110.0f}, {0.0f, 0.0f}, "input_bg");
  // Anchored to the top edge, so the bar keeps its distance from it at any panel height. Centred
  // 75 below the edge and 110 high, it covers 20 to 130.
  search.gameObject().transform().anchorMin = {0.5f, 1.0f};
  search.gameObject().transform().anchorMax = {0.5f, 1.0f};
  search.gameObject().transform().anchoredPosition = {0.0f, -75.0f};
  search.onClick.add([&home] { home.OnClickSearchBar(); });
  search.gameObject().find("Text")->getComponent<tp::engine::Text>()->color = {0.45f, 0.45f, 0.5f, 1.0f};

  tp::engine::GameObject& view = content.addChild("Rows");
  view.transform().stretchToParent();
  // Taking off 150 and moving down by 75 trims only the top, so the list starts 20 below the
  // search bar and still reaches the bottom.
  view.transform().sizeDelta = {0.0f, -150.0f};
  view.transform().anchoredPosition = {0.0f, -75.0f};
  view.addComponent<tp::engine::RectMask>();
  auto& scroll = view.addComponent<tp::engine::ScrollList>();
  tp::engine::GameObject& rows = view.addChild("CategoryRow_Parent");
  rows.transform().anchorMin = {0.0f, 1.0f};
  rows.transform().anchorMax = {1.0f, 1.0f};
  // With the pivot at the top, the list grows downwards as fitContent adjusts its height to the
  // rows.
  rows.transform().pivot = {0.0f, 1.0f};
  rows.transform().sizeDelta = {0.0f, 0.0f};
  auto& layout = rows.addComponent<tp::engine::VerticalLayout>();
  layout.spacing = 30.0f;
  layout.fitContent = true;
  layout.crossAlign = tp::engine::LayoutGroup::Align::Center;
  scroll.content = &rows;
  home.CategoryRow_Parent = &rows;
  home.LayoutGroups = {&rows};
  root.setActive(false);
  return home;
}

void HomeController::OnDisplayed() {
  if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) StartCoroutine(ui->ResetLayout(LayoutGroups));
}

void HomeController::ClearCategories() { LobbyWidgets::DiscardChildren(*CategoryRow_Parent); }

void HomeController::LoadAllCategoryGames() {
  // Old rows go first, or loading again would list every category twice.
  ClearCategories();
  for (const auto& [category, games] : LocalVariable::CategoryGames) {
    // A category without games gets no row. One whose games all lack art still gets its title,
    // because that filter sits in the row's SetData.
    if (games.empty()) continue;
    auto& row = world().instantiate(CategoryRowController::Build, CategoryRow_Parent.get());
    row.getComponent<CategoryRowController>()->SetData(category, games);
  }
}

void HomeController::OnClickSearchBar() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // Passes 0 where a category row passes its own category id.
  if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) ui->LoadSearch(0);
}

}  // namespace Velmora
