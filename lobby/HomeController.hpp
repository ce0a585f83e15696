#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"

#include <vector>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// The lobby's home panel: a search bar and one row per catalogue category that has games
// (`LocalVariable::CategoryGames`, in its order), each row with the tiles of its games.
// Rows live under "Home/Content/Rows/CategoryRow_Parent".
// Thread safety: main thread only.
class HomeController final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::GameObject> CategoryRow_Parent;
  std::vector<tp::engine::Ref<tp::engine::GameObject>> LayoutGroups;

  // Builds the panel under `parent` (hidden).
  static HomeController& Build(tp::engine::GameObject& parent);

  void ClearCategories();
  void LoadAllCategoryGames();
  void OnClickSearchBar();

 protected:
  void OnDisplayed() override;
};

}  // namespace Velmora
