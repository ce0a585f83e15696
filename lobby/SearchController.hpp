#pragma once

#include "lobby/LobbyPanel.hpp"

#include "api/records/GetGameDetails.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <vector>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

class GameBoxController;

// One category filter button of the search panel ("Filter_<id>"; "All" is id 0).
// Thread safety: main thread only.
class Search_FilterBoxController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::GameObject> DefaultObj;
  tp::engine::Ref<tp::engine::GameObject> SelectedObj;
  tp::engine::Ref<tp::engine::Text> DefaultTitle;
  tp::engine::Ref<tp::engine::Text> SelectedTitle;
  APIClasses::GetGameDetails_Category Category;
  std::function<void()> selectAction;

  static void Build(tp::engine::GameObject& root);
  [[nodiscard]] const APIClasses::GetGameDetails_Category& CategoryDetails() const { return Category; }

  void SetData(const APIClasses::GetGameDetails_Category& category, std::function<void()> action);
  void OnSelectFilter();
  void SetFilterActive(bool mode);
};

// The search panel: every game with configured art as a tile, a filter button per category
// plus "All", and a text field that filters the tiles by the games' keywords (over all
// games, whatever category is selected). Built once per catalogue load.
// Thread safety: main thread only.
class SearchController final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::Text> Balance;
  std::vector<tp::engine::Ref<tp::engine::GameObject>> BalanceLayoutGroups;
  tp::engine::Ref<tp::engine::InputField> SearchInput;
  tp::engine::Ref<tp::engine::GameObject> FilterBox_Parent;
  tp::engine::Ref<tp::engine::GameObject> GameBox_Parent;
  std::vector<tp::engine::Ref<GameBoxController>> GameControllers;
  std::vector<tp::engine::Ref<Search_FilterBoxController>> FilterControllers;
  int selectedCategoryId = 0;

  // Builds the panel under `parent` (hidden) in the standard frame.
  static SearchController& Build(tp::engine::GameObject& parent);

  void ClearGameBoxes();
  void LoadAllGames();
  void ClearFilterBoxes();
  void LoadAllFilters();
  void OnChangeSearch();
  void OnSelectCategory(int categoryId);
  void EnableKeyboard();

 protected:
  void OnDisplayed() override;

 private:
  bool restoring_ = false;  // OnSelectCategory clears the text; that change is not a search
};

}  // namespace Velmora
