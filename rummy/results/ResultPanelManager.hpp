#pragma once
// The result panel of one table: shows each round's "update_result" (rows, groups, winner
// marks), keeps the round list of the stored results, opens the scoreboard from the menu and
// names the winner or the players who split the prize once the game is complete. The stored
// texts live in the session (`RoundsResult`); the round in play is the session's
// `currentRoundIndex`.
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace Velmora {
class DialogBoxController;
}

namespace Velmora::Rummy {

class CardgroupManager;
class DealSelection_Result;
class ResultManager;
struct PlayerData;
struct RoomManager;
struct UpdateResult;

class ResultPanelManager final : public tp::engine::Behaviour {
 public:
  static constexpr float kResultGroupScale = 0.375f;
  static constexpr const char* kFirstGame = "This is your first game. There is no previous record.";
  static constexpr const char* kGameEnded = "The game is ended.";

  RoomManager* room = nullptr;
  tp::engine::Ref<tp::engine::Text> Result_LastCol;
  std::vector<tp::engine::Ref<ResultManager>> ResultRows;  // at least one per seat
  tp::engine::Ref<tp::engine::GameObject> ResultLobbyBtn;
  tp::engine::Ref<DealSelection_Result> rounds;
  tp::engine::Ref<DialogBoxController> endPopup;

  // Listener of "update_result"; also shows stored results again (round list).
  void updateResultPanel(const std::string& rawJson);
  // The menu's scoreboard: the latest stored round with the close button, or a dialog when
  // there is none yet.
  void ShowScoreboard();

  // The end-of-game message of a complete game; empty when there is none to show.
  [[nodiscard]] static std::string endOfGameMessage(const UpdateResult& result, const std::string& localId);

 private:
  [[nodiscard]] std::vector<tp::engine::Ref<CardgroupManager>> resultGroups(const PlayerData& player,
                                                                            const UpdateResult& result);
  void showEndOfGame(const UpdateResult& result);

  // The end-of-game dialog is shown once per table, even after the player has closed it.
  bool endShown_ = false;
};

}  // namespace Velmora::Rummy
