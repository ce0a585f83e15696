#pragma once

#include "api/records/GetGameDetails.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <vector>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// One category row of the home panel ("Category_<id>"): its title, a view-all button that opens
// the search panel on the category, and one tile per game that has configured art.
// Thread safety: main thread only.
class CategoryRowController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> Title;
  tp::engine::Ref<tp::engine::GameObject> GameBox_Parent;
  APIClasses::GetGameDetails_Category Category;

  static void Build(tp::engine::GameObject& root);

  void SetData(const APIClasses::GetGameDetails_Category& category,
               const std::vector<APIClasses::GetGameDetails_Game>& games);
  void OnClickViewAllBtn();
};

}  // namespace Velmora
