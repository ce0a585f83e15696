#pragma once
// The table screen "GameScene": one table for the joined room, laid out landscape (1920 x
// 1080): the table with its closed deck, open pile, joker card, finish slot and pot, six
// seat boxes, the local hand, the action buttons, the session's panels, and the objects
// that run it ("RoomManager" with the session, the table view, the seats, the sound player
// and the dialog front). The card and group templates are the table's content.
// Thread safety: main thread only.

#include "engine/scene/Template.hpp"
#include "rummy/table/RoomManager.hpp"
#include "wallet/WalletSettings.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class Services;
class World;
}  // namespace tp::engine

namespace Velmora::Rummy {

struct GameSceneSetup {
  // The room this table plays in; empty: the networking layer's active room.
  std::function<std::shared_ptr<Corvane::Room>()> room;
  // Where the table's messages go; empty: the room's game server over TCP.
  RoomManager::Send send;
  // What closing the table does; empty: leave the room and return to "MainScene".
  std::function<void()> closeTable;
  // Where the table's deposit box (menu, "add cash") pays.
  std::string paymentPageAddress = WalletSettings{}.paymentPageAddress;
  std::vector<std::string> audioClips{"button",   "card_flip", "card_swoosh", "clock", "alert_bell", "chip_stack",
                                      "game_win", "bg",        "card",        "win",   "chip"};
};

class GameScene {
 public:
  static constexpr const char* kName = "GameScene";
  static constexpr float kCardWidth = 140.0f;
  static constexpr float kCardHeight = 200.0f;

  GameScene() = delete;

  // Registers the screen. `services` must outlive the world.
  static void Register(tp::engine::World& world, tp::engine::Services& services, GameSceneSetup setup = {});

  // The table's content: a card widget and a group widget.
  static void CardTemplate(tp::engine::GameObject& root);
  static tp::engine::Template GroupTemplate();
  // Every card face: the 52 codes of one deck and "JJ".
  [[nodiscard]] static std::vector<std::string> cardFaces();
};

}  // namespace Velmora::Rummy
