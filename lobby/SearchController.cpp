/*
 * Builds the lobby's search panel and decides which game tiles it shows. LoadAllGames makes the
 * tiles from LocalVariable::Games and LoadAllFilters makes the category buttons; after that, a
 * button press ends in OnSelectCategory and typing ends in OnChangeSearch, and both just switch
 * existing tiles on or off. The two share GameControllers and selectedCategoryId, so emptying the
 * text brings back the last chosen category. Neither loader applies a selection, so
 * OnSelectCategory has to run after them for tiles and button highlights to agree.
 */
#include "lobby/SearchController.hpp"

#include "lobby/GameBoxController.hpp"
#include "lobby/LobbyPanelFrame.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "lobby/MainSceneUiHandler.hpp"

#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/HorizontalLayout.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"

#include <algorithm>
#include <cctype>

namespace Velmora {
namespace {

using tp::engine::GameObject;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Text of nothing but spaces, tabs and line breaks gives an empty string, which OnChangeSearch
// treats as no search. Example: "  Ludo \n" has first = 2 and last = 5, so substr takes 5 - 2 + 1
// = 4 characters and the result is "ludo".
std::string lowerTrimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return lower(text.substr(first, last - first + 1));
}

}  // namespace

// --- filter buttons --------------------------------------------------------------------

void Search_FilterBoxController::Build(GameObject& root) {
  root.transform().sizeDelta = {220.0f, 90.0f};
  auto& filter = root.addComponent<Search_FilterBoxController>();
  root.addComponent<tp::engine::Image>("button");
  root.addComponent<tp::engine::Button>().onClick.add([&filter] { filter.OnSelectFilter(); });
  // Both labels cover the same area of the button; SetFilterActive shows one and hides the other,
  // which is why each label's own object is stored too.
  filter.DefaultTitle = &LobbyWidgets::AddLabel(root, "Default", "", {220.0f, 90.0f}, {0.0f, 0.0f}, 30);
  filter.DefaultObj = &filter.DefaultTitle->gameObject();
  filter.SelectedTitle = &LobbyWidgets::AddLabel(root, "Selected", "", {220.0f, 90.0f}, {0.0f, 0.0f}, 32);
  filter.SelectedTitle->color = {0.1f, 0.1f, 0.15f, 1.0f};  // dark on the button: the chosen one
  filter.SelectedObj = &filter.SelectedTitle->gameObject();
}

void Search_FilterBoxController::SetData(const APIClasses::GetGameDetails_Category& category,
                                         std::function<void()> action) {
  Category = category;
  gameObject().setName("Filter_" + std::to_string(category.id));
  DefaultTitle->text = category.name;
  SelectedTitle->text = category.name;
  selectAction = std::move(action);
}

void Search_FilterBoxController::OnSelectFilter() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // The action is empty until SetData has run, and calling an empty std::function would throw.
  if (selectAction) selectAction();
}

void Search_FilterBoxController::SetFilterActive(bool mode) {
  SelectedObj->setActive(mode);
  DefaultObj->setActive(!mode);
}

// --- the panel -------------------------------------------------------------------------

SearchController& SearchController::Build(GameObject& parent) {
  SearchController& search = AddLobbyPanel<SearchController>(parent, "Search", "Search");
  GameObject& content = *search.Content;

  GameObject& balance = content.addChild("BalanceBox");
  balance.transform().anchorMin = balance.transform().anchorMax = {1.0f, 1.0f};
  balance.transform().pivot = {1.0f, 1.0f};
  balance.transform().sizeDelta = {300.0f, 80.0f};
  balance.transform().anchoredPosition = {-20.0f, -10.0f};
  balance.addComponent<tp::engine::HorizontalLayout>().fitContent = true;
  LobbyWidgets::AddImage(balance, "Coin", "chip", {60.0f, 60.0f}, {0.0f, 0.0f});
  search.Balance = &LobbyWidgets::AddLabel(balance, "Balance", "", {220.0f, 80.0f}, {0.0f, 0.0f}, 32);
  search.BalanceLayoutGroups = {&balance};

  auto& input = LobbyWidgets::AddInputField(content, "SearchInput", "Search games", {1000.0f, 110.0f}, {0.0f, 0.0f});
  input.gameObject().transform().anchorMin = input.gameObject().transform().anchorMax = {0.5f, 1.0f};
  input.gameObject().transform().anchoredPosition = {0.0f, -160.0f};
  input.onValueChanged.add([&search](const std::string&) { search.OnChangeSearch(); });
  search.SearchInput = &input;

  GameObject& filters = content.addChild("FilterBox_Parent");
  filters.transform().anchorMin = {0.0f, 1.0f};
  filters.transform().anchorMax = {1.0f, 1.0f};
  filters.transform().pivot = {0.5f, 1.0f};
  filters.transform().sizeDelta = {-40.0f, 100.0f};
  filters.transform().anchoredPosition = {0.0f, -240.0f};
  auto& filterLayout = filters.addComponent<tp::engine::HorizontalLayout>();
  filterLayout.spacing = 16.0f;
  search.FilterBox_Parent = &filters;

  GameObject& view = content.addChild("Games");
  view.transform().stretchToParent();
  // Takes 360 off the height and moves the view down by half of that, so the whole gap is at the
  // top. The filter strip above ends at 240 + 100 = 340, which leaves 20 before the tiles.
  view.transform().sizeDelta = {-40.0f, -360.0f};
  view.transform().anchoredPosition = {0.0f, -180.0f};
  view.addComponent<tp::engine::RectMask>();
  auto& scroll = view.addComponent<tp::engine::ScrollList>();
  GameObject& tiles = view.addChild("GameBox_Parent");
  tiles.transform().anchorMin = {0.0f, 1.0f};
  tiles.transform().anchorMax = {1.0f, 1.0f};
  tiles.transform().pivot = {0.0f, 1.0f};
  tiles.transform().sizeDelta = {0.0f, 0.0f};
  auto& layout = tiles.addComponent<tp::engine::VerticalLayout>();
  layout.spacing = 20.0f;
  layout.fitContent = true;
  layout.crossAlign = tp::engine::LayoutGroup::Align::Center;
  scroll.content = &tiles;
  search.GameBox_Parent = &tiles;
  return search;
}

void SearchController::OnDisplayed() {
  Balance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::balance());
  StartCoroutine(MainSceneUiHandler::ResetLayout(BalanceLayoutGroups));
}

void SearchController::ClearGameBoxes() {
  for (auto& tile : GameControllers) {
    if (tile) LobbyWidgets::Discard(tile->gameObject());
  }
  GameControllers.clear();
}

void SearchController::LoadAllGames() {
  ClearGameBoxes();
  const GeneralFX* fx = GeneralFX::instance();
  for (const auto& game : LocalVariable::Games) {
    // Without a GeneralFX instance no game can be looked up, so the list stays empty.
    if (fx == nullptr || fx->GetGameData(game.hiddenName) == nullptr) continue;
    auto& tile = world().instantiate(GameBoxController::Build, GameBox_Parent.get());
    auto* controller = tile.getComponent<GameBoxController>();
    controller->SetData(game);
    GameControllers.emplace_back(controller);
  }
}

void SearchController::ClearFilterBoxes() {
  for (auto& filter : FilterControllers) {
    if (filter) LobbyWidgets::Discard(filter->gameObject());
  }
  FilterControllers.clear();
}

void SearchController::LoadAllFilters() {
  ClearFilterBoxes();
  // The button for id 0 comes first; OnSelectCategory treats that id as no filter. With categories
  // 4 and 7 the boxes are Filter_0, Filter_4 and Filter_7.
  std::vector<APIClasses::GetGameDetails_Category> categories{{.id = 0, .name = "All"}};
  categories.insert(categories.end(), LocalVariable::Categories.begin(), LocalVariable::Categories.end());
  for (const auto& category : categories) {
    auto& box = world().instantiate(Search_FilterBoxController::Build, FilterBox_Parent.get());
    auto* filter = box.getComponent<Search_FilterBoxController>();
    // The id is captured by value: category refers into the local vector, which is gone by the
    // time a button is pressed.
    filter->SetData(category, [this, id = category.id] { OnSelectCategory(id); });
    FilterControllers.emplace_back(filter);
  }
}

void SearchController::OnSelectCategory(int categoryId) {
  selectedCategoryId = categoryId;
  // When setText reports its change, OnChangeSearch would see empty text and call this method
  // again; the flag breaks that loop. It must be lowered right after, or later typing would be
  // ignored.
  restoring_ = true;
  SearchInput->setText("");
  restoring_ = false;
  for (auto& tile : GameControllers) {
    if (!tile) continue;
    const auto& ids = tile->GameDetails().categoryId;
    // A game can belong to several categories. With categoryId 3, a game with ids {1, 3} is shown
    // and one with {2} is hidden.
    tile->gameObject().setActive(categoryId == 0 || std::find(ids.begin(), ids.end(), categoryId) != ids.end());
  }
  for (auto& filter : FilterControllers) {
    if (filter) filter->SetFilterActive(filter->CategoryDetails().id == categoryId);
  }
}

void SearchController::OnChangeSearch() {
  if (restoring_) return;
  const std::string keyword = lowerTrimmed(SearchInput->text());
  // Goes back to the stored category, which also wipes text made of blanks alone.
  if (keyword.empty()) return OnSelectCategory(selectedCategoryId);
  for (auto& tile : GameControllers) {
    if (!tile) continue;
    const auto& keywords = tile->GameDetails().keywords;
    const bool match = std::any_of(keywords.begin(), keywords.end(), [&keyword](const std::string& word) {
      const std::string candidate = lower(word);
      // Matches in both directions, so a partial word and a longer phrase both work: for the game
      // keyword "Ludo", typing "lud" is found inside it, and typing "ludo classic" contains it.
      return candidate.find(keyword) != std::string::npos || keyword.find(candidate) != std::string::npos;
    });
    tile->gameObject().setActive(match);
  }
}

void SearchController::EnableKeyboard() { SearchInput->activate(); }

}  // namespace Velmora
