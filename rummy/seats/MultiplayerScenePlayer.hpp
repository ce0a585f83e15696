#pragma once
// One of the six seats of a table: the seated player's data and cards, and its reactions to
// the player-level table messages (draw, discard, finish, regroup, drop, fold, rejoin, leave,
// split request, declaration result, Jodi). Every seat hears every such message and acts only
// on those naming its own player. Seat 0 is the local player's; its reactions also move the
// local hand. Points and labels come from the rules module through `hand`.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/ui/Image.hpp"
#include "rummy/rules/SeatHand.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy {

class PlayerBoxManager;
struct RoomManager;

class MultiplayerScenePlayer final : public tp::engine::Behaviour {
 public:
  int Playerindex = 0;
  std::string PlayerToken;  // the seated player's connection id; empty for an empty seat
  std::string PlayerName;
  tp::engine::Ref<tp::engine::Image> Clock;  // the turn ring
  SeatHand hand;                             // playerCards, playerCardGroup, points, isFolded, foldedPoints
  bool isDropped = true;
  bool isFirstTurn = false;
  bool isPlayerDeclared = false;
  bool isJodiAvailable = false;
  tp::engine::Vec2 defaultPos;
  tp::engine::Ref<PlayerBoxManager> box;
  RoomManager* room = nullptr;  // the table this seat belongs to (set by the screen)

  void Reset();
  void SetPlayerInfo(const std::string& ServerId, const std::string& playerName, const std::string& totalPoints,
                     int avatarIndex, bool isBot);
  // Appends the cards; on seat 0 they also become one new group of the hand. Codes that are
  // not cards are left out (and the table asks the server for its state).
  void AddPlayercards(const std::vector<std::string>& cards);
  void removePlayerCard(const std::string& card);
  [[nodiscard]] const std::string& GetPlayerServerID() const { return PlayerToken; }
  [[nodiscard]] int GetTotalPoints() const;
  [[nodiscard]] std::vector<std::string> GetCardgroupStatus() const { return Rummy::GetCardgroupStatus(hand); }
  [[nodiscard]] bool isLocalSeat() const { return Playerindex == 0; }
  // Dropped, folded or declared: out of this deal.
  [[nodiscard]] bool isOutOfDeal() const { return isDropped || hand.isFolded || isPlayerDeclared; }
  void showDroppedMarker();
  // Shows this seat out of the round after a drop or a fold (a DropPlayer or FoldRound): the
  // toast, the open pile an invalid declaration sent back, the marker and the buttons.
  template <class LeftRound>
  void showLeftRound(const LeftRound& message, const std::string& toast);

  // Message reactions (raw JSON of one message).
  void OnDrawCard(const std::string& rawJson);
  void OnCardRemove(const std::string& rawJson);
  void OnFinishCards(const std::string& rawJson);
  void OnUpdateCardgroup(const std::string& rawJson);
  void OnDropPlayer(const std::string& rawJson);
  void OnFoldPlayer(const std::string& rawJson);
  void OnRejoinPlayer(const std::string& rawJson);
  void OnPlayerLeft(const std::string& rawJson);
  void OnSplitReward(const std::string& rawJson);
  void OnAnimateDeclare(const std::string& rawJson);
  void OnApplyJodi(const std::string& rawJson);

 protected:
  void Start() override;

 private:
  [[nodiscard]] bool isOwnPlayer() const;
  [[nodiscard]] bool holds(const std::string& playerId) const {
    return !PlayerToken.empty() && playerId == PlayerToken;
  }
  [[nodiscard]] tp::engine::Vec2 boxPosition() const;
  tp::engine::Routine drawRoutine(std::string card, bool fromDeck, std::vector<std::string> droppedCards);
  tp::engine::Routine removeRoutine(std::string rawJson);
  tp::engine::Routine finishRoutine(std::string rawJson);
  tp::engine::Routine rewardAnimation(std::string reward);
  tp::engine::Routine deductAnimation(std::string deduct, std::string newPot);
};

}  // namespace Velmora::Rummy
