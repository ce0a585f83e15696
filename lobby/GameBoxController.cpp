/*
 * Builds a game tile, fills it from a game record and answers taps on it. The record is stored
 * whole in SetData, because the tap handler needs its variations to choose between the download
 * panel and the no-rooms dialog.
 */
#include "lobby/GameBoxController.hpp"

#include "lobby/LobbyWidgets.hpp"
#include "lobby/MainSceneUiHandler.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"

#include <algorithm>

namespace Velmora {

void GameBoxController::Build(tp::engine::GameObject& root) {
  root.transform().sizeDelta = {300.0f, 360.0f};
  auto& tile = root.addComponent<GameBoxController>();
  root.addComponent<tp::engine::Image>("panel");
  root.addComponent<tp::engine::Button>().onClick.add([&tile] { tile.OnClickGame(); });
  tile.Icon = &LobbyWidgets::AddImage(root, "Icon", "", {260.0f, 260.0f}, {0.0f, 40.0f});
  tile.Name = &LobbyWidgets::AddLabel(root, "Name", "", {290.0f, 70.0f}, {0.0f, -140.0f}, 30);
}

void GameBoxController::SetData(const APIClasses::GetGameDetails_Game& game) {
  Game = game;
  gameObject().setName("Game_" + game.hiddenName);
  const GeneralFX* fx = GeneralFX::instance();
  const GameData* art = fx != nullptr ? fx->GetGameData(game.hiddenName) : nullptr;
  // Missing art leaves the sprite name empty, and the tile still shows the game's name.
  Icon->sprite = art != nullptr ? art->squareIcon : std::string();
  Name->text = game.displayName;
}

void GameBoxController::OnClickGame() {
  GeneralFX* fx = GeneralFX::instance();
  if (fx != nullptr) fx->PlayButtonSound();
  // One variation with a room is enough: room counts of 0 and 2 pass. A game with no variations
  // also counts as having no rooms.
  const bool hasRooms = std::any_of(Game.variations.begin(), Game.variations.end(),
                                    [](const auto& variation) { return !variation.rooms.empty(); });
  if (!hasRooms) {
    if (fx != nullptr) fx->ShowDialog(kNoRoomsMessage);
    return;
  }
  if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) ui->LoadGameDownload(Game);
}

}  // namespace Velmora
