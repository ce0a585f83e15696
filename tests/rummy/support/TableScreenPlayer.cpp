/*
 * Turns the optimizer's choice into taps, drags and frames, and checks on the screen that the
 * steps of laying out the hand took hold. The entry point is move(), which picks one action;
 * declaring and finishing first pass through arrange(), which has gather() bring the hand into one
 * group and then takes the melds out of it card by card. Frames run inside these helpers, so the
 * scene can change between two steps and the groups are read again after a rebuild. Moves and the
 * reasons for failed steps collect in moves_.
 */
#include "tests/rummy/support/TableScreenPlayer.hpp"

#include "app/DialogBoxController.hpp"
#include "engine/scene/GameObject.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/RoomManager.hpp"

#include <algorithm>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Vec2;

namespace {

constexpr int kSettleFrames = 1000;  // a rebuild ends well within this many frames
constexpr int kDialogFrames = 5000;  // a question grows in well within this many frames

// A null reference counts as not shown, and so does an active object under an inactive parent.
bool shown(const tp::engine::Ref<GameObject>& object) { return object && object->activeInHierarchy(); }

Vec2 centreOf(const GameObject& object) { return object.transform().worldRect().center(); }

std::size_t cardCount(const CardGroups& groups) {
  std::size_t count = 0;
  for (const auto& group : groups) count += group.size();
  return count;
}

// A dialog of the table (also one still shrinking away) covers it and takes every tap.
bool dialogOver(const RoomManager& room) {
  if (!room.FxParent) return false;
  for (std::size_t i = 0; i < room.FxParent->childCount(); ++i) {
    const GameObject& child = room.FxParent->child(i);
    if (!child.destroyPending() && child.activeSelf() && child.getComponent<DialogBoxController>() != nullptr)
      return true;
  }
  return false;
}

// Groups can also hold placeholders and cards about to be destroyed; neither may be counted,
// matched or tapped.
bool live(const CardManager* card) {
  return card != nullptr && !card->destroyPending() && !card->gameObject().compareTag("placeholder");
}

}  // namespace

TableScreenPlayer::TableScreenPlayer(tp::engine::PointerInput& pointer, std::function<void()> frame)
    : pointer_(pointer), frame_(std::move(frame)) {}

// Groups without a live card are dropped, so an index into this result need not match the same
// index in table.cardGroups().
CardGroups TableScreenPlayer::shownGroups(const MultiplayeScenetable& table) {
  CardGroups groups;
  for (CardgroupManager* group : table.cardGroups()) {
    CardGroup codes;
    for (std::size_t i = 0; i < group->cardCount(); ++i) {
      CardManager* card = group->cardAt(i);
      if (live(card)) codes.push_back(card->cardCode());
    }
    if (!codes.empty()) groups.push_back(codes);
  }
  return groups;
}

// True means that input was spent, not that the move succeeded: a failed arrange or finish also
// returns true, with the reason in moves_.
bool TableScreenPlayer::move(RoomManager& room) {
  if (!room.table) return false;
  MultiplayeScenetable& table = *room.table;
  MultiplayerScenePlayer* me = table.localSeat();
  // A person acts on what is on screen: nothing while the hand is dealt out, sorted or rebuilt,
  // or while a dialog covers the table.
  if (me == nullptr || table.isRebuilding() || table.isSorting || OnDragObjectHandler::isDragging ||
      !shown(table.LocalPlayerCards) || dialogOver(room))
    return false;
  const std::vector<std::string>& cards = me->hand.playerCards;
  // Tested before CanPlay, so a declaration does not depend on that flag. A seat that has already
  // declared is not made to do it twice.
  if (table.CanDeclare && shown(table.DeclareBtn) && !me->isPlayerDeclared) {
    if (!arrange(table, optimizer_.optimize(cards, table.jokers).groups)) return true;
    moves_.emplace_back("declare");
    tap(centreOf(*table.DeclareBtn));
    return true;
  }
  if (!table.CanPlay) return false;
  if (table.CanDraw && shown(table.Table_Deck)) {
    moves_.emplace_back("draw");
    tap(centreOf(*table.Table_Deck));
    return true;
  }
  // The seat's data and the screen must both show 14 cards; otherwise the drawn card might be
  // known but not yet there to drag.
  if (!table.CanDiscard || cards.size() != 14 || cardCount(shownGroups(table)) != 14) return false;
  const OptimizedHand best = optimizer_.optimize(cards, table.jokers);
  // Zero points once the discard is gone means the other 13 cards win. They are laid out without
  // it, so the discard stays behind in the first group, where the loop below looks for it.
  if (best.pointsAfterDiscard == 0) {
    if (!arrange(table, best.groupsAfterDiscard)) return true;
    CardgroupManager* rest = table.cardGroups().front();
    for (std::size_t i = 0; i < rest->cardCount(); ++i) {
      CardManager* card = rest->cardAt(i);
      if (!live(card) || card->cardCode() != best.discard || !table.Table_FinishBox) continue;
      moves_.push_back("finish " + best.discard);
      dragCard(table, *card, *table.Table_FinishBox);
      answerYes(room);
      settle(table);
      return true;
    }
    moves_.push_back("finish failed: " + best.discard + " is not in the first group");
    return true;
  }
  // A plain discard needs no rearranging. Cards are matched by code, so with two copies the first
  // one in display order goes.
  for (CardgroupManager* group : table.cardGroups()) {
    for (std::size_t i = 0; i < group->cardCount(); ++i) {
      CardManager* card = group->cardAt(i);
      if (!live(card) || card->cardCode() != best.discard || !table.Table_PlayedCard) continue;
      moves_.push_back("discard " + best.discard);
      dragCard(table, *card, table.Table_PlayedCard->gameObject());
      settle(table);
      return true;
    }
  }
  return false;
}

// A failure can leave some melds already laid out. That does no lasting harm, because the next
// attempt gathers everything into one group again.
bool TableScreenPlayer::arrange(MultiplayeScenetable& table, const CardGroups& groups) {
  if (!gather(table)) return false;
  for (const CardGroup& meld : groups) {
    if (meld.size() < 3) continue;
    // The cards not laid out yet are all in the first group.
    std::vector<CardManager*> picked;
    for (const std::string& code : meld) {
      CardgroupManager* rest = table.cardGroups().front();
      CardManager* found = nullptr;
      for (std::size_t i = 0; i < rest->cardCount() && found == nullptr; ++i) {
        CardManager* card = rest->cardAt(i);
        // A hand can hold two cards with the same code. Without the check against picked, the
        // second would find the first card's widget again.
        if (live(card) && card->cardCode() == code && std::find(picked.begin(), picked.end(), card) == picked.end())
          found = card;
      }
      if (found == nullptr || !select(table, *found)) {
        moves_.push_back("arrange failed: could not select " + code);
        // Clears the partial selection so that these cards do not slip into the next group made.
        table.removeAllSelectedCards(false);
        return false;
      }
      picked.push_back(found);
    }
    if (!shown(table.GroupBtn)) {
      moves_.emplace_back("arrange failed: no group button");
      return false;
    }
    tap(centreOf(*table.GroupBtn));
    settle(table);
  }
  return true;
}

bool TableScreenPlayer::gather(MultiplayeScenetable& table) {
  const std::vector<CardgroupManager*> groups = table.cardGroups();
  // One group is already gathered, so this gives true; no groups at all gives false.
  if (groups.size() < 2) return !groups.empty();
  for (std::size_t g = 1; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < groups[g]->cardCount(); ++i) {
      CardManager* card = groups[g]->cardAt(i);
      if (live(card) && !card->isSelected() && !select(table, *card)) {
        moves_.push_back("gather failed: could not select " + card->cardCode());
        table.removeAllSelectedCards(false);
        return false;
      }
    }
  }
  frames(2);  // the add buttons follow the selection at the end of a frame
  CardgroupManager& first = *groups.front();
  if (!shown(first.AddBtn)) {
    moves_.emplace_back("gather failed: no add button");
    table.removeAllSelectedCards(false);
    return false;
  }
  tap(centreOf(*first.AddBtn));
  settle(table);
  // Emptied groups disappear in the rebuild, so a single remaining group proves that every card
  // moved.
  return table.cardGroups().size() == 1;
}

// Settles first because a card still being laid out is not yet at its final position. The result
// comes from the card itself, so a tap that landed elsewhere is noticed.
bool TableScreenPlayer::select(MultiplayeScenetable& table, CardManager& card) {
  settle(table);
  tap(card.transform().position());
  return card.isSelected();
}

void TableScreenPlayer::dragCard(MultiplayeScenetable& table, CardManager& card, const GameObject& target) {
  settle(table);
  const Vec2 start = card.transform().position();
  pointer_.down(start);
  // A small move with the pointer down starts the drag; the frames after it let the table react
  // before the target is measured.
  pointer_.move({start.x + 20.0f, start.y + 20.0f});
  frames(3);
  // Aimed once the card is lifted, a little below the target's centre (the finger is below
  // the card it carries).
  const Vec2 to = centreOf(target);
  const Vec2 drop{to.x, to.y - GameScene::kCardHeight * 0.25f};
  pointer_.move(drop);
  // One frame passes with the pointer over the target before it is released.
  frame_();
  pointer_.up(drop);
  frames(3);
}

void TableScreenPlayer::answerYes(RoomManager& room) {
  if (!room.FxParent) return;
  for (int waited = 0; waited < kDialogFrames; ++waited) {
    frame_();
    GameObject& front = *room.FxParent;
    // Goes from the last child to the first, so the newest dialog is tried first. The decrement
    // inside the condition keeps the unsigned index from wrapping, and an empty parent skips the
    // loop.
    for (std::size_t i = front.childCount(); i-- > 0;) {
      auto* dialog = front.child(i).getComponent<DialogBoxController>();
      if (dialog == nullptr || front.child(i).destroyPending() || dialog->isClosing() || !dialog->YesBtn) continue;
      // Answered once it has grown in: a button still growing is not where it will be.
      if (dialog->Box && dialog->Box->transform().localScale.x < 1.0f) break;
      tap(centreOf(dialog->YesBtn->gameObject()));
      return;
    }
  }
  // Reached only when the frame limit runs out. The caller is not told, so this entry is the only
  // trace.
  moves_.emplace_back("no question to answer");
}

void TableScreenPlayer::tap(Vec2 at) {
  pointer_.click(at);
  frame_();
}

void TableScreenPlayer::frames(int count) {
  for (int i = 0; i < count; ++i) frame_();
}

// Bounded, so a rebuild that never ends cannot hang the host; it then returns without an error.
void TableScreenPlayer::settle(const MultiplayeScenetable& table) {
  for (int i = 0; i < kSettleFrames && table.isRebuilding(); ++i) frame_();
  frames(2);
}

}  // namespace Velmora::Rummy
