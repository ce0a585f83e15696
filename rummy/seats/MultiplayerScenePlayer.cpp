/*
 * Turns the server's player-level messages into changes to one seat: its cards, its flags and what
 * the table shows for it. Start registers the handlers with the room. Each handler parses the JSON
 * and, apart from the tail of OnAnimateDeclare, stops unless the message names this seat's player.
 * Draws, discards and finishes go on in coroutines that fly a card first and update the hand
 * afterwards, so the table may vanish midway and is tested again after a wait. When the local hand
 * lacks a card the server moved, the routine stops and asks for the whole table state again.
 */
#include "rummy/seats/MultiplayerScenePlayer.hpp"

#include "app/CustomAnimations.hpp"
#include "app/DialogBoxController.hpp"
#include "app/GameFX.hpp"
#include "app/GeneralFX.hpp"
#include "app/SoundsManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/net/AnimateDeclare.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/DropPlayer.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/seats/PlayerAmount.hpp"
#include "rummy/seats/PlayerBoxManager.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "rummy/table/detail/ReadMessage.hpp"

#include <spdlog/spdlog.h>

#include <charconv>
#include <optional>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::Vec2;

namespace {

// "cardIndex_groupIndex" as two numbers.
std::optional<std::pair<std::size_t, std::size_t>> splitCardPos(const std::string& cardpos) {
  // "3_1" gives card 3 of group 1, both counted from zero. Both numbers must use up all of their
  // text, so "3", "_1", "3_" and "3_1x" all give nullopt, as does a number too large for size_t.
  // Callers then search the hand by card code instead.
  const auto mark = cardpos.find('_');
  if (mark == std::string::npos) return std::nullopt;
  std::size_t card = 0;
  std::size_t group = 0;
  const char* begin = cardpos.data();
  const char* end = begin + cardpos.size();
  auto first = std::from_chars(begin, begin + mark, card);
  auto second = std::from_chars(begin + mark + 1, end, group);
  if (first.ec != std::errc() || first.ptr != begin + mark || second.ec != std::errc() || second.ptr != end)
    return std::nullopt;
  return std::make_pair(card, group);
}

// Unreadable text is logged and gives no groups. The handlers assign the result straight to
// hand.playerCardGroup, so a bad message empties the seat's groups rather than keeping the former
// ones.
CardGroups readGroups(const std::string& text) {
  std::string error;
  auto groups = convertStringtoLL(text, &error);
  if (!groups) {
    spdlog::error("Table :: card groups do not read: {}", error);
    return {};
  }
  return *groups;
}

}  // namespace

void MultiplayerScenePlayer::Start() {
  // A seat without a room registers nothing, so room must be set before Start runs; setting it
  // later leaves the seat deaf to messages.
  if (room == nullptr) return;
  // The range check keeps a wrong index from writing outside the six entries of Players.
  if (room->manager && Playerindex >= 0 && Playerindex < 6) room->manager->Players[Playerindex] = this;
  if (box) {
    // Reset moves the box back to this place, so it has to be stored before anything shifts the
    // box.
    defaultPos = box->transform().anchoredPosition;
    // Other seats stay hidden until SetPlayerInfo fills them; the local seat's box keeps the state
    // it has.
    if (!isLocalSeat()) box->gameObject().setActive(false);
    if (box->droppedObj) box->droppedObj->setActive(false);
  }
  room->listen(*this, "draw_card", &MultiplayerScenePlayer::OnDrawCard);
  room->listen(*this, "drop_card", &MultiplayerScenePlayer::OnCardRemove);
  room->listen(*this, "player_left", &MultiplayerScenePlayer::OnPlayerLeft);
  room->listen(*this, "update_cardgroup", &MultiplayerScenePlayer::OnUpdateCardgroup);
  room->listen(*this, "drop_player", &MultiplayerScenePlayer::OnDropPlayer);
  room->listen(*this, "rejoin_player", &MultiplayerScenePlayer::OnRejoinPlayer);
  room->listen(*this, "fold_player", &MultiplayerScenePlayer::OnFoldPlayer);
  room->listen(*this, "finish_cards", &MultiplayerScenePlayer::OnFinishCards);
  room->listen(*this, "split_reward", &MultiplayerScenePlayer::OnSplitReward);
  room->listen(*this, "animate_declare", &MultiplayerScenePlayer::OnAnimateDeclare);
  room->listen(*this, "apply_jodi", &MultiplayerScenePlayer::OnApplyJodi);
}

// Stricter than isLocalSeat: seat 0 must also hold this client's own connection id. A seat 0
// holding another id still gets the hand animations, but not the Finish, Discard and Declare
// buttons or the "You" toasts.
bool MultiplayerScenePlayer::isOwnPlayer() const {
  return isLocalSeat() && !PlayerToken.empty() && PlayerToken == MultiplayerSceneManager::ownId();
}

Vec2 MultiplayerScenePlayer::boxPosition() const { return box ? box->transform().position() : Vec2{}; }

// Leaves the seat empty: with PlayerToken cleared, holds() is false for any id, so messages that
// name a player no longer touch it. Assigning a fresh hand also clears isFolded and foldedPoints.
void MultiplayerScenePlayer::Reset() {
  PlayerToken.clear();
  PlayerName.clear();
  hand = {};
  // An empty seat counts as dropped, so isOutOfDeal stays true until other code clears the flag
  // for a player who takes part.
  isDropped = true;
  isFirstTurn = false;
  isPlayerDeclared = false;
  isJodiAvailable = false;
  if (Clock) Clock->setFillAmount(0.0f);
  if (box) {
    box->transform().anchoredPosition = defaultPos;
    box->StopWinAnimation();
    if (box->droppedObj) box->droppedObj->setActive(false);
    box->gameObject().setActive(false);
  }
}

void MultiplayerScenePlayer::SetPlayerInfo(const std::string& ServerId, const std::string& playerName,
                                           const std::string& totalPoints, int avatarIndex, bool isBot) {
  // Name and token are stored even when the seat has no box, because the message handlers need
  // them to recognise the player.
  PlayerName = playerName;
  PlayerToken = ServerId;
  if (!box) return;
  if (box->playerName) box->playerName->text = isLocalSeat() ? "You" : playerName;
  MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  if (box->profileBG && table != nullptr) box->profileBG->sprite = table->ProfileColour;
  if (box->profileImage) {
    if (GeneralFX* fx = GeneralFX::instance()) box->profileImage->sprite = fx->GetProfilePicture(avatarIndex, isBot);
  }
  // The text goes through a number, so a total that does not parse is shown as 0.
  if (box->totalPoints) box->totalPoints->text = std::to_string(ValueExtensions::ToIntOrZero(totalPoints));
  if (box->totalPointsBG) box->totalPointsBG->setActive(RummyLocalVariable::isPoolRummy);
  box->gameObject().setActive(true);
  // isDropped is read here and not set, so the caller must bring it up to date first. Straight
  // after Reset it is still true and the marker would show.
  if (box->droppedObj) box->droppedObj->setActive(isDropped || hand.isFolded);
  // Must come after the box is switched on above, since it takes that back: in pool rummy a
  // dropped player's box is hidden altogether, while in other games it stays visible with the
  // marker.
  if (RummyLocalVariable::isPoolRummy && isDropped) box->gameObject().setActive(false);
}

void MultiplayerScenePlayer::AddPlayercards(const std::vector<std::string>& cards) {
  std::vector<std::string> valid;
  for (const std::string& code : cards) {
    // The length test comes on top of the validity test, so only two-character codes such as "7H"
    // or "JJ" enter the hand. Bad codes are skipped one by one and the good ones in the same list
    // are still added.
    if (isValidCardCode(code) && code.size() == 2) {
      valid.push_back(code);
    } else {
      spdlog::error("Table :: seat {} was given '{}', which is no card", Playerindex, code);
      if (room != nullptr && room->manager) room->manager->RequestTableState("a card code that is no card");
    }
  }
  // Duplicates are kept on purpose of the data: a hand may hold two copies of one card, and each
  // needs its own entry.
  hand.playerCards.insert(hand.playerCards.end(), valid.begin(), valid.end());
  // Other seats only record the codes. Card widgets are built for the local seat alone, and an
  // empty list must not create an empty group.
  if (!isLocalSeat() || valid.empty() || room == nullptr || !room->table) return;
  MultiplayeScenetable& table = *room->table;
  table.StartCoroutine(table.createNewCardgroup(valid, true, true, -1));
}

// Erases one copy only, so discarding one "7H" from a hand with two leaves the other. A card that
// is not in the list changes nothing. The groups in playerCardGroup are not touched; they change
// when a message brings new ones.
void MultiplayerScenePlayer::removePlayerCard(const std::string& card) {
  const auto at = std::find(hand.playerCards.begin(), hand.playerCards.end(), card);
  if (at != hand.playerCards.end()) hand.playerCards.erase(at);
}

// The qualifier is needed: inside the class the plain name finds this member, which takes no
// arguments, and not the rules function.
int MultiplayerScenePlayer::GetTotalPoints() const { return Rummy::GetTotalPoints(hand); }

void MultiplayerScenePlayer::showDroppedMarker() {
  if (box && box->droppedObj) box->droppedObj->setActive(true);
}

// ---- draw ---------------------------------------------------------------------------------

void MultiplayerScenePlayer::OnDrawCard(const std::string& rawJson) {
  const auto message = detail::readMessage<MadePlay>(rawJson, "draw_card");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  if (room->soundsManager) room->soundsManager->PlayCardFlipSound();
  // Only other seats take their groups from the draw message. The local hand gets its new card as
  // a widget group at the end of drawRoutine.
  if (!isLocalSeat()) hand.playerCardGroup = readGroups(message->cardGroups);
  StartCoroutine(drawRoutine(message->CardFromDeck, message->isDrawFromDeck, message->droppedCards));
  if (message->cardHistory) room->onCardHistory.invoke(*message->cardHistory);
}

// The parameters are taken by value because the coroutine outlives the handler's message;
// references would dangle after the first wait.
tp::engine::Routine MultiplayerScenePlayer::drawRoutine(std::string card, bool fromDeck,
                                                        std::vector<std::string> droppedCards) {
  MultiplayeScenetable* table = room->table.get();
  if (table == nullptr) co_return;
  // The raw pointer is good only up to the first wait. After that the routine goes through this
  // Ref, which can be tested for a table that has gone.
  Ref<MultiplayeScenetable> view(table);
  const Vec2 from = fromDeck ? MultiplayeScenetable::positionOf(table->Table_Deck.get())
                             : MultiplayeScenetable::positionOf(
                                   table->Table_PlayedCard ? &table->Table_PlayedCard->gameObject() : nullptr);
  // The card flies to the seat's box, or for the local seat to the last card of the last group
  // when there is one. An empty hand therefore falls back to the box.
  Vec2 to = boxPosition();
  if (isLocalSeat()) {
    const auto groups = table->cardGroups();
    if (!groups.empty() && groups.back()->cardCount() > 0) {
      if (CardManager* last = groups.back()->cardAt(groups.back()->cardCount() - 1)) to = last->transform().position();
    }
  }
  // The open pile shows its new top at once; the drawn card flies from where it was.
  table->droppedCards = std::move(droppedCards);
  table->updateDroppedCards();
  {
    // A deck draw flies as "JJ" whatever the card is, and so does an open-pile draw without a
    // code. Only a known card from the open pile shows its face: "7H" from the pile flies as "7H".
    const std::string shown = fromDeck || card.empty() ? std::string("JJ") : card;
    const tp::engine::RoutineHandle awaited = table->flyCard(shown, fromDeck, from, to, 4.0f, isLocalSeat());
    co_await awaited;
  }
  if (!view) co_return;
  // The card joins the hand only after the flight, otherwise it would lie in the hand and be in
  // the air at once. An empty code adds nothing.
  if (isLocalSeat() && !card.empty()) AddPlayercards({card});
  // Having drawn, the player must now discard or finish, so those two buttons appear and Declare
  // is hidden until a finish.
  if (isOwnPlayer()) {
    if (view->FinishBtn) view->FinishBtn->setActive(true);
    if (view->DiscardBtn) view->DiscardBtn->setActive(true);
    if (view->DeclareBtn) view->DeclareBtn->setActive(false);
  }
}

// ---- discard ------------------------------------------------------------------------------

void MultiplayerScenePlayer::OnCardRemove(const std::string& rawJson) {
  const auto message = detail::readMessage<CardRemove>(rawJson, "drop_card");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  // The text is passed on and parsed again in the routine, which keeps its own message in its
  // frame across the waits. The parse here only decides whether this seat is meant.
  StartCoroutine(removeRoutine(rawJson));
}

namespace {

// The hand's card widget for a discard or finish: the one at `cardpos` when it shows the
// card, else the first that does (the server's position may be one regroup behind).
CardManager* handCardFor(MultiplayeScenetable& table, const std::string& cardpos, const std::string& code) {
  const auto groups = table.cardGroups();
  // The group number is checked against the current groups because the position may be out of
  // date. For "2_1" this looks at the third card of the second group.
  if (const auto pos = splitCardPos(cardpos); pos && pos->second < groups.size()) {
    CardManager* at = groups[pos->second]->cardAt(pos->first);
    // A matching code is not enough: a widget tagged as placeholder is no card of the hand, and
    // taking it would destroy the wrong object.
    if (at != nullptr && at->cardCode() == code && !at->gameObject().compareTag("placeholder")) return at;
  }
  for (CardgroupManager* group : groups) {
    for (std::size_t i = 0; i < group->cardCount(); ++i) {
      CardManager* card = group->cardAt(i);
      if (card != nullptr && card->cardCode() == code && !card->gameObject().compareTag("placeholder")) return card;
    }
  }
  return nullptr;
}

// handCardFor, or null once the miss is logged and the table's state asked for again, so the
// hand catches up with the server; `move` says what the server's message did.
CardManager* heldCardOrResync(MultiplayeScenetable& table, RoomManager& room, const std::string& cardpos,
                              const std::string& code, const char* move) {
  CardManager* card = handCardFor(table, cardpos, code);
  if (card == nullptr) {
    spdlog::error("Error in OnCardRemove: the hand holds no {} (at {})", code, cardpos);
    if (room.manager) room.manager->RequestTableState(move);
  }
  return card;
}

}  // namespace

tp::engine::Routine MultiplayerScenePlayer::removeRoutine(std::string rawJson) {
  const auto message = detail::readMessage<CardRemove>(rawJson, "drop_card");
  MultiplayeScenetable* table = room->table.get();
  if (!message || table == nullptr) co_return;
  Ref<MultiplayeScenetable> view(table);
  // A drag in progress holds a hand card while this routine is about to change the hand. The drag
  // is told to stop and gets one second to end, after which the table must be tested again.
  if (isLocalSeat() && OnDragObjectHandler::isDragging) {
    OnDragObjectHandler::isForceStop = true;
    co_await tp::engine::seconds(1.0);
    if (!view) co_return;
  }
  if (room->soundsManager) room->soundsManager->PlayCardFlipSound();
  const Vec2 pile =
      MultiplayeScenetable::positionOf(view->Table_PlayedCard ? &view->Table_PlayedCard->gameObject() : nullptr);
  if (!isLocalSeat()) {
    {
      const tp::engine::RoutineHandle awaited =
          view->flyCard(message->Cardname, false, boxPosition(), pile, 4.0f, false);
      co_await awaited;
    }
  } else if (!message->isDragged) {
    CardManager* card = heldCardOrResync(*view, *room, message->cardpos, message->Cardname,
                                         "a discard of a card the hand does not hold");
    // Stops before the pile, the card list and the buttons change; the requested table state has
    // to bring them up to date.
    if (card == nullptr) co_return;
    // The start of the flight must be read before the widget is destroyed below.
    const Vec2 from = card->transform().position();
    // The selection must let go of the widget before it is destroyed, or it would go on listing a
    // card that has left the hand.
    view->selectedCards.erase(std::remove_if(view->selectedCards.begin(), view->selectedCards.end(),
                                             [card](const Ref<CardManager>& s) { return s.get() == card; }),
                              view->selectedCards.end());
    world().destroy(card->gameObject());
    {
      const tp::engine::RoutineHandle awaited = view->flyCard(message->Cardname, false, from, pile, 4.0f, true);
      co_await awaited;
    }
  }
  if (!view) co_return;
  // The pile changes only after the flight, so the discard does not lie on it before it arrives. A
  // draw does the reverse and updates the pile first.
  view->droppedCards = message->droppedCards;
  view->updateDroppedCards();
  if (message->cardHistory) room->onCardHistory.invoke(*message->cardHistory);
  if (view->dragDropCard) {
    world().destroy(view->dragDropCard->gameObject());
    view->dragDropCard.reset();
  }
  removePlayerCard(message->Cardname);
  if (isOwnPlayer()) {
    if (view->FinishBtn) view->FinishBtn->setActive(false);
    if (view->DiscardBtn) view->DiscardBtn->setActive(false);
    if (view->DeclareBtn) view->DeclareBtn->setActive(false);
  }
  // Runs last, when both the widget and the card code are gone, so the regrouping works on the
  // hand as it is after the discard.
  if (isLocalSeat()) view->updateCardGroup();
}

// ---- finish -------------------------------------------------------------------------------

void MultiplayerScenePlayer::OnFinishCards(const std::string& rawJson) {
  const auto message = detail::readMessage<FinishCards>(rawJson, "finish_cards");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  StartCoroutine(finishRoutine(rawJson));
}

tp::engine::Routine MultiplayerScenePlayer::finishRoutine(std::string rawJson) {
  const auto message = detail::readMessage<FinishCards>(rawJson, "finish_cards");
  MultiplayeScenetable* table = room->table.get();
  if (!message || table == nullptr) co_return;
  Ref<MultiplayeScenetable> view(table);
  if (room->soundsManager) room->soundsManager->PlayCardFlipSound();
  // Shared by the two paths that lead to declaring. It dereferences view without a test, so call
  // it only where no wait lies between it and the last check of the table.
  const auto swapToDeclare = [&] {
    if (!isOwnPlayer()) return;
    if (view->FinishBtn) view->FinishBtn->setActive(false);
    if (view->DiscardBtn) view->DiscardBtn->setActive(false);
    if (view->DeclareBtn) view->DeclareBtn->setActive(true);
  };
  // In this case no card moves: the buttons change, the local seat calls updateCardgroupServer,
  // and the finish slot and card list stay as they are.
  if (message->isGameOver_Declare) {
    swapToDeclare();
    spdlog::debug("DeclareLog: Declare Button Set to True");
    if (isLocalSeat()) view->updateCardgroupServer();
    co_return;
  }
  const Vec2 slot = MultiplayeScenetable::positionOf(view->Table_FinishBox.get());
  if (!isLocalSeat()) {
    {
      const tp::engine::RoutineHandle awaited =
          view->flyCard(message->Cardname, false, boxPosition(), slot, 4.0f, false);
      co_await awaited;
    }
  } else if (!message->isDragged) {
    CardManager* card = heldCardOrResync(*view, *room, message->cardpos, message->Cardname,
                                         "a finish with a card the hand does not hold");
    if (card == nullptr) co_return;
    const Vec2 from = card->transform().position();
    world().destroy(card->gameObject());
    // Done before the flight is awaited, so Finish and Discard cannot be pressed again while the
    // card is in the air.
    swapToDeclare();
    {
      const tp::engine::RoutineHandle awaited = view->flyCard(message->Cardname, false, from, slot, 4.0f, true);
      co_await awaited;
    }
  }
  if (!view) co_return;
  // The slot shows the card only once the flight has ended. Unlike a discard, a finish leaves
  // droppedCards alone.
  view->showFinishSlot(message->Cardname);
  if (view->dragDropCard) {
    world().destroy(view->dragDropCard->gameObject());
    view->dragDropCard.reset();
  }
  removePlayerCard(message->Cardname);
  if (isLocalSeat()) view->updateCardGroup();
}

// ---- regroup, drop, fold, rejoin, leave ---------------------------------------------------

void MultiplayerScenePlayer::OnUpdateCardgroup(const std::string& rawJson) {
  const auto message = detail::readMessage<MadePlay>(rawJson, "update_cardgroup");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  // Applies to the local seat as well, and must come before updatePlayerPoints, so the points
  // follow the new groups and not the former ones.
  hand.playerCardGroup = readGroups(message->cardGroups);
  if (room->manager) room->manager->updatePlayerPoints(Playerindex);
}

// The body sits in this source file, which works because both uses are here too; a call from
// another source file would not link without an instantiation. Callers must have checked room and
// set isDropped or hand.isFolded first.
template <class LeftRound>
void MultiplayerScenePlayer::showLeftRound(const LeftRound& message, const std::string& toast) {
  if (room->gameFX) room->gameFX->ShowToast(toast, room->FxParent.get(), 2.0);
  // Only an invalid declaration has a card in the finish slot to take back. The slot is cleared
  // and the pile replaced by the message's list; an ordinary drop or fold leaves both alone.
  if (message.isInvalidDeclare && room->table) {
    room->table->hideFinishSlot();
    room->table->droppedCards = message.droppedCards;
    room->table->updateDroppedCards();
    if (message.cardHistory) room->onCardHistory.invoke(*message.cardHistory);
  }
  showDroppedMarker();
  if (isLocalSeat() && room->table) room->table->UpdateButtonUI();
}

void MultiplayerScenePlayer::OnDropPlayer(const std::string& rawJson) {
  const auto message = detail::readMessage<DropPlayer>(rawJson, "drop_player");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  hand.playerCardGroup = readGroups(message->cardGroups);
  isDropped = true;
  const std::string text =
      isOwnPlayer()
          ? (message->isInvalidDeclare ? "You have been dropped from this game due to invalid declaration."
                                       : "You have been dropped from this game.")
          : PlayerName + (message->isInvalidDeclare ? " have been dropped from this game due to invalid declaration."
                                                    : " have been dropped from this game.");
  showLeftRound(*message, text);
}

void MultiplayerScenePlayer::OnFoldPlayer(const std::string& rawJson) {
  const auto message = detail::readMessage<FoldRound>(rawJson, "fold_player");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  hand.playerCardGroup = readGroups(message->cardGroups);
  // A fold sets the hand's flag and not isDropped. Either one makes isOutOfDeal true, but only
  // isDropped hides the box in pool rummy. The points come from the message and are not worked out
  // from the groups.
  hand.isFolded = true;
  hand.foldedPoints = message->points;
  const std::string invalid = " have been dropped from this game due to invalid declaration.";
  const std::string text =
      isOwnPlayer() ? (message->isInvalidDeclare ? "You have been dropped from this game due to invalid declaration."
                                                 : "You have folded your cards. You are now a spectator.")
                    : PlayerName + (message->isInvalidDeclare ? invalid : " has folded their cards.");
  showLeftRound(*message, text);
}

// Only announces the return. The seat's flags, cards and marker stay as they are here.
void MultiplayerScenePlayer::OnRejoinPlayer(const std::string& rawJson) {
  const auto message = detail::readMessage<DropPlayer>(rawJson, "rejoin_player");
  if (!message || !holds(message->playerId) || room == nullptr || !room->gameFX) return;
  room->gameFX->ShowToast(isOwnPlayer() ? "You have rejoined the game." : PlayerName + " have rejoined the game.",
                          room->FxParent.get(), 2.0);
}

void MultiplayerScenePlayer::OnPlayerLeft(const std::string& rawJson) {
  const auto message = detail::readMessage<PlayerLeft>(rawJson, "player_left");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  MultiplayerSceneManager* session = room->manager.get();
  // The dialog is for a player removed without asking to go; with the exit panel open, the other
  // branch applies.
  if (isLocalSeat() && message->playerId == MultiplayerSceneManager::ownId() && session != nullptr &&
      !session->isExitPanelOpen) {
    if (room->gameFX) {
      // The callback runs later, so it captures the room and not this seat.
      RoomManager* table = room;
      room->gameFX->ShowDialog("You have been removed from the room...", room->FxParent.get(),
                               [table] { table->onCloseTable.invoke(); });
    }
  } else if (session == nullptr || !session->ResultPanel || !session->ResultPanel->activeSelf()) {
    if (room->gameFX) room->gameFX->ShowToast(PlayerName + " has left game.", room->FxParent.get(), 2.0);
  }
  showDroppedMarker();
}

void MultiplayerScenePlayer::OnSplitReward(const std::string& rawJson) {
  const auto message = detail::readMessage<SplitReward>(rawJson, "split_reward");
  // This seat belongs to the player who asks for the split, so the asker sees no dialog, and a
  // request from a dropped seat is ignored.
  if (!message || !holds(message->playerId) || room == nullptr || isDropped || isOwnPlayer()) return;
  MultiplayerSceneManager* session = room->manager.get();
  if (session == nullptr || !room->gameFX) return;
  RoomManager* table = room;
  DialogBoxController* dialog = room->gameFX->ShowDialog(
      PlayerName + " has requested to split the prize.\nDo you want to Split Prize?", room->FxParent.get(),
      [table] {
        // Checked again at the click, since the dialog may stay open for a while: by then the
        // manager or table may be gone, or the split already chosen.
        MultiplayerSceneManager* manager = table->manager.get();
        if (manager == nullptr || manager->isSplitPrizeClicked || !table->table) return;
        table->table->OnClickSplitPrize();
      },
      [] {});
  session->SplitPopup = dialog;
}

// ---- declaration result and Jodi ----------------------------------------------------------

void MultiplayerScenePlayer::OnAnimateDeclare(const std::string& rawJson) {
  const auto message = detail::readMessage<AnimateDeclare>(rawJson, "animate_declare");
  if (!message || room == nullptr) return;
  MultiplayeScenetable* table = room->table.get();
  // Only the named player's seat runs this block. The table refresh at the end runs for every seat
  // that reads the message.
  if (holds(message->playerId)) {
    if (message->isWon || message->isLost) {
      isPlayerDeclared = true;
    } else if (message->isDropped) {
      hand.isFolded = true;
    }
    // Without balance data the defaults stand in, so the code below needs no further test.
    const BalanceData balance = message->balanceData.value_or(BalanceData{});
    if (message->isWon) {
      if (box) box->PlayWinAnimation();
      if (table != nullptr && table->PotAmountText)
        table->PotAmountText->text = ValueExtensions::ToKMBTFormat(ValueExtensions::ToDouble(balance.reward));
      if (balance.isWon && message->isAnimateAllowed) StartCoroutine(rewardAnimation(balance.reward));
    } else if (message->isAnimateAllowed) {
      StartCoroutine(deductAnimation(balance.deductAmount, balance.reward));
    }
    if (Clock) Clock->setFillAmount(0.0f);
    if (isOwnPlayer()) {
      if (room->soundsManager) room->soundsManager->StopClockSound();
      if (room->manager && room->manager->Turntext) room->manager->Turntext->text.clear();
    }
  }
  if (table != nullptr) {
    table->ResetPotAmountLayout();
    table->UpdateButtonUI();
  }
}

namespace {

// A label with an amount, in the animation layer at `at`.
PlayerAmount* makeAmountLabel(MultiplayeScenetable& table, const std::string& amount, Vec2 at) {
  // Without an animation layer there is no label. Both callers then skip the flight but still set
  // the pot text.
  if (!table.AnimationLayer) return nullptr;
  GameObject& object = table.world().createObject("PlayerAmount", table.AnimationLayer.get());
  object.transform().sizeDelta = {240.0f, 60.0f};
  auto& text = object.addComponent<tp::engine::Text>();
  text.raycastTarget = false;
  text.alignment = tp::engine::Text::Align::Center;
  auto& label = object.addComponent<PlayerAmount>();
  label.Amount = &text;
  label.SetData(ValueExtensions::ToKMBTFormat(ValueExtensions::ToDouble(amount)));
  object.transform().setPosition(at);
  return &label;
}

}  // namespace

tp::engine::Routine MultiplayerScenePlayer::rewardAnimation(std::string reward) {
  MultiplayeScenetable* table = room->table.get();
  if (table == nullptr || !box) co_return;
  Ref<MultiplayeScenetable> view(table);
  if (view->PotAmountBox) view->PotAmountBox->setActive(false);
  if (room->soundsManager) room->soundsManager->PlayChipStackSound();
  const Vec2 from = MultiplayeScenetable::positionOf(view->PotAmountBox.get());
  // Falls back to the box itself when it has no separate place for amounts.
  const Vec2 to = MultiplayeScenetable::positionOf(box->amountPos ? box->amountPos.get() : &box->gameObject());
  if (PlayerAmount* label = makeAmountLabel(*view, reward, from)) {
    const tp::engine::RoutineHandle awaited = view->moveObject(&label->gameObject(), from, to, 1.0f, false);
    co_await awaited;
  }
  if (!view) co_return;
  if (view->PotAmountText) view->PotAmountText->text = "0";
  view->ResetPotAmountLayout();
}

tp::engine::Routine MultiplayerScenePlayer::deductAnimation(std::string deduct, std::string newPot) {
  // The table is looked up only after this wait, so one that disappears within the second ends the
  // routine quietly.
  co_await tp::engine::seconds(1.0);
  MultiplayeScenetable* table = room->table.get();
  if (table == nullptr || !box) co_return;
  Ref<MultiplayeScenetable> view(table);
  if (room->soundsManager) room->soundsManager->PlayChipStackSound();
  const Vec2 from = MultiplayeScenetable::positionOf(box->amountPos ? box->amountPos.get() : &box->gameObject());
  const Vec2 to = MultiplayeScenetable::positionOf(view->PotAmountBox.get());
  if (PlayerAmount* label = makeAmountLabel(*view, deduct, from)) {
    const tp::engine::RoutineHandle awaited = view->moveObject(&label->gameObject(), from, to, 1.0f, true);
    co_await awaited;
  }
  if (!view) co_return;
  // The pot shows the figure from the message, not a sum made here, so it is right even if the
  // former text was out of date.
  if (view->PotAmountText) view->PotAmountText->text = ValueExtensions::ToKMBTFormat(ValueExtensions::ToDouble(newPot));
  view->ResetPotAmountLayout();
}

void MultiplayerScenePlayer::OnApplyJodi(const std::string& rawJson) {
  const auto message = detail::readMessage<ApplyJodi>(rawJson, "apply_jodi");
  if (!message || !holds(message->playerId) || room == nullptr) return;
  isJodiAvailable = false;
  if (room->gameFX) room->gameFX->ShowToast("Jodi Applied.", room->FxParent.get(), 2.0);
  if (room->table && room->table->JodiBtn) room->table->JodiBtn->setActive(false);
}

}  // namespace Velmora::Rummy
