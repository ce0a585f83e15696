// The table surface of the table view: open pile, joker card, finish slot, pot, flying
// cards, the rebuild from a table update and the deal animation.

#include "app/SoundsManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/TagHandler.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/seats/PlayerBoxManager.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"

#include <spdlog/spdlog.h>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::setActiveIfAlive;
using tp::engine::Vec2;

// A missing object gives a default Vec2, so the animations can pass the deck or a marker without
// checking it first.
tp::engine::Vec2 MultiplayeScenetable::positionOf(const GameObject* object) {
  return object != nullptr ? object->transform().position() : Vec2{};
}

// The last entry of droppedCards is the top of the open pile, and an empty pile hides the widget.
// Call this after a change to droppedCards, as the widget keeps its old face until then.
void MultiplayeScenetable::updateDroppedCards() {
  if (!Table_PlayedCard) return;
  if (droppedCards.empty()) {
    Table_PlayedCard->gameObject().setActive(false);
    return;
  }
  const std::string& top = droppedCards.back();
  Table_PlayedCard->SetCard(top, this);
  Table_PlayedCard->SetRaycastTarget(true);  // a new face takes no taps; the open pile draws on a tap
  Table_PlayedCard->SetJoker(isJoker(top));
  Table_PlayedCard->DisplayCard(false);
  Table_PlayedCard->gameObject().setActive(true);
}

void MultiplayeScenetable::UpdateTable() {
  updateDroppedCards();
  if (!Table_JokerCard) return;
  // The joker face is the second entry, index 1. With fewer than two entries the widget is still
  // shown, with the face it already had.
  if (jokers.jokerCards.size() >= 2) {
    Table_JokerCard->SetCard(jokers.jokerCards[1], this);
    Table_JokerCard->DisplayCard(false);
  }
  Table_JokerCard->gameObject().setActive(true);
}

void MultiplayeScenetable::showFinishSlot(const std::string& card) {
  if (!Table_FinishBox) return;
  Table_FinishBox->setActive(true);
  // The box can be shown without a card widget, but without the box nothing is shown, even if
  // FinishCard exists.
  if (FinishCard) {
    FinishCard->SetCard(card, this);
    FinishCard->SetJoker(isJoker(card));
    FinishCard->DisplayCard(false);
    FinishCard->gameObject().setActive(true);
  }
}

void MultiplayeScenetable::hideFinishSlot() {
  if (FinishCard) FinishCard->gameObject().setActive(false);
}

void MultiplayeScenetable::ResetPotAmountLayout() { StartCoroutine(relayoutPot()); }

tp::engine::Routine MultiplayeScenetable::relayoutPot() {
  // Waits a frame so the new pot text is in place before the box is laid out, and tests the box
  // afterwards because it can go during the wait.
  co_await tp::engine::nextFrame();
  if (PotAmountBox) tp::engine::LayoutRebuilder::rebuild(*PotAmountBox);
}

// Makes a temporary card on the animation layer that is destroyed on arrival, so the caller has to
// show the real widget itself. Without the layer the returned handle is empty.
tp::engine::RoutineHandle MultiplayeScenetable::flyCard(const std::string& code, bool faceDown, Vec2 from, Vec2 to,
                                                        float speed, bool tagLocal) {
  if (!AnimationLayer) return {};
  CardManager& card = makeCard(code, *AnimationLayer);
  if (faceDown) card.PrepareAnimation();
  // The tag lets setTableData find the local player's cards that are still in flight and remove
  // them.
  if (tagLocal) card.gameObject().setTag(std::string(Tags::localPlayerCard));
  card.transform().setPosition(from);
  return moveObject(&card.gameObject(), from, to, speed, true);
}

tp::engine::RoutineHandle MultiplayeScenetable::moveObject(Ref<GameObject> object, Vec2 from, Vec2 to, float speed,
                                                           bool destroyOnArrival) {
  return StartCoroutine(moveRoutine(std::move(object), from, to, speed, destroyOnArrival));
}

// Parameters are taken by value because the routine runs on over later frames, when the caller's
// arguments may be gone.
tp::engine::Routine MultiplayeScenetable::moveRoutine(Ref<GameObject> object, Vec2 from, Vec2 to, float speed,
                                                      bool destroyOnArrival) {
  // t is the share of the way covered, so speed counts whole trips per second whatever the
  // distance: at speed 3 and frames of 0.02 s each step adds 0.06, and the 17th is clamped to 1,
  // exactly on the target. Speed must be above zero, or the loop lasts as long as the object does.
  // The object is tested again after each wait since it can be destroyed in between.
  for (float t = 0.0f; t < 1.0f && object;) {
    co_await tp::engine::nextFrame();
    t = std::min(1.0f, t + speed * static_cast<float>(world().time().deltaTime));
    if (object) object->transform().setPosition({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  if (object && destroyOnArrival) world().destroy(*object);
}

void MultiplayeScenetable::setTableData(const TableUpdate& response) {
  MultiplayerSceneManager* session = manager();
  if (session == nullptr) return;
  // Until a round is running the update stops at the waiting screen; jokers, open pile, seats and
  // card groups stay as they were.
  if (response.isPreparingGame || response.roundIndex <= 0) {
    setActiveIfAlive(session->WaitingScreen, true);
    if (session->waitingText)
      session->waitingText->text = response.isPreparingGame ? "Preparing Game..." : "Waiting for Players...";
    return;
  }
  setActiveIfAlive(session->WaitingScreen, false);
  // Stored ahead of UpdateTable, which draws the joker and the open pile from these fields.
  jokers = {response.jokerCards, response.papluCards};
  droppedCards = response.droppedCards;
  room->onInfo.invoke(response.InfoKeys, response.InfoValues);
  if (PotAmountText)
    PotAmountText->text = ValueExtensions::ToKMBTFormat(ValueExtensions::ToDouble(response.totalRewardAmount));
  ResetPotAmountLayout();
  session->currentRoundIndex = response.roundIndex;
  UpdateTable();
  ToggleFoldValue(true);

  // seats[k] is the index in session->Players for response.players[k], negative where that player
  // has no seat: {0, -1, 2} makes the loop below skip the second player.
  const std::vector<int> seats = session->seatPlayers(response.players);
  RummyLocalVariable::FirstFoldPoints = response.firstFoldPoints;
  RummyLocalVariable::LateFoldPoints = response.lateFoldPoints;

  // The old groups go first because the loop below adds cards; otherwise a second update would
  // pile a new hand on the previous one.
  deleteAllCardGroups();
  if (AnimationLayer) {
    // The update brings the complete groups, so cards still flying towards the local hand belong
    // to the state being replaced.
    for (std::size_t i = 0; i < AnimationLayer->childCount(); ++i) {
      if (AnimationLayer->child(i).compareTag(Tags::localPlayerCard)) world().destroy(AnimationLayer->child(i));
    }
  }
  for (std::size_t k = 0; k < response.players.size(); ++k) {
    MultiplayerScenePlayer* seat = seats[k] >= 0 ? session->Players[seats[k]].get() : nullptr;
    if (seat == nullptr) continue;
    const PlayerData& player = response.players[k];
    // The 14 text is used whenever it is filled, with the 13 text as the fallback.
    const std::string& text =
        !player.PlayerCardGroups14.empty() ? player.PlayerCardGroups14 : player.PlayerCardGroups13;
    std::string error;
    const std::optional<CardGroups> groups = convertStringtoLL(text, &error);
    // A text that does not parse costs just that player's cards; the other seats are still filled.
    if (!groups) {
      spdlog::error("Table :: the groups of {} do not read: {}", player.playerServerId, error);
      continue;
    }
    if (seat->isLocalSeat()) spdlog::debug("Print Cardgroup - Update:{} \n{}", seats[k], text);
    for (const CardGroup& group : *groups) seat->AddPlayercards(group);
  }
  // An update without a history sends an empty one, so listeners are called either way.
  room->onCardHistory.invoke(response.cardHistory.value_or(ServerResponses::CardHistory{}));
}

// ---- deal animation -------------------------------------------------------------------------

tp::engine::Routine MultiplayeScenetable::_animateTableInfo(std::vector<PlayerData> players, std::vector<int> seats,
                                                            bool showAnimation) {
  // players and seats are the routine's own copies, as it can run for several seconds. It goes
  // from the toss of the start cards to the joker, the open pile and then the hand; with
  // showAnimation off it goes straight to the end state.
  MultiplayerSceneManager* session = manager();
  if (session == nullptr) co_return;
  setActiveIfAlive(session->LoadingScreen, false);
  if (Table_JokerCard) Table_JokerCard->gameObject().setActive(false);
  if (Table_PlayedCard) Table_PlayedCard->gameObject().setActive(false);
  SoundsManager* sounds = room->soundsManager.get();

  if (showAnimation) {
    std::vector<Ref<GameObject>> tossed;
    Ref<GameObject> highest;
    // Player k belongs to PlayerBoxes[seats[k]]. A player without a start card, without a seat or
    // with a seat beyond the boxes is passed over.
    for (std::size_t k = 0; k < players.size() && k < seats.size(); ++k) {
      if (players[k].StartCard.empty() || seats[k] < 0 || static_cast<std::size_t>(seats[k]) >= PlayerBoxes.size())
        continue;
      PlayerBoxManager* box = PlayerBoxes[seats[k]].get();
      if (box == nullptr || !AnimationLayer) continue;
      CardManager& card = makeCard(players[k].StartCard, *AnimationLayer);
      card.transform().setPosition(positionOf(Table_Deck.get()));
      tossed.emplace_back(&card.gameObject());
      if (players[k].isFirstPlayer) highest = &card.gameObject();
      if (sounds != nullptr) sounds->PlayCardFlipSound();
      const Vec2 to = positionOf(box->startCard ? box->startCard.get() : &box->gameObject());
      {
        // Awaiting the flight keeps the tosses one after another: about a third of a second at
        // speed 3 plus the 0.5 s pause, so roughly 0.83 s a player. The card is not destroyed on
        // arrival because the blinking below needs it.
        const tp::engine::RoutineHandle awaited =
            moveObject(&card.gameObject(), card.transform().position(), to, 3.0f, false);
        co_await awaited;
      }
      co_await tp::engine::seconds(0.5);
    }
    if (!tossed.empty()) {
      // Three blinks of two sixths of a second take one second. The card is tested again after
      // each wait, since it can be destroyed meanwhile.
      for (int blink = 0; blink < 3 && highest; ++blink) {
        highest->transform().setLocalScale(1.75f);
        co_await tp::engine::seconds(1.0 / 6.0);
        if (highest) highest->transform().setLocalScale(1.0f);
        co_await tp::engine::seconds(1.0 / 6.0);
      }
      co_await tp::engine::seconds(2.0);
      for (auto& card : tossed) {
        if (!card) continue;
        // Scale zero takes the card out of sight at once, whenever the destroy takes effect.
        card->transform().setLocalScale(0.0f);
        world().destroy(*card, 2.0);
      }
      co_await tp::engine::seconds(0.5);
    }
  }
  // Looked up after the toss, so a drop made during it counts. A dropped player gets the joker and
  // the open pile back, but no hand and no objectives event.
  MultiplayerScenePlayer* seat = localSeat();
  if (seat != nullptr && seat->isDropped) {
    if (Table_JokerCard) Table_JokerCard->gameObject().setActive(true);
    updateDroppedCards();
    co_return;
  }
  // Sets in one go what the animated path reaches step by step, ending with the same objectives
  // event that flipHand sends.
  if (!showAnimation) {
    if (Table_JokerCard) Table_JokerCard->gameObject().setActive(true);
    updateDroppedCards();
    setActiveIfAlive(LocalPlayerCards, true);
    setActiveIfAlive(ObjectivesPanel, true);
    for (CardgroupManager* group : cardGroups()) {
      for (std::size_t i = 0; i < group->cardCount(); ++i) {
        if (CardManager* card = group->cardAt(i)) card->DisplayCard(card->isSelected());
      }
    }
    room->onObjectives.invoke(true);
    co_return;
  }
  if (Table_JokerCard) {
    const tp::engine::RoutineHandle awaited =
        StartCoroutine(revealCard(Table_JokerCard, positionOf(Table_JokerAnimation_Pos.get())));
    co_await awaited;
  }
  co_await tp::engine::seconds(0.2);
  // The route goes through the pile card's own position, so revealCard leaves out its second
  // flight.
  if (Table_PlayedCard && !droppedCards.empty()) {
    const tp::engine::RoutineHandle awaited =
        StartCoroutine(revealCard(Table_PlayedCard, positionOf(&Table_PlayedCard->gameObject())));
    co_await awaited;
  }
  // Redraws from the current droppedCards, since the pile can change during the waits above.
  updateDroppedCards();
  co_await tp::engine::seconds(0.2);
  // Not awaited: this routine ends while the hand is still turning, and flipHand sends the
  // objectives event itself.
  StartCoroutine(flipHand());
}

// Flies a face-down temporary card from the deck to via, pauses for a second, flies an open one on
// to the target and shows the real widget last. The target should be hidden on entry, or it would
// be seen before its card arrives.
tp::engine::Routine MultiplayeScenetable::revealCard(Ref<CardManager> target, Vec2 via) {
  if (!target || !AnimationLayer) co_return;
  SoundsManager* sounds = room->soundsManager.get();
  if (sounds != nullptr) sounds->PlayCardSwooshSound();
  const Vec2 deck = positionOf(Table_Deck.get());
  {
    const tp::engine::RoutineHandle awaited = flyCard(target->cardCode(), true, deck, via, 3.0f, false);
    co_await awaited;
  }
  co_await tp::engine::seconds(0.5);
  if (sounds != nullptr) sounds->PlayCardFlipSound();
  co_await tp::engine::seconds(0.5);
  if (target) {
    const Vec2 at = positionOf(&target->gameObject());
    // An exact comparison is enough here, because a caller that wants a single flight passes the
    // target's own position as via.
    if (via.x != at.x || via.y != at.y) {
      if (sounds != nullptr) sounds->PlayCardSwooshSound();
      {
        const tp::engine::RoutineHandle awaited = flyCard(target->cardCode(), false, via, at, 3.0f, false);
        co_await awaited;
      }
    }
  }
  if (target) target->gameObject().setActive(true);
}

tp::engine::Routine MultiplayeScenetable::flipHand() {
  // Held as Refs because cards can be destroyed during the waits below; each is tested before use.
  std::vector<Ref<CardManager>> cards;
  const std::vector<CardgroupManager*> groups = cardGroups();
  // Both loops run backwards, so the turning starts at the last card of the last group: groups {A,
  // B} and {C} give C, B, A.
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    for (std::size_t i = (*group)->cardCount(); i-- > 0;) {
      if (CardManager* card = (*group)->cardAt(i)) {
        // Prepared before LocalPlayerCards is switched on, so the hand does not appear with cards
        // that have yet to be turned.
        card->PrepareAnimation();
        cards.emplace_back(card);
      }
    }
  }
  setActiveIfAlive(LocalPlayerCards, true);
  setActiveIfAlive(ObjectivesPanel, true);
  co_await tp::engine::seconds(1.0);
  SoundsManager* sounds = room->soundsManager.get();
  if (sounds != nullptr) sounds->PlayClip("card", true);
  for (auto& card : cards) {
    if (card) {
      // Awaited one by one, so the cards turn in sequence while the clip started above runs until
      // the last is done.
      const tp::engine::RoutineHandle awaited = card->StartCoroutine(card->AnimateCard_1());
      co_await awaited;
    }
  }
  if (sounds != nullptr) sounds->StopClip("card");
  co_await tp::engine::seconds(0.5);
  for (auto& card : cards) {
    if (card) card->DisplayCard(card->isSelected());
  }
  co_await tp::engine::seconds(0.25);
  // Sent last, after the cards have their final display.
  room->onObjectives.invoke(true);
}

}  // namespace Velmora::Rummy
