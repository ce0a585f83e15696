/*
 * Runs the session of one table: it turns the server's messages into changes to the seats, the
 * table view and the panels, and sends the session's own requests. Start registers the listeners
 * and then asks for the table. A table_info message seats the players and begins a deal, clock
 * messages decide whose turn it is and what the local player may do, and a board_update rebuilds
 * everything after a gap. Both table messages pass through resetGame, so that nothing of an
 * earlier deal remains. The CanPlay, CanDraw, CanDiscard and CanDeclare flags live on the table
 * view, and the seats are shared with it through the room. When the local player is in the list,
 * they sit at seat 0.
 */
#include "rummy/table/MultiplayerSceneManager.hpp"

#include "app/DialogBoxController.hpp"
#include "app/GameFX.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "app/SoundsManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Key.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "net/client/Client.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/net/CloseMsg.hpp"
#include "rummy/net/GameSyncTime.hpp"
#include "rummy/net/MakeOutgoing.hpp"
#include "rummy/net/PlayerInfo.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateFirstTurn.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/seats/PlayerBoxManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "rummy/table/detail/ReadMessage.hpp"

#include <spdlog/spdlog.h>

#include <optional>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

namespace {

// Tests the reference, so callers can pass a label that was not set.
void setText(const Ref<tp::engine::Text>& text, std::string value) {
  if (text) text->text = std::move(value);
}

}  // namespace

// Identifies the local player in messages and seat tokens. It is read anew at each call, so a
// changed id counts at once.
const std::string& MultiplayerSceneManager::ownId() { return LocalVariable::serverID; }

// Gives null for an index outside 0 to 5 as well as for a seat that is not set, so the -1 from
// GetPlayerIndex can be passed straight in.
MultiplayerScenePlayer* MultiplayerSceneManager::seat(int index) const {
  return index >= 0 && index < 6 ? Players[index].get() : nullptr;
}

// ---- start and stop -----------------------------------------------------------------------

void MultiplayerSceneManager::Start() {
  tp::engine::setActiveIfAlive(LoadingScreen, true);
  // The listeners come before the first request, so that its answer cannot arrive unheard.
  registerListeners();
  // The client's events are static and outlast this table. The returned ids are kept for
  // OnDestroy, and the handlers hold a Ref.
  connectedSubscription_ =
      Corvane::Client::onGameServerConnected.add([self = Ref<MultiplayerSceneManager>(this)](bool isReconnect) {
        if (self) self->UpdateOnReconnect(isReconnect);
      });
  disconnectedSubscription_ =
      Corvane::Client::onGameServerDisConnected.add([self = Ref<MultiplayerSceneManager>(this)] {
        if (self) self->OnDisconnected();
      });
  // Back from the background: the table may have moved on meanwhile.
  resumeSubscription_ = world().application().onPause.add([self = Ref<MultiplayerSceneManager>(this)](bool paused) {
    // Only the return counts; going into the background sends nothing.
    if (self && !paused) self->UpdateOnReconnect(true);
  });
  AskTableInfo();
  SendPlayerInfo();
  StartCoroutine(SendSysncPing());
  if (room != nullptr && room->soundsManager) room->soundsManager->PlayBgMusic();
}

// Undoes the three subscriptions made in Start, whose sources go on after this table is gone.
void MultiplayerSceneManager::OnDestroy() {
  Corvane::Client::onGameServerConnected.remove(connectedSubscription_);
  Corvane::Client::onGameServerDisConnected.remove(disconnectedSubscription_);
  world().application().onPause.remove(resumeSubscription_);
}

// The strings are the message types the server sends, so they must match it exactly. Without a
// room nothing is registered and the table stays silent.
void MultiplayerSceneManager::registerListeners() {
  if (room == nullptr) return;
  room->listen(*this, "table_info", &MultiplayerSceneManager::onTableInfo);
  room->listen(*this, "clock", &MultiplayerSceneManager::OnClock);
  room->listen(*this, "board_update", &MultiplayerSceneManager::OnTableUpdate);
  room->listen(*this, "update_result", &MultiplayerSceneManager::updateResultPanel);
  room->listen(*this, "wait_clock", &MultiplayerSceneManager::OnWaitClock);
  room->listen(*this, "finish_clock", &MultiplayerSceneManager::OnFinishClock);
  room->listen(*this, "declare_clock", &MultiplayerSceneManager::OnDeclareClock);
  room->listen(*this, "close_msg", &MultiplayerSceneManager::closeRoom);
  room->listen(*this, "inactive_clock", &MultiplayerSceneManager::OnInactiveClock);
  room->listen(*this, "update_first_turn", &MultiplayerSceneManager::onUpdateFirstTurn);
  room->listen(*this, "split_reward_allowed", &MultiplayerSceneManager::OnSplitReward);
  room->listen(*this, "rejoin_player_allowed", &MultiplayerSceneManager::OnRejoinAllowed);
  room->listen(*this, "private_close_room", &MultiplayerSceneManager::PrivateCloseRoom);
  room->listen(*this, "update_player_balance", &MultiplayerSceneManager::UpdatePlayerBalance);
  watchPlayerMessages();
}

// Every player-level message names a player; one that names nobody at this table means the
// table as shown is not the server's, so the session asks for the whole table again.
void MultiplayerSceneManager::watchPlayerMessages() {
  for (const char* type : {"draw_card", "drop_card", "finish_cards", "drop_player", "fold_player", "apply_jodi"}) {
    Ref<MultiplayerSceneManager> self(this);
    // The listener's name includes the message type, as in "watch draw_card", so the six listeners
    // of this object can be told apart.
    room->roomRef->AddResponseListener(
        type, Corvane::OnServerResponse(this, std::string("watch ") + type, [self, type](const std::string& json) {
          if (!self) return;
          // PlayerLeft serves here only to read the playerId that these messages carry; the rest
          // of the message is for other listeners.
          const auto named = tp::json::fromJson<PlayerLeft>(json);
          if (!named) return;
          // An empty id also gives -1, so a message that names nobody leads to a request as well.
          if (self->GetPlayerIndex(named->playerId) < 0)
            self->RequestTableState(std::string("\"") + type + "\" for a player who has no seat");
        }));
  }
}

// The question and the answer share the TableInfo record and the type "table_info"; the request
// adds only the player's id.
void MultiplayerSceneManager::AskTableInfo() {
  if (room == nullptr) return;
  auto message = makeOutgoing<TableInfo>("table_info", ownId());
  message.playerId = ownId();
  room->sendRecord(message);
}

// Here playerId carries the user id of LocalPlayer together with its token, whereas AskTableInfo
// puts ownId() in the field of that name.
void MultiplayerSceneManager::SendPlayerInfo() {
  if (room == nullptr) return;
  auto message = makeOutgoing<PlayerInfo>("update_player_info", ownId());
  message.playerId = LocalPlayer::userId();
  message.playerToken = LocalPlayer::authToken();
  room->sendRecord(message);
}

// Sends at once and then after each interval. The condition is tested again after each wait, so
// the loop ends by itself when the object is inactive or the room is gone.
tp::engine::Routine MultiplayerSceneManager::SendSysncPing() {
  while (gameObject().activeInHierarchy() && room != nullptr) {
    auto message = makeOutgoing<GameSyncTime>("player_connected", ownId());
    message.PlayerID = ownId();
    room->sendRecord(message);
    co_await tp::engine::realtime(kPingInterval);
  }
}

void MultiplayerSceneManager::Update() {
  // With several tables open, only the one in front may react to the key; otherwise one press
  // would act on all of them.
  if (isInFront && world().keys().getKeyDown(tp::engine::Key::Escape)) onClickExit();
}

// ---- reconnection -------------------------------------------------------------------------

void MultiplayerSceneManager::UpdateOnReconnect(bool) {
  // While this is set, RequestTableState starts no second request and OnClock leaves the loading
  // screen up. _OnTableUpdateRoutine clears it when the answer has been read.
  isUpdatingTable = true;
  UpdateBoard();
  // Stops an earlier series of repeats, so that two of them never send side by side.
  if (!boardUpdateRoutine_.empty()) StopCoroutine(boardUpdateRoutine_);
  boardUpdateRoutine_ = StartCoroutine(_RequestBoardUpdate());
}

void MultiplayerSceneManager::OnDisconnected() {
  tp::engine::setActiveIfAlive(LoadingScreen, false);
  tp::engine::setActiveIfAlive(ReconnectPanel, true);
  setText(reconnectText,
          "You are not connected to Server.\nPlease check your Internet Connection.\n\nTrying to Reconnect...");
  // Asking again is pointless while offline. UpdateOnReconnect starts a new series when the
  // connection is back.
  if (!boardUpdateRoutine_.empty()) StopCoroutine(boardUpdateRoutine_);
  boardUpdateRoutine_ = {};
}

void MultiplayerSceneManager::UpdateBoard() {
  tp::engine::setActiveIfAlive(ReconnectPanel, false);
  tp::engine::setActiveIfAlive(LoadingScreen, true);
  // The message type is the whole request, so a bare ServerBase is enough.
  if (room != nullptr) room->sendRecord(makeOutgoing<ServerBase>("board_update", ownId()));
}

// Repeats the request in case it or its answer was lost. UpdateOnReconnect has already sent the
// first one, so without an answer the server is asked 1 + kBoardUpdateRepeats times. OnTableUpdate
// ends the series early.
tp::engine::Routine MultiplayerSceneManager::_RequestBoardUpdate() {
  for (int i = 0; i < kBoardUpdateRepeats; ++i) {
    co_await tp::engine::realtime(kBoardUpdateInterval);
    UpdateBoard();
  }
  // The routine is ending by itself, so its handle is emptied and no one tries to stop it later.
  boardUpdateRoutine_ = {};
}

void MultiplayerSceneManager::RequestTableState(const std::string& reason) {
  // Several messages in a row can reveal the same gap; the first one asks and the rest are dropped
  // until the answer is in.
  if (isUpdatingTable) return;
  spdlog::warn("Table :: asking the server for the table again: {}", reason);
  UpdateOnReconnect(true);
}

// An answer ends the repeats before it is even read. If an older update is still waiting for a
// sort to finish, the newer one replaces it, so only the latest board is applied.
void MultiplayerSceneManager::OnTableUpdate(const std::string& rawJson) {
  if (!boardUpdateRoutine_.empty()) StopCoroutine(boardUpdateRoutine_);
  boardUpdateRoutine_ = {};
  if (!tableUpdateRoutine_.empty()) StopCoroutine(tableUpdateRoutine_);
  tableUpdateRoutine_ = StartCoroutine(_OnTableUpdateRoutine(rawJson));
}

// Takes the text by value because the routine goes on after OnTableUpdate has returned, when a
// reference could be dangling.
tp::engine::Routine MultiplayerSceneManager::_OnTableUpdateRoutine(std::string rawJson) {
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (table == nullptr) co_return;
  Ref<MultiplayeScenetable> view(table);
  // Named, not a temporary of the co_await: the compiler destroys such temporaries twice.
  auto sorting = tp::engine::waitWhile([this] { return room->table && room->table->isSorting; });
  // The wait has to come before resetGame, which deletes the card groups and must not do so in the
  // middle of a sort.
  co_await sorting;
  // The view may have been destroyed during the wait, so the Ref is tested before the table is
  // touched again.
  if (!view) co_return;
  const auto response = detail::readMessage<TableUpdate>(rawJson, "board_update");
  if (!response) {
    // An unreadable answer also ends the update; otherwise RequestTableState would turn down every
    // later request.
    isUpdatingTable = false;
    co_return;
  }
  CurrentTurn.clear();
  // Has to run before setTableData, because it empties the view that setTableData fills.
  resetGame();
  view->setTableData(*response);
  RummyLocalVariable::isPoolRummy = response->isPoolRummy;
  RummyLocalVariable::isDealRummy = response->isDealRummy;
  isUpdatingTable = false;
  tp::engine::setActiveIfAlive(InactiveDialog, false);
  tp::engine::setActiveIfAlive(LoadingScreen, false);
  tp::engine::setActiveIfAlive(ReconnectPanel, false);
  MultiplayerScenePlayer* local = seat(0);
  // A deal is running only from round 1 on and when no game is being prepared, the same test that
  // onTableInfo makes the other way round.
  const bool running = !response->isPreparingGame && response->roundIndex > 0;
  if (running && (local == nullptr || !local->isOutOfDeal()))
    tp::engine::setActiveIfAlive(view->LocalPlayerCards, true);
  if (running) {
    tp::engine::setActiveIfAlive(view->ObjectivesPanel, true);
    room->onObjectives.invoke(true);
  }
  // The reset has just hidden the result panel, so a result that the server is still showing is
  // passed on as if its own message had arrived.
  if (response->isShowingResult && !response->resultJson.empty()) updateResultPanel(response->resultJson);
  if (running) showRoomLabel(response->gameHistoryId);
}

// ---- table information --------------------------------------------------------------------

std::vector<int> MultiplayerSceneManager::seatPlayers(const std::vector<PlayerData>& players) {
  const std::size_t count = players.size();
  // Starts at count, one past the last index, which stands for "not in the list".
  std::size_t localAt = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (players[i].playerServerId == ownId()) {
      localAt = i;
      break;
    }
  }
  const bool found = localAt < count;
  // One entry per player in the order of the server's list. The -1 stays for a player without a
  // seat, and seat() later turns it into null.
  std::vector<int> seats(count, -1);
  const auto layout = PlayerBoxPositions.find(static_cast<int>(count));
  for (std::size_t j = 0; j < count; ++j) {
    // Rotates the list so that the local player comes first. With four players and the local one
    // at index 2, j = 0, 1, 2, 3 picks the players 2, 3, 0, 1 for seats 0 to 3. If the local
    // player is not listed, the order is kept and the seats start at 1, so seat 0 stays free and a
    // sixth player finds no seat.
    const std::size_t index = found ? (localAt + j) % count : j;
    const int s = static_cast<int>(found ? j : j + 1);
    MultiplayerScenePlayer* target = seat(s);
    if (target == nullptr) {
      spdlog::warn("Table :: no seat for player {} ({} players, the local player not among them)",
                   players[index].playerServerId, count);
      continue;
    }
    seats[index] = s;
    const PlayerData& player = players[index];
    // Comes before the fields are filled, so that nothing of the seat's previous player is carried
    // over.
    target->Reset();
    // The layout for this number of players names, for each seat in turn, the seat whose place on
    // the screen it takes. The player keeps seat j, and only the box moves, so a seat's number and
    // its place can differ.
    if (found && layout != PlayerBoxPositions.end() && j < layout->second.size()) {
      MultiplayerScenePlayer* home = seat(layout->second[j]);
      if (home != nullptr && target->box) target->box->transform().anchoredPosition = home->defaultPos;
    }
    target->isJodiAvailable = player.isJodiAvailable;
    target->isDropped = player.isDropped;
    target->hand.isFolded = player.isPlayerFold;
    target->isFirstTurn = player.isFirstTurn;
    target->isPlayerDeclared = player.isPlayerDeclared;
    target->SetPlayerInfo(player.playerServerId, player.playerName, std::to_string(player.TotalPoints),
                          player.avtarIndex, player.isBot);
  }
  return seats;
}

void MultiplayerSceneManager::onTableInfo(const std::string& rawJson) {
  spdlog::debug("Table Info 1");
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (table == nullptr) return;
  // Clears the previous deal before anything new is filled in. It also sets the round to -1, which
  // stays so until a running round is read below.
  resetGame();
  spdlog::debug("Table Info 2");
  const auto info = detail::readMessage<TableInfo>(rawJson, "table_info");
  if (!info) return;
  // Stored before the early return, because OnWaitClock needs isPoolRummy between games too.
  RummyLocalVariable::isPoolRummy = info->isPoolRummy;
  RummyLocalVariable::isDealRummy = info->isDealRummy;
  RummyLocalVariable::FirstFoldPoints = info->firstFoldPoints;
  RummyLocalVariable::LateFoldPoints = info->lateFoldPoints;
  // Without a running round the method stops here, so players are seated only once a deal exists.
  if (info->isPreparingGame || info->roundIndex <= 0) {
    // No deal to sort: a board update must not wait for a sort that only the next deal runs.
    table->isSorting = false;
    tp::engine::setActiveIfAlive(WaitingScreen, true);
    setText(waitingText, info->isPreparingGame ? "Preparing Game..." : "Waiting for Players...");
    tp::engine::setActiveIfAlive(LoadingScreen, false);
    spdlog::debug(info->isPreparingGame ? "Table Info 3" : "Table Info 5");
    return;
  }
  spdlog::debug("Table Info 6");
  tp::engine::setActiveIfAlive(WaitingScreen, false);
  spdlog::debug("Table Info 7");
  // The jokers must be known before points are counted, since updatePlayerPoints passes them to
  // the calculation.
  table->jokers = {info->jokerCards, info->papluCards};
  table->droppedCards = info->droppedCards;
  spdlog::debug("Table Info 8");
  room->onInfo.invoke(info->InfoKeys, info->InfoValues);
  table->UpdateTable();
  table->ToggleFoldValue(true);
  setText(table->PotAmountText, ValueExtensions::ToKMBTFormat(ValueExtensions::ToDouble(info->totalRewardAmount)));
  table->ResetPotAmountLayout();
  // A value of zero or less keeps the present limit. OnClock plays the clock sound when the local
  // player has less time left than this.
  if (info->AlertClockTime > 0) AlertClockTime = info->AlertClockTime;
  spdlog::debug("Table Info 9");
  currentRoundIndex = info->roundIndex;
  spdlog::debug("Joker Cards: {}", ValueExtensions::PrintList(info->jokerCards));

  const std::vector<int> seats = seatPlayers(info->players);
  for (std::size_t k = 0; k < info->players.size(); ++k) {
    // After the rotation a player's index and seat differ, so the seat has to come from the
    // returned list.
    MultiplayerScenePlayer* target = seat(seats[k]);
    if (target != nullptr && !info->players[k].playerCards.empty())
      target->AddPlayercards(info->players[k].playerCards);
  }
  PlayerCount = static_cast<int>(info->players.size());
  RummyLocalVariable::PlayerCnt = PlayerCount;
  // A missing history is passed on as an empty one, so listeners replace what they showed for the
  // last deal.
  room->onCardHistory.invoke(info->cardHistory.value_or(ServerResponses::CardHistory{}));
  // False only in pool rummy after the first round: round 1 of a pool game is animated, round 2 is
  // not, and the other games are animated in each round.
  const bool showAnimation = !(info->isPoolRummy && info->roundIndex != 1);
  // Started on the view, so the routine belongs to the object it works on and not to this one.
  table->StartCoroutine(table->_animateTableInfo(info->players, seats, showAnimation));
  StartCoroutine(autoSort());
  showRoomLabel(info->gameHistoryId);
}

tp::engine::Routine MultiplayerSceneManager::autoSort() {
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (table == nullptr) co_return;
  Ref<MultiplayeScenetable> view(table);
  // Raised before the waits below, so that a board update arriving in these frames already holds
  // back until the sort is over.
  view->isSorting = true;
  // The three waits put the sort at the end of the next frame, which gives the cards just added a
  // full frame to be laid out.
  co_await tp::engine::endOfFrame();
  co_await tp::engine::nextFrame();
  co_await tp::engine::endOfFrame();
  if (view) view->StartCoroutine(view->OnClickSortBtn());
}

// The two ids are joined without a separator: room "ab12" with history id 7 gives "#ab127".
// Without a room only the number follows the "#".
void MultiplayerSceneManager::showRoomLabel(int gameHistoryId) {
  const std::string roomId = room != nullptr && room->roomRef ? room->roomRef->roomId : std::string();
  setText(RoomLabel, "#" + roomId + std::to_string(gameHistoryId));
}

// ---- clocks -------------------------------------------------------------------------------

void MultiplayerSceneManager::emptyAllRings() {
  for (auto& player : Players) {
    if (player && player->Clock) player->Clock->setFillAmount(0.0f);
  }
}

// The fill is the share of time left: 10 of 30 gives 1 - 20 / 30, about 0.33. A player without a
// seat is skipped, and the test on totalTime also prevents a division by zero.
void MultiplayerSceneManager::fillRing(const std::string& playerId, int clockTime, int totalTime) {
  MultiplayerScenePlayer* target = seat(GetPlayerIndex(playerId));
  if (target == nullptr || !target->Clock || totalTime <= 0) return;
  const float fill = 1.0f - static_cast<float>(totalTime - clockTime) / static_cast<float>(totalTime);
  target->Clock->setFillAmount(fill);
}

// Arrives many times in a turn. The flags and buttons are worked out only when the player changes,
// while the time, the sound and the ring follow each message.
void MultiplayerSceneManager::OnClock(const std::string& rawJson) {
  const auto clock = detail::readMessage<Clock>(rawJson, "clock");
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (!clock || table == nullptr) return;
  if (!hasTableState()) {
    // A clock before the table itself: its turn cannot be read against a hand.
    RequestTableState("a turn clock before the table state");
    return;
  }
  // The table is known by now, so the loading screen can go, unless a board update is on its way;
  // that one removes it itself.
  if (LoadingScreen && LoadingScreen->activeSelf() && !isUpdatingTable)
    tp::engine::setActiveIfAlive(LoadingScreen, false);
  SoundsManager* sounds = room->soundsManager.get();
  const bool own = clock->PlayerId == ownId();
  if (clock->PlayerId != CurrentTurn) {
    emptyAllRings();
    CurrentTurn = clock->PlayerId;
    updatePlayerPoints(0);
    if (own && LocalPlayer::isVibrateEnabled() && sounds != nullptr) sounds->Vibrate(100);
    // Declaring is allowed by the finish and declare clocks, so a new turn takes it back.
    table->CanDeclare = false;
    if (own) {
      if (sounds != nullptr) sounds->PlayAlertBell();
      table->CanPlay = true;
      MultiplayerScenePlayer* local = seat(0);
      // Thirteen cards mean the player has still to draw. Any other count, such as 14 after a
      // draw, means a discard is due. Counting the hand, instead of remembering the last move,
      // also gives the right step when the table was rebuilt in the middle of a turn.
      if (local != nullptr && local->hand.playerCards.size() == 13) {
        table->CanDraw = true;
        table->CanDiscard = false;
        table->OnFoldCards(true);
      } else {
        table->CanDraw = false;
        table->CanDiscard = true;
      }
    } else {
      table->CanPlay = false;
      table->CanDraw = false;
      table->CanDiscard = false;
      table->StopAnimateTableCardBorders();
    }
    table->UpdateButtonUI();
  }
  setText(ClockText, std::to_string(clock->ClockTime));
  if (own) {
    setText(Turntext, "Your Turn");
    if (sounds != nullptr && clock->ClockTime < AlertClockTime) sounds->PlayClockSound();
    // The turn is closed at 1 and not at 0, so that no move starts when the time is all but over.
    // The flags stay down for the rest of the turn, because the block above runs only when the
    // player changes.
    if (clock->ClockTime <= 1) {
      table->CanPlay = false;
      table->CanDraw = false;
      table->CanDiscard = false;
      table->StopAnimateTableCardBorders();
      table->UpdateButtonUI();
    }
  } else {
    setText(Turntext, clock->PlayerName + "'s Turn");
    // The sound belongs to the local player's own time and must not run on into someone else's
    // turn.
    if (sounds != nullptr) sounds->StopClockSound();
  }
  fillRing(clock->PlayerId, clock->ClockTime, clock->Totaltime);
}

void MultiplayerSceneManager::OnFinishClock(const std::string& rawJson) {
  const auto clock = detail::readMessage<Clock>(rawJson, "finish_clock");
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (!clock || table == nullptr) return;
  SoundsManager* sounds = room->soundsManager.get();
  setText(ClockText, std::to_string(clock->ClockTime));
  if (clock->PlayerId == ownId()) {
    // Set at each message and not just the first, so it holds again after a reset in the middle of
    // the countdown.
    table->CanDeclare = true;
    table->UpdateButtonUI();
    if (clock->ClockTime > 0) {
      if (sounds != nullptr) sounds->PlayClockSound();
      setText(Turntext, "Declare Your Cards");
    } else if (sounds != nullptr) {
      sounds->StopClockSound();
    }
  } else {
    // Another player is declaring, so there is nothing for the local player to hurry for.
    if (sounds != nullptr) sounds->StopClockSound();
    setText(Turntext, clock->PlayerName + " is Declaring");
  }
  fillRing(clock->PlayerId, clock->ClockTime, clock->Totaltime);
}

void MultiplayerSceneManager::OnDeclareClock(const std::string& rawJson) {
  const auto clock = detail::readMessage<Clock>(rawJson, "declare_clock");
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (!clock || table == nullptr) return;
  SoundsManager* sounds = room->soundsManager.get();
  table->CanDeclare = true;
  table->UpdateButtonUI();
  if (clock->ClockTime <= 0) {
    if (sounds != nullptr) sounds->StopClockSound();
  } else {
    setText(ClockText, std::to_string(clock->ClockTime));
    MultiplayerScenePlayer* local = seat(0);
    // A player who is out of the deal has nothing to declare and only reads that the others are
    // doing so.
    if (local != nullptr && !local->isOutOfDeal()) {
      setText(Turntext, "Declare Your Cards");
      if (sounds != nullptr) sounds->PlayClockSound();
    } else {
      setText(Turntext, "Players are Declaring...");
      if (sounds != nullptr) sounds->StopClockSound();
    }
  }
  // Everyone still in the deal declares in the same period, so all their rings show the same time
  // and fillRing, which serves one player, is not used. The rings of players who are out are
  // emptied.
  for (auto& player : Players) {
    if (!player || !player->Clock) continue;
    if (player->isOutOfDeal()) {
      player->Clock->setFillAmount(0.0f);
    } else if (clock->Totaltime > 0) {
      player->Clock->setFillAmount(1.0f - static_cast<float>(clock->Totaltime - clock->ClockTime) /
                                              static_cast<float>(clock->Totaltime));
    }
  }
}

void MultiplayerSceneManager::OnInactiveClock(const std::string& rawJson) {
  const auto clock = detail::readMessage<Clock>(rawJson, "inactive_clock");
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  MultiplayerScenePlayer* local = seat(0);
  // Compares with the token at seat 0 instead of ownId(), so nothing happens before the local
  // player has been seated.
  if (!clock || table == nullptr || local == nullptr || local->PlayerToken.empty() ||
      clock->PlayerId != local->PlayerToken)
    return;
  table->CanPlay = false;
  table->CanDraw = false;
  table->CanDiscard = false;
  if (room->soundsManager) room->soundsManager->StopClockSound();
  // Stays up until a reset or a board update hides it. A tap on the dialog asks for that update.
  tp::engine::setActiveIfAlive(InactiveDialog, true);
  setText(InactiveText, "You missed your turn.\nAre you there?\n\n" + std::to_string(clock->ClockTime));
  // The board update shows the hand again if the player is still in a running deal.
  tp::engine::setActiveIfAlive(table->LocalPlayerCards, false);
}

void MultiplayerSceneManager::OnWaitClock(const std::string& rawJson) {
  const auto clock = detail::readMessage<Clock>(rawJson, "wait_clock");
  if (!clock) return;
  setText(waitClockText, "Next game will start in " + std::to_string(clock->ClockTime) + " seconds...");
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  // With two seconds or less to go the offer to split is withdrawn, so that nobody asks for it
  // while the next pool game is starting.
  if (RummyLocalVariable::isPoolRummy && clock->ClockTime <= 2 && table != nullptr)
    tp::engine::setActiveIfAlive(table->SplitPrizeBtn, false);
}

void MultiplayerSceneManager::onUpdateFirstTurn(const std::string& rawJson) {
  const auto message = detail::readMessage<UpdateFirstTurn>(rawJson, "update_first_turn");
  if (!message) return;
  if (MultiplayerScenePlayer* target = seat(GetPlayerIndex(message->PlayerId)))
    target->isFirstTurn = message->isFirstTurn;
  // Refreshed after the flag has changed, so the view works with the new value.
  if (room != nullptr && room->table) room->table->SetFoldValue();
}

void MultiplayerSceneManager::OnSplitReward(const std::string& rawJson) {
  const auto message = detail::readMessage<SplitReward>(rawJson, "split_reward_allowed");
  // The offer is made to one player, and a message with another id is ignored.
  if (!message || message->playerId != ownId() || room == nullptr || !room->table) return;
  tp::engine::setActiveIfAlive(room->table->SplitPrizeBtn, true);
}

void MultiplayerSceneManager::OnRejoinAllowed(const std::string&) {}

void MultiplayerSceneManager::UpdatePlayerBalance(const std::string& rawJson) {
  const auto message = detail::readMessage<PlayerInfo>(rawJson, "update_player_balance");
  if (!message || message->playerId != ownId()) return;
  const double balance = ValueExtensions::ToDouble(message->playerBalance);
  // LocalPlayer keeps the full value; only the label gets the shortened form.
  LocalPlayer::setBalance(balance);
  setText(balanceText, ValueExtensions::ToKMBTFormat(balance));
}

// The result panel beside the table (rummy/results) stores the round and shows it; it opens
// only on the final result or once the local player is out of the round, so a result never
// covers the declare button of a player who still has to declare.
void MultiplayerSceneManager::updateResultPanel(const std::string& rawJson) {
  if (room != nullptr) room->onResult.invoke(rawJson);
}

// ---- points -------------------------------------------------------------------------------

void MultiplayerSceneManager::updatePlayerPoints(int index) {
  MultiplayerScenePlayer* target = seat(index);
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (target == nullptr || table == nullptr) return;
  // Must run before the total and the sequences are read from the hand below.
  CalculatePlayerPoints(target->hand, table->jokers);
  // For other seats only the points are brought up to date. The label and the objectives describe
  // the local hand.
  if (index != 0) return;
  const int total = target->GetTotalPoints();
  setText(PointsText, std::to_string(total));
  const HandLife life = seatLife(target->hand);
  // The third objective, no points left, is met when the total is zero.
  room->onObjectiveState.invoke(life.hasPure, life.hasSecond, total == 0);
}

int MultiplayerSceneManager::GetPlayerIndex(const std::string& serverID) const {
  // A seat nobody has taken can have an empty token, and an empty id would match it.
  if (serverID.empty()) return -1;
  for (int i = 0; i < 6; ++i) {
    if (Players[i] && Players[i]->PlayerToken == serverID) return i;
  }
  return -1;
}

std::string MultiplayerSceneManager::convertLLtoString(const CardGroups& groups) {
  // The prefix selects the free function. Without it the name would mean this method again, and
  // the call would never end.
  return Rummy::convertLLtoString(groups);
}

CardGroups MultiplayerSceneManager::convertStringtoLL(const std::string& text) {
  // Text that cannot be read gives an empty list, so a caller cannot tell it from a hand without
  // groups.
  return Rummy::convertStringtoLL(text).value_or(CardGroups{});
}

// ---- reset --------------------------------------------------------------------------------

void MultiplayerSceneManager::resetGame() {
  if (room == nullptr) return;
  // The dialog is closed while the reference to it still exists; only then is the reference
  // dropped.
  if (SplitPopup && room->gameFX) room->gameFX->CloseDialog(SplitPopup.get());
  SplitPopup.reset();
  tp::engine::setActiveIfAlive(InactiveDialog, false);
  tp::engine::setActiveIfAlive(ResultPanel, false);
  setText(waitClockText, {});
  setText(Turntext, {});
  emptyAllRings();
  // The view may be missing; the panels, the turn and the seats below are reset all the same.
  if (MultiplayeScenetable* table = room->table.get()) {
    table->deleteAllCardGroups();
    table->hideHandAndActions();
    tp::engine::setActiveIfAlive(table->SplitPrizeBtn, false);
    table->CanPlay = false;
    table->CanDraw = false;
    table->CanDiscard = false;
    table->CanDeclare = false;
    table->hideFinishSlot();
    setText(table->PotAmountText, "0");
    table->ResetPotAmountLayout();
    table->StopAnimateTableCardBorders();
    // Both references may point to cards of the deal that has just been cleared, so they are
    // dropped with it.
    table->dragDropCard.reset();
    table->latestCard.reset();
    // Objects in the middle of an animation are on this layer and not in a card group, so they
    // have to be removed separately.
    if (table->AnimationLayer) {
      for (std::size_t i = 0; i < table->AnimationLayer->childCount(); ++i)
        world().destroy(table->AnimationLayer->child(i));
    }
  }
  // Panels kept outside this class clear themselves when they hear this.
  room->onResetPanels.invoke();
  room->onObjectives.invoke(false);
  // With no turn stored, the next clock message counts as a change of player, and OnClock sets the
  // flags and buttons afresh.
  CurrentTurn.clear();
  isSplitPrizeClicked = false;
  currentRoundIndex = -1;
  for (auto& player : Players) {
    if (player) player->Reset();
  }
}

// ---- leaving ------------------------------------------------------------------------------

void MultiplayerSceneManager::closeTable() {
  // Only raises the event. The work is done by its subscribers, such as the one in GameScene that
  // leaves the room.
  if (room != nullptr) room->onCloseTable.invoke();
}

void MultiplayerSceneManager::LeaveGame() {
  if (room == nullptr || !room->gameFX) return;
  // Keeps a further press of the back key from opening the question twice. It is cleared when the
  // player says no and when _OnClickExit closes the dialog.
  isExitPanelOpen = true;
  Ref<MultiplayerSceneManager> self(this);
  room->gameFX->ShowDialog(
      "Do You Want To Leave Room?", room->FxParent.get(),
      [self] {
        if (self) self->_LeaveGame();
      },
      [self] {
        if (self) self->isExitPanelOpen = false;
      });
}

void MultiplayerSceneManager::_LeaveGame() {
  if (room == nullptr) return;
  auto message = makeOutgoing<PlayerLeft>("player_left", ownId());
  message.playerId = ownId();
  // Sent before the table is closed, since closing may leave the room that carries the message.
  room->sendRecord(message);
  closeTable();
}

void MultiplayerSceneManager::onClickExit() {
  if (room != nullptr && room->soundsManager) room->soundsManager->PlayButtonSound();
  _OnClickExit();
}

// One press closes one thing, tried in this order: an open dialog, the first of the room's panels
// whose function returns true for having used the press, then the result panel. Only when none of
// them is open does it ask whether to leave.
void MultiplayerSceneManager::_OnClickExit() {
  if (room == nullptr) return;
  if (room->gameFX && room->gameFX->isDialogOpen()) {
    room->gameFX->CloseDialog(nullptr);
    isExitPanelOpen = false;
    return;
  }
  for (const auto& panel : room->backKeyPanels) {
    if (panel && panel()) return;
  }
  // Tied to the close button, so the key can close the result only when a tap could do it too.
  if (ResultPanel && ResultPanel->activeSelf() && ResultCloseBtn && ResultCloseBtn->activeSelf()) {
    tp::engine::setActiveIfAlive(ResultPanel, false);
    return;
  }
  if (!isExitPanelOpen) LeaveGame();
}

// Counts down from the number stored by onTableInfo. With three players one departure leaves 2 and
// the game goes on; with two it leaves 1, and the game is over.
void MultiplayerSceneManager::OnplayerLeft() {
  --PlayerCount;
  if (PlayerCount > 1 || room == nullptr) return;
  // Sent before the test for gameFX, so the server is told even when no dialog can be shown.
  room->sendRecord(makeOutgoing<ServerBase>("gameover", ownId()));
  if (!room->gameFX) return;
  Ref<MultiplayerSceneManager> self(this);
  room->gameFX->ShowDialog("All opponents have left the game!\n You won the game.", room->FxParent.get(), [self] {
    if (self) self->LeaveGame();
  });
}

// ---- closing messages ---------------------------------------------------------------------

void MultiplayerSceneManager::PrivateCloseRoom(const std::string& rawJson) {
  // The prefix is needed because this method has the same name as the message type and hides it.
  const auto message = detail::readMessage<Rummy::PrivateCloseRoom>(rawJson, "private_close_room");
  if (!message || room == nullptr || !room->gameFX) return;
  Ref<MultiplayerSceneManager> self(this);
  room->gameFX->ShowDialog(message->msg, room->FxParent.get(), [self] {
    // Closes the table directly, with no further question and no "player_left" message.
    if (self) self->closeTable();
  });
}

void MultiplayerSceneManager::closeRoom(const std::string& rawJson) {
  const auto message = detail::readMessage<CloseMsg>(rawJson, "close_msg");
  if (!message || room == nullptr || !room->gameFX) return;
  Ref<MultiplayerSceneManager> self(this);
  room->gameFX->ShowDialog(message->MSg, room->FxParent.get(), [self] {
    // Goes through LeaveGame, so the player is asked once more, and "player_left" is sent if they
    // agree.
    if (self) self->LeaveGame();
  });
}

}  // namespace Velmora::Rummy
