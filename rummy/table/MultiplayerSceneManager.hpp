#pragma once
// The session of one open table: registers the table-wide listeners on the table's room,
// asks for the table state, keeps the presence ping running, follows the five clocks
// (turn, finish, declare, inactivity, wait), rebuilds the table after a reconnection, resets
// it between games and handles leaving. It seats the players, drives the hand's permission
// flags and hands results, history and panel data to the table's other parts (RoomManager
// events). The states it moves through are drawn in rummy/table/STATES.md.
// Thread safety: main thread only.

#include "engine/core/Event.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"
#include "rummy/rules/CardCode.hpp"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Velmora {
class DialogBoxController;
}

namespace Velmora::Rummy {

class MultiplayerScenePlayer;
struct PlayerData;
struct RoomManager;

class MultiplayerSceneManager final : public tp::engine::Behaviour {
 public:
  static constexpr int kBoardUpdateRepeats = 10;
  static constexpr double kBoardUpdateInterval = 2.0;
  static constexpr double kPingInterval = 2.0;

  RoomManager* room = nullptr;  // set by the screen
  std::array<tp::engine::Ref<MultiplayerScenePlayer>, 6> Players;
  int PlayerCount = 0;
  bool isUpdatingTable = false;
  std::string CurrentTurn;
  int currentRoundIndex = -1;
  int AlertClockTime = 10;
  bool isExitPanelOpen = false;
  bool isSplitPrizeClicked = false;
  bool isInFront = true;  // only the table in front answers the back key (several tables)
  tp::engine::Ref<DialogBoxController> SplitPopup;
  std::map<int, std::vector<int>> PlayerBoxPositions{{2, {0, 3}}, {3, {0, 2, 4}}, {4, {0, 2, 3, 4}}};
  std::map<int, std::string> RoundsResult;

  tp::engine::Ref<tp::engine::GameObject> LoadingScreen;
  tp::engine::Ref<tp::engine::GameObject> WaitingScreen;
  tp::engine::Ref<tp::engine::Text> waitingText;
  tp::engine::Ref<tp::engine::GameObject> ReconnectPanel;
  tp::engine::Ref<tp::engine::Text> reconnectText;
  tp::engine::Ref<tp::engine::GameObject> InactiveDialog;
  tp::engine::Ref<tp::engine::Text> InactiveText;
  tp::engine::Ref<tp::engine::Text> ClockText;
  tp::engine::Ref<tp::engine::Text> Turntext;
  tp::engine::Ref<tp::engine::Text> PointsText;
  tp::engine::Ref<tp::engine::Text> waitClockText;
  tp::engine::Ref<tp::engine::Text> balanceText;
  tp::engine::Ref<tp::engine::Text> RoomLabel;
  tp::engine::Ref<tp::engine::GameObject> ResultPanel;
  tp::engine::Ref<tp::engine::GameObject> ResultCloseBtn;

  // The local player's connection id (the one the master server assigned).
  [[nodiscard]] static const std::string& ownId();

  void AskTableInfo();
  void SendPlayerInfo();
  void UpdateOnReconnect(bool isReconnect);
  void OnDisconnected();
  void UpdateBoard();
  // Asks the server for the whole table again (a board update and its repeats), unless a
  // request is already running. Used when a message does not fit the table as shown.
  void RequestTableState(const std::string& reason);
  void resetGame();
  void updatePlayerPoints(int index);
  [[nodiscard]] int GetPlayerIndex(const std::string& serverID) const;
  [[nodiscard]] static std::string convertLLtoString(const CardGroups& groups);
  [[nodiscard]] static CardGroups convertStringtoLL(const std::string& text);
  void LeaveGame();
  void _LeaveGame();
  void _OnClickExit();
  void onClickExit();
  void OnplayerLeft();
  // Seats the ordered players of a table information or update (seat 0 the local player,
  // or seats 1 onward when the local player is not listed). Returns the seat of each entry.
  std::vector<int> seatPlayers(const std::vector<PlayerData>& players);
  [[nodiscard]] bool hasTableState() const { return currentRoundIndex > 0; }

  // Listeners.
  void onTableInfo(const std::string& rawJson);
  void OnClock(const std::string& rawJson);
  void OnTableUpdate(const std::string& rawJson);
  void updateResultPanel(const std::string& rawJson);
  void OnWaitClock(const std::string& rawJson);
  void OnFinishClock(const std::string& rawJson);
  void OnDeclareClock(const std::string& rawJson);
  void closeRoom(const std::string& rawJson);
  void OnInactiveClock(const std::string& rawJson);
  void onUpdateFirstTurn(const std::string& rawJson);
  void OnSplitReward(const std::string& rawJson);
  void OnRejoinAllowed(const std::string& rawJson);
  void PrivateCloseRoom(const std::string& rawJson);
  void UpdatePlayerBalance(const std::string& rawJson);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void registerListeners();
  void watchPlayerMessages();
  tp::engine::Routine SendSysncPing();
  tp::engine::Routine _RequestBoardUpdate();
  tp::engine::Routine _OnTableUpdateRoutine(std::string rawJson);
  tp::engine::Routine autoSort();
  void showRoomLabel(int gameHistoryId);
  void emptyAllRings();
  void fillRing(const std::string& playerId, int clockTime, int totalTime);
  [[nodiscard]] MultiplayerScenePlayer* seat(int index) const;
  void closeTable();

  tp::engine::RoutineHandle boardUpdateRoutine_;
  tp::engine::RoutineHandle tableUpdateRoutine_;
  tp::engine::Event<bool>::Id connectedSubscription_ = 0;
  tp::engine::Event<>::Id disconnectedSubscription_ = 0;
  tp::engine::Event<bool>::Id resumeSubscription_ = 0;
};

}  // namespace Velmora::Rummy
