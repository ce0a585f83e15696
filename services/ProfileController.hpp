#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

class ServicesNavigation;

// The player's profile: avatar, name, id and phone, games played and won, and one statistics
// row per game. Each showing fetches the user details and the statistics side by side; fresh
// details also refresh the lobby's top bar.
// Thread safety: main thread only.
class ProfileController final : public LobbyPanel {
 public:
  explicit ProfileController(ServicesNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Image> Profile;
  tp::engine::Ref<tp::engine::Text> Name;
  tp::engine::Ref<tp::engine::Text> Id;
  tp::engine::Ref<tp::engine::Text> Mobile;
  tp::engine::Ref<tp::engine::Text> GamesPlayed;
  tp::engine::Ref<tp::engine::Text> GamesWon;
  tp::engine::Ref<tp::engine::GameObject> GameStatsObj;
  tp::engine::Ref<tp::engine::GameObject> GameStats_Parent;

  void SetData();
  void OnClickEditBtn();
  void ClearStats();

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _GetUserDetails();
  tp::engine::Routine _GetStats();

  ServicesNavigation& navigation_;
};

}  // namespace Velmora
