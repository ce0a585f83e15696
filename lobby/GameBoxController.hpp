#pragma once

#include "api/records/GetGameDetails.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// One game tile of the home rows and the search panel: the game's square art and name; a tap
// opens the game's download panel, or says there are no rooms when none of its variations has
// one. The tile object is named "Game_<hiddenName>".
// Thread safety: main thread only.
class GameBoxController final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Image> Icon;
  tp::engine::Ref<tp::engine::Text> Name;
  APIClasses::GetGameDetails_Game Game;

  static constexpr const char* kNoRoomsMessage = "No Rooms Available.\nPlease try again later.";

  // Builds a tile on `root` (what the rows and the search panel instantiate).
  static void Build(tp::engine::GameObject& root);
  [[nodiscard]] const APIClasses::GetGameDetails_Game& GameDetails() const { return Game; }

  void SetData(const APIClasses::GetGameDetails_Game& game);
  void OnClickGame();
};

}  // namespace Velmora
