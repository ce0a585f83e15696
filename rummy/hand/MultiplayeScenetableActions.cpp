// The turn actions of the table view: draw, discard, finish, declare, drop, Jodi and the
// split request, and the buttons the four permission flags allow.

#include "app/DialogBoxController.hpp"
#include "app/GameFX.hpp"
#include "app/SoundsManager.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/MakeOutgoing.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"

#include <spdlog/spdlog.h>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::setActiveIfAlive;

// ---- drawing ------------------------------------------------------------------------------

void MultiplayeScenetable::OnDeckSelect() {
  if (!CanPlay || !CanDraw) return;
  OnDrawCard(true);
  // The flags change at once, without waiting for the server, so a second tap on either pile finds
  // CanDraw false and sends nothing.
  CanDraw = false;
  CanDiscard = true;
  UpdateButtonUI();
}

void MultiplayeScenetable::OnPlayedCardSelect() {
  if (!CanPlay || !CanDraw) return;
  // The last dropped card is the top of the open pile, and a joker there cannot be taken. The
  // empty test must come first because back() needs an element.
  if (droppedCards.empty() || isJoker(droppedCards.back())) return;
  OnDrawCard(false);
  CanDraw = false;
  CanDiscard = true;
  UpdateButtonUI();
}

void MultiplayeScenetable::OnDrawCard(bool isDrawFromDeck) {
  MultiplayerScenePlayer* seat = localSeat();
  if (seat == nullptr || room == nullptr) return;
  setActiveIfAlive(FoldBtn, false);
  auto message = makeOutgoing<MadePlay>("draw_card", MultiplayerSceneManager::ownId());
  message.cardGroups = groupsText();
  message.playerId = seat->GetPlayerServerID();
  message.isDrawFromDeck = isDrawFromDeck;
  // Any count other than 13 is reported as fourteen cards, so a draw with 13 in hand sends false.
  message.is14 = seat->hand.playerCards.size() != 13;
  spdlog::debug("Print Cardgroup - Draw: \n{}", message.cardGroups);
  room->sendRecord(message);
}

// ---- discarding ---------------------------------------------------------------------------

void MultiplayeScenetable::OnDiscardBtnSelect() {
  playButtonSound();
  if (!CanPlay || !CanDiscard) return;
  dropDeadSelection();
  if (selectedCards.size() == 1) {
    StartCoroutine(discardRoutine(selectedCards.front(), false));
  } else if (selectedCards.empty()) {
    toast("No Card Selected to Drop.");
  } else {
    toast("More than One Card Selected to Drop.");
  }
}

void MultiplayeScenetable::OnDiscardCard(CardManager& card, bool isDragged) {
  StartCoroutine(discardRoutine(&card, isDragged));
}

void MultiplayeScenetable::parkCard(CardManager& card, GameObject& slot) {
  if (!AnimationLayer) return;
  // The card leaves its row here, so the next rebuild reads the hand without it. The position is
  // set after the change of parent and is therefore the one that stands.
  card.gameObject().setParent(AnimationLayer.get());
  card.transform().setPosition(slot.transform().position());
  card.ShowLoading();
  card.DisplayCard(false);
  // One card is parked at a time: an earlier one is destroyed, unless it is this same card being
  // parked again. While dragDropCard is set, updateCardgroupServer sends nothing.
  if (dragDropCard && dragDropCard.get() != &card) world().destroy(dragDropCard->gameObject());
  dragDropCard = &card;
}

MultiplayerScenePlayer* MultiplayeScenetable::closeTurnWith(CardManager* card) {
  // Checked after the callers' wait, during which the turn can end or the card be destroyed.
  // Because a success clears CanDiscard, a second discard or finish of the same turn gets null and
  // stops.
  if (!CanDiscard || card == nullptr) return nullptr;
  MultiplayerScenePlayer* seat = localSeat();
  if (seat == nullptr || room == nullptr) return nullptr;
  OnCardDeselect(*card);
  CanPlay = false;
  CanDiscard = false;
  return seat;
}

tp::engine::Routine MultiplayeScenetable::discardRoutine(Ref<CardManager> card, bool isDragged) {
  // Parking comes before the rebuild, so that the groups read back no longer hold a dragged card;
  // a card discarded by button stays in its row and in the groups sent.
  if (card && CanDiscard && isDragged && Table_PlayedCard) parkCard(*card, Table_PlayedCard->gameObject());
  updateCardGroup();
  auto rebuilt = tp::engine::waitWhile([this] { return isRebuilding(); });
  // The message below copies the seat's groups as text, and these match the screen once the
  // rebuild has finished.
  co_await rebuilt;
  MultiplayerScenePlayer* seat = closeTurnWith(card.get());
  if (seat == nullptr) co_return;
  if (isDragged) {
    // This rebuild does not disturb the message: it clears the groups after an end-of-frame wait,
    // and there is no wait between here and the send.
    updateCardGroup();
    if (Table_PlayedCard) {
      // The open pile shows the dragged card straight away rather than after an answer from the
      // server.
      Table_PlayedCard->SetCard(card->cardCode(), this);
      Table_PlayedCard->SetJoker(isJoker(card->cardCode()));
      Table_PlayedCard->DisplayCard(false);
      Table_PlayedCard->gameObject().setActive(true);
    }
  }
  auto message = makeOutgoing<CardRemove>("drop_card", MultiplayerSceneManager::ownId());
  message.cardGroups = groupsText();
  message.playerId = seat->GetPlayerServerID();
  message.Cardname = card->cardCode();
  message.cardpos = getCardIndex(*card);
  message.isDragged = isDragged;
  message.is14 = seat->hand.playerCards.size() != 13;
  spdlog::debug("Print Cardgroup - Drop: \n{}", message.cardGroups);
  room->sendRecord(message);
  UpdateButtonUI();
}

// ---- finishing ----------------------------------------------------------------------------

void MultiplayeScenetable::OnFinishBtnSelect() {
  playButtonSound();
  if (!CanPlay || !CanDiscard) return;
  dropDeadSelection();
  if (selectedCards.size() == 1) {
    CardManager& card = *selectedCards.front();
    OnClickFinish(true, card, false, card.gameObject().parent());
  } else if (selectedCards.empty()) {
    toast("No Card Selected.");
  } else {
    toast("More than One Card is Selected.");
  }
}

void MultiplayeScenetable::OnClickFinish(bool isManual, CardManager& card, bool isDragged, GameObject* FirstParent) {
  Ref<CardManager> ref(&card);
  // Refs, because the dialog's callbacks run later, when the card or its row may have been
  // destroyed.
  Ref<GameObject> firstParent(FirstParent);
  if (CanDiscard && isDragged && Table_FinishBox) parkCard(card, *Table_FinishBox);
  // Without a manual request, or without gameFX to show the dialog, the finish starts at once.
  if (!isManual || room == nullptr || !room->gameFX) {
    StartCoroutine(finishRoutine(ref, isDragged));
    return;
  }
  Ref<MultiplayeScenetable> self(this);
  room->gameFX->ShowDialog(
      "Do you want to finish?", room->FxParent.get(),
      [self, ref, isDragged] {
        if (self) self->StartCoroutine(self->finishRoutine(ref, isDragged));
      },
      [self, ref, firstParent, isDragged] {
        // A tapped card never left its row, so declining changes nothing and it stays selected.
        if (!self || !ref || !isDragged) return;
        GameObject* row = firstParent.get();
        // If the dragged card was the last of its group, a rebuild can have removed that group;
        // the card then goes to the end of the last group standing.
        if (row == nullptr || row->destroyPending()) {
          const auto groups = self->cardGroups();
          row = groups.empty() ? nullptr : groups.back()->CardParent.get();
        }
        if (row != nullptr) {
          ref->gameObject().setParent(row, false);
          ref->gameObject().setAsLastSibling();
        }
        ref->HideLoading();
        self->OnCardDeselect(*ref);
        // Must be released before the rebuild, since updateCardgroupServer sends nothing while it
        // is set.
        if (self->dragDropCard.get() == ref.get()) self->dragDropCard.reset();
        self->updateCardGroup();
      });
}

tp::engine::Routine MultiplayeScenetable::finishRoutine(Ref<CardManager> card, bool isDragged) {
  updateCardGroup();
  auto rebuilt = tp::engine::waitWhile([this] { return isRebuilding(); });
  co_await rebuilt;
  // closeTurnWith tests CanDiscard again, so confirming the dialog after the turn has ended sends
  // nothing.
  MultiplayerScenePlayer* seat = closeTurnWith(card.get());
  if (seat == nullptr) co_return;
  if (isDragged) updateCardGroup();
  auto message = makeOutgoing<FinishCards>("finish_cards", MultiplayerSceneManager::ownId());
  message.cardGroups = groupsText();
  message.playerId = seat->GetPlayerServerID();
  message.Cardname = card->cardCode();
  message.cardpos = getCardIndex(*card);
  message.isGameOver_Declare = false;
  message.isDragged = isDragged;
  room->sendRecord(message);
  UpdateButtonUI();
}

// ---- declaring, dropping, Jodi, split ------------------------------------------------------

void MultiplayeScenetable::OnClickDeclareCards() {
  playButtonSound();
  MultiplayerScenePlayer* seat = localSeat();
  // isPlayerDeclared is set before the message goes out and stops a second declaration.
  // OnFoldCards sets it too, so a player who has dropped cannot declare.
  if (seat == nullptr || room == nullptr || seat->isPlayerDeclared || !CanDeclare) return;
  if (MultiplayerSceneManager* session = manager()) session->updatePlayerPoints(0);
  seat->isPlayerDeclared = true;
  UpdateButtonUI();
  auto message = makeOutgoing<DeclareCards>("declare_cards", MultiplayerSceneManager::ownId());
  message.cardGroups = groupsText();
  message.playerId = seat->GetPlayerServerID();
  spdlog::info("Declared from OnClickDeclare - {}", message.cardGroups);
  room->sendRecord(message);
}

void MultiplayeScenetable::OnFoldBtnSelect() {
  playButtonSound();
  // One button covers three cases: out of turn it switches auto-drop, in turn before drawing it
  // drops the hand, and after drawing it does nothing.
  if (!CanPlay) {
    ToggleFoldValue(false);
  } else if (!CanDiscard) {
    OnFoldCards(false);
  }
}

void MultiplayeScenetable::ToggleFoldValue(bool isInit) {
  autodrop = isInit ? false : !autodrop;
  // Ticked while auto-drop is on: a mark shown for "off" had players tick the drop they meant to clear.
  setActiveIfAlive(Fold_CheckboxTick, autodrop);
  spdlog::debug("Autodrop Value: {}", autodrop);
}

void MultiplayeScenetable::SetFoldValue() {
  setActiveIfAlive(Fold_CheckboxObj, !CanPlay);
  MultiplayerScenePlayer* seat = localSeat();
  dropPoints =
      seat != nullptr && seat->isFirstTurn ? RummyLocalVariable::FirstFoldPoints : RummyLocalVariable::LateFoldPoints;
  if (Fold_AmountText) Fold_AmountText->text = std::to_string(dropPoints) + " POINTS";
}

void MultiplayeScenetable::OnFoldCards(bool checkAutodrop) {
  // With checkAutodrop set, the drop goes ahead if the player has switched auto-drop on;
  // OnFoldBtnSelect passes false to drop regardless.
  if (checkAutodrop && !autodrop) return;
  MultiplayerScenePlayer* seat = localSeat();
  if (seat == nullptr || room == nullptr) return;
  auto message = makeOutgoing<FoldRound>("fold_player", MultiplayerSceneManager::ownId());
  message.cardGroups = groupsText();
  message.playerId = MultiplayerSceneManager::ownId();
  message.points = seat->GetTotalPoints();
  room->sendRecord(message);
  hideHandAndActions();
  // Hidden separately because hideHandAndActions leaves the sort button alone.
  setActiveIfAlive(SortBtn, false);
  seat->isPlayerDeclared = true;
}

void MultiplayeScenetable::OnClickJodiBtn() {
  MultiplayerScenePlayer* seat = localSeat();
  if (seat == nullptr || room == nullptr) return;
  // Jodi can be applied in turn and before the draw: CanDiscard becomes true as soon as a card has
  // been drawn.
  if (!CanPlay || CanDiscard || CanDeclare || !seat->isJodiAvailable) return;
  auto message = makeOutgoing<ApplyJodi>("apply_jodi", MultiplayerSceneManager::ownId());
  message.playerId = MultiplayerSceneManager::ownId();
  room->sendRecord(message);
}

void MultiplayeScenetable::OnClickSplitPrize() {
  playButtonSound();
  MultiplayerSceneManager* session = manager();
  if (session == nullptr || room == nullptr) return;
  // The flag sits on the session and is not cleared here, so later taps get the dialog instead of
  // sending another request.
  if (session->isSplitPrizeClicked) {
    if (room->gameFX) room->gameFX->ShowDialog("You have already requested to split the prize.", room->FxParent.get());
    return;
  }
  session->isSplitPrizeClicked = true;
  auto message = makeOutgoing<SplitReward>("split_reward", MultiplayerSceneManager::ownId());
  message.playerId = MultiplayerSceneManager::ownId();
  room->sendRecord(message);
}

// ---- buttons ------------------------------------------------------------------------------

void MultiplayeScenetable::hideHandAndActions() {
  for (const auto* button : {&JodiBtn, &GroupBtn, &FoldBtn, &DeclareBtn, &FinishBtn, &DiscardBtn})
    setActiveIfAlive(*button, false);
  setActiveIfAlive(LocalPlayerCards, false);
  setActiveIfAlive(ObjectivesPanel, false);
}

// The flags are tried in order: CanDeclare first, then being out of turn, then CanDiscard; what
// remains is the player's turn before the draw. With CanPlay and CanDiscard both true and
// CanDeclare false, Finish and Discard show while Drop hides.
void MultiplayeScenetable::UpdateButtonUI() {
  dropDeadSelection();
  setActiveIfAlive(GroupBtn, !selectedCards.empty());
  const bool declaring = CanDeclare;
  if (CanDeclare) {
    setActiveIfAlive(FoldBtn, false);
    setActiveIfAlive(FinishBtn, false);
    setActiveIfAlive(DiscardBtn, false);
    setActiveIfAlive(DeclareBtn, true);
    StopAnimateTableCardBorders();
  } else if (!CanPlay) {
    // Out of turn only the drop button (the auto-drop switch) stays: the turn buttons would
    // do nothing until the next turn.
    setActiveIfAlive(JodiBtn, false);
    setActiveIfAlive(DeclareBtn, false);
    setActiveIfAlive(FinishBtn, false);
    setActiveIfAlive(DiscardBtn, false);
    setActiveIfAlive(FoldBtn, true);
    StopAnimateTableCardBorders();
  } else if (CanDiscard) {
    setActiveIfAlive(JodiBtn, false);
    setActiveIfAlive(FoldBtn, false);
    setActiveIfAlive(DeclareBtn, false);
    setActiveIfAlive(FinishBtn, true);
    setActiveIfAlive(DiscardBtn, true);
    StopAnimateTableCardBorders();
  } else {
    MultiplayerScenePlayer* seat = localSeat();
    setActiveIfAlive(JodiBtn, seat != nullptr && seat->isJodiAvailable);
    setActiveIfAlive(FoldBtn, true);
    setActiveIfAlive(DeclareBtn, false);
    setActiveIfAlive(FinishBtn, false);
    setActiveIfAlive(DiscardBtn, false);
    StartAnimateTableCardBorders();
  }
  if (!declaring) SetFoldValue();
  MultiplayerScenePlayer* seat = localSeat();
  // Runs last so that it overrides whatever buttons the branches above switched on.
  if (seat != nullptr && seat->isOutOfDeal()) hideHandAndActions();
}

// ---- deck borders -------------------------------------------------------------------------

void MultiplayeScenetable::StartAnimateTableCardBorders() {
  if (!Table_Deck_Border || !Table_PlayedCard_Border) return;
  // An active border is taken to mean that a pulse is already running, so repeated calls from
  // UpdateButtonUI do not start another. Both borders are switched on before the routine starts,
  // since it ends once either is hidden.
  if (Table_Deck_Border->gameObject().activeSelf() || Table_PlayedCard_Border->gameObject().activeSelf()) return;
  Table_Deck_Border->gameObject().setActive(true);
  Table_PlayedCard_Border->gameObject().setActive(true);
  StartCoroutine(pulseBorders());
}

// The pulse is not stopped by a handle; it sees the hidden borders at its next check and ends.
void MultiplayeScenetable::StopAnimateTableCardBorders() {
  if (Table_Deck_Border) Table_Deck_Border->gameObject().setActive(false);
  if (Table_PlayedCard_Border) Table_PlayedCard_Border->gameObject().setActive(false);
}

tp::engine::Routine MultiplayeScenetable::pulseBorders() {
  const auto bothShown = [this] {
    return Table_Deck_Border && Table_PlayedCard_Border && Table_Deck_Border->gameObject().activeSelf() &&
           Table_PlayedCard_Border->gameObject().activeSelf();
  };
  const auto paint = [this](float alpha) {
    Table_Deck_Border->color.a = alpha;
    // A joker on top cannot be drawn, so the open pile's border is made transparent but stays
    // active, which keeps the loop going for the deck's border.
    const bool jokerOnTop = !droppedCards.empty() && isJoker(droppedCards.back());
    Table_PlayedCard_Border->color.a = jokerOnTop ? 0.0f : alpha;
  };
  while (bothShown()) {
    for (int leg = 0; leg < 2 && bothShown(); ++leg) {
      for (float progress = 0.0f; progress < 1.0f && bothShown();) {
        // Two units per second make each leg last half a second. A frame of 0.1 s adds 0.2; at
        // progress 0.4 the first leg paints 0.8 and the second 0.7. The cap keeps a long frame
        // from overshooting the end of the leg.
        progress = std::min(1.0f, progress + 2.0f * static_cast<float>(world().time().deltaTime));
        paint(leg == 0 ? 1.0f - 0.5f * progress : 0.5f + 0.5f * progress);
        co_await tp::engine::nextFrame();
      }
    }
    // The borders may have gone during the last wait, so they are tested before painting. With the
    // pause below, a full cycle takes about 1.5 seconds.
    if (bothShown()) paint(1.0f);
    co_await tp::engine::seconds(0.5);
  }
}

}  // namespace Velmora::Rummy
