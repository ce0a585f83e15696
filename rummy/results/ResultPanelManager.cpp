/*
 * Turns the "update_result" JSON into the rows of the result panel and announces the end of a
 * game. A result for the current round is stored as raw text first, and a new round is handed to
 * the round list, which shows it from that store. Filling a row builds fresh card groups from the
 * result and passes them to its `ResultManager`. Results of earlier rounds use the same path but
 * leave the live table's buttons, clock and seats alone.
 */
#include "rummy/results/ResultPanelManager.hpp"

#include "app/DialogBoxController.hpp"
#include "app/GameFX.hpp"
#include "app/SoundsManager.hpp"
#include "app/ValueExtensions.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/scene/World.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/results/DealSelection_Result.hpp"
#include "rummy/results/ResultManager.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "session/LocalPlayer.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

namespace {

// Tells whether the player has a winning balance entry that may be collected. A null `roundIndex`
// accepts an entry of any round; otherwise the entry must belong to that round.
bool collects(const PlayerData& player, const int* roundIndex) {
  return std::any_of(player.balanceDataList.begin(), player.balanceDataList.end(), [roundIndex](const BalanceData& b) {
    return b.isCollectAllowed && b.isWon && (roundIndex == nullptr || b.roundIndex == *roundIndex);
  });
}

bool outOfRound(const PlayerData& player) { return player.isPlayerDeclared || player.isPlayerFold || player.isDropped; }

}  // namespace

// Builds the closing message from the players who may collect. A deal game names the first one
// found, or gives an empty text if there is none. A pool game names a single winner, words two as
// a split, and falls back to `kGameEnded` for none or for more than two.
std::string ResultPanelManager::endOfGameMessage(const UpdateResult& result, const std::string& localId) {
  const auto wonBy = [&localId](const PlayerData& player) {
    return player.playerServerId == localId ? std::string("You have won the game.")
                                            : player.playerName + " has won the game.";
  };
  if (result.isDealRummyCompleted) {
    for (const PlayerData& player : result.players) {
      if (collects(player, nullptr)) return wonBy(player);
    }
    return {};
  }
  if (!result.isPoolRummyCompleted) return {};
  std::vector<const PlayerData*> winners;
  for (const PlayerData& player : result.players) {
    if (collects(player, nullptr)) winners.push_back(&player);
  }
  if (winners.size() == 1) return wonBy(*winners[0]);
  if (winners.size() != 2) return kGameEnded;
  const PlayerData* first = winners[0];
  const PlayerData* second = winners[1];
  // Puts the local player first, so the text reads "You and ..." whichever order the server listed
  // the winners in.
  if (second->playerServerId == localId) std::swap(first, second);
  const std::string firstName = first->playerServerId == localId ? "You" : first->playerName;
  return firstName + " and " + second->playerName + " has splitted the reward.";
}

void ResultPanelManager::updateResultPanel(const std::string& rawJson) {
  if (room == nullptr || !room->manager) return;
  std::string error;
  // Parsing comes before any change, so a message that doesn't read leaves the panel and the
  // stored rounds as they were.
  const auto result = tp::json::fromJson<UpdateResult>(rawJson, &error);
  if (!result) {
    spdlog::error("Table :: \"update_result\" does not read: {}", error);
    return;
  }
  MultiplayerSceneManager& session = *room->manager;
  if (rounds) rounds->SlideOut();
  const bool inPlay = result->roundIndex == session.currentRoundIndex;
  if (inPlay) {
    tp::engine::setActiveIfAlive(session.ResultCloseBtn, false);
    // Must be read before the store below, which would make every round look known. A repeated
    // result for a known round replaces the stored text and goes on to fill the rows without
    // adding a second button.
    const bool known = session.RoundsResult.count(result->roundIndex) > 0;
    session.RoundsResult[result->roundIndex] = rawJson;
    if (!known && rounds) {
      // The new round's button shows the result at once.
      rounds->AddRound(result->roundIndex);
      return;
    }
  }
  // The lobby button is the opposite of the close button: it shows when the close button is hidden
  // or absent.
  tp::engine::setActiveIfAlive(ResultLobbyBtn, !session.ResultCloseBtn || !session.ResultCloseBtn->activeSelf());
  const bool pool = RummyLocalVariable::isPoolRummy;
  if (Result_LastCol) Result_LastCol->text = pool || RummyLocalVariable::isDealRummy ? "TOTAL POINTS" : "AMOUNT";
  // Clearing every row first removes the old group widgets and hides the rows that this result has
  // no player for.
  for (auto& row : ResultRows) {
    if (row) row->SetData({}, {}, {}, {}, std::nullopt, false, false, false);
  }

  const std::string& localId = MultiplayerSceneManager::ownId();
  const auto local = std::find_if(result->players.begin(), result->players.end(),
                                  [&localId](const PlayerData& p) { return p.playerServerId == localId; });
  // Someone who isn't among the players counts as out of the round. A local player still in the
  // round doesn't get the panel opened from here until the game is over, though the rows are
  // filled meanwhile.
  const bool everyoneShown = local == result->players.end() || outOfRound(*local);
  MultiplayeScenetable* table = room->table.get();
  for (std::size_t i = 0; i < result->players.size(); ++i) {
    const PlayerData& player = result->players[i];
    if (i >= ResultRows.size() || !ResultRows[i]) {
      spdlog::warn("Result :: no row for player {} ({} rows)", player.playerServerId, ResultRows.size());
      continue;
    }
    // Left empty for a player still in the round, which keeps that row visible but pending.
    ResultManager::Groups groups;
    if (result->isGameOver || everyoneShown) {
      tp::engine::setActiveIfAlive(session.ResultPanel, true);
      if (inPlay) {
        if (table != nullptr) table->UpdateButtonUI();
        if (room->soundsManager) room->soundsManager->StopClockSound();
        // Only the round in play may write to the seats; replaying an older round would otherwise
        // bring back its drops and declarations.
        if (pool) {
          const int seatIndex = session.GetPlayerIndex(player.playerServerId);
          if (seatIndex >= 0 && session.Players[static_cast<std::size_t>(seatIndex)]) {
            MultiplayerScenePlayer& seat = *session.Players[static_cast<std::size_t>(seatIndex)];
            seat.isPlayerDeclared = player.isPlayerDeclared;
            seat.hand.isFolded = player.isPlayerFold;
            seat.isDropped = player.isDropped;
          }
        }
      }
    }
    // Whoever is out of the round shows the groups at once, even while the panel is shut.
    if (result->isGameOver || outOfRound(player)) groups = resultGroups(player, *result);
    const std::string lastColumn = pool ? std::to_string(player.TotalPoints)
                                        : (RummyLocalVariable::isDealRummy ? player.totalAmount : player.amount);
    // The winner mark looks at this result's round only, unlike the closing message, which accepts
    // a win in any round.
    ResultRows[i]->SetData(player.playerName, player.playerResult, std::to_string(player.points), lastColumn,
                           std::move(groups), player.isDropped, collects(player, &result->roundIndex),
                           player.playerServerId == localId);
  }
  if (session.balanceText) session.balanceText->text = ValueExtensions::ToKMBTFormat(LocalPlayer::balance());
  showEndOfGame(*result);
}

// Builds one display-only group widget for each group in the player's text. They are created under
// this panel's object and `SetData` then moves them into the row. Text that doesn't read, or a
// missing template, gives an empty list, so the row stays pending.
std::vector<Ref<CardgroupManager>> ResultPanelManager::resultGroups(const PlayerData& player,
                                                                    const UpdateResult& result) {
  std::vector<Ref<CardgroupManager>> groups;
  MultiplayeScenetable* table = room->table.get();
  if (table == nullptr || !table->CardGroup_Template) return groups;
  std::string error;
  const auto parsed = convertStringtoLL(player.PlayerCardGroups13, &error);
  if (!parsed) {
    spdlog::warn("Result :: the groups of {} do not read: {}", player.playerServerId, error);
    return groups;
  }
  // The jokers come from the result itself, so an earlier round is marked with its own jokers and
  // not those of the current deal.
  const DealJokers jokers{result.jokerCards, result.papluCards};
  for (std::size_t k = 0; k < parsed->size(); ++k) {
    GameObject& object = world().instantiate(table->CardGroup_Template, &gameObject());
    auto* group = object.getComponent<CardgroupManager>();
    if (group == nullptr) continue;
    group->SetResultCardgroup();
    for (const std::string& code : (*parsed)[k]) {
      CardManager& card = table->makeCard(code, *group->CardParent);
      card.SetJoker(jokers.isJoker(code));
      card.SetRaycastTarget(false);
      card.SetDrag(false);
    }
    // Ids are matched to groups by position. With three groups and two ids, the third group gets
    // 0.
    const int validId = k < player.validCardgroupIdList.size() ? player.validCardgroupIdList[k] : 0;
    group->SetHolder(validId, {});
    groups.emplace_back(group);
  }
  return groups;
}

// Announces a finished deal or pool game once. Replayed results pass through here too, so without
// `endShown_` the dialog would return each time the player looked at a final round.
void ResultPanelManager::showEndOfGame(const UpdateResult& result) {
  if (endShown_ || !(result.isDealRummyCompleted || result.isPoolRummyCompleted)) return;
  const std::string message = endOfGameMessage(result, MultiplayerSceneManager::ownId());
  if (!message.empty() && room->gameFX) {
    endPopup = room->gameFX->ShowDialog(message, room->FxParent.get());
    // Set only when a dialog was really shown, so a result without a message leaves the
    // announcement open for a later one.
    endShown_ = true;
  }
  if (room->manager && room->manager->waitClockText) room->manager->waitClockText->text = kGameEnded;
}

void ResultPanelManager::ShowScoreboard() {
  if (room == nullptr || !room->manager) return;
  MultiplayerSceneManager& session = *room->manager;
  if (room->soundsManager) room->soundsManager->PlayButtonSound();
  // Set before the round is loaded, because filling the panel reads this button's state to decide
  // on the lobby button.
  tp::engine::setActiveIfAlive(session.ResultCloseBtn, true);
  // With nothing stored there is no round to load, so a dialog is shown in its place.
  if (!rounds || session.RoundsResult.empty()) {
    if (room->gameFX) room->gameFX->ShowDialog(kFirstGame, room->FxParent.get());
    return;
  }
  rounds->LoadLatestRound();
}

}  // namespace Velmora::Rummy
