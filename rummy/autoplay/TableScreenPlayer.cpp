/*
 * Plays the active table by pointer input alone: an endless routine takes the room in front, makes
 * one decision from the seat's cards and the widgets on screen, waits for it and looks again a
 * frame later. Larger moves are built from nested routines (gather, select, group, drag, confirm),
 * each awaited before the next starts. Those routines return nothing, so a step that went wrong
 * clears stepDone_ and the caller has to test it after the wait. Widgets can disappear during any
 * wait, which is why the steps hold Refs and test them again afterwards.
 */
#include "rummy/autoplay/TableScreenPlayer.hpp"

#include "app/DialogBoxController.hpp"
#include "engine/core/Waits.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::Vec2;

namespace {

constexpr double kSettleSeconds = 2.0;  // a rebuild after a move ends well within this
constexpr double kDialogSeconds = 3.0;  // a question appears and grows in well within this

bool shown(const Ref<GameObject>& object) { return object && object->activeInHierarchy(); }

Vec2 centreOf(const GameObject& object) { return object.transform().worldRect().center(); }

// A widget waiting to be destroyed can still be in its row, and the placeholder is a CardManager
// too; counting either would give the hand a card it does not hold.
bool live(const CardManager* card) {
  return card != nullptr && !card->destroyPending() && !card->gameObject().compareTag("placeholder");
}

std::size_t cardCount(const CardGroups& groups) {
  std::size_t count = 0;
  for (const auto& group : groups) count += group.size();
  return count;
}

// The first card of the first group showing `code` and not in `taken`.
CardManager* firstGroupCard(const MultiplayeScenetable& table, const std::string& code,
                            const std::vector<CardManager*>& taken) {
  const std::vector<CardgroupManager*> groups = table.cardGroups();
  if (groups.empty()) return nullptr;
  for (std::size_t i = 0; i < groups.front()->cardCount(); ++i) {
    CardManager* card = groups.front()->cardAt(i);
    // Taken cards are compared by widget, not by code, so when a meld names the same code twice
    // the second search passes over the first copy and finds the other.
    if (live(card) && card->cardCode() == code && std::find(taken.begin(), taken.end(), card) == taken.end())
      return card;
  }
  return nullptr;
}

// Copies of one code are equal for a discard, so the first one found in any group will do.
CardManager* anyCard(const MultiplayeScenetable& table, const std::string& code) {
  for (CardgroupManager* group : table.cardGroups()) {
    for (std::size_t i = 0; i < group->cardCount(); ++i) {
      CardManager* card = group->cardAt(i);
      if (live(card) && card->cardCode() == code) return card;
    }
  }
  return nullptr;
}

}  // namespace

// A group with nothing but its placeholder adds no entry, so an index into the result need not
// match an index into cardGroups().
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

void TableScreenPlayer::OnEnable() { StartCoroutine(Play()); }

// The active room is looked up afresh each time round, so a switch to another table takes effect
// once the move in progress has ended.
tp::engine::Routine TableScreenPlayer::Play() {
  for (;;) {
    MultipleRoomsHandler* tables = MultipleRoomsHandler::instance();
    if (tables != nullptr && tables->activeRoom) {
      tp::engine::Routine move = Move(tables->activeRoom);
      co_await move;
    }
    // Move often returns without waiting at all; without this frame the loop would never give
    // control back to the engine.
    co_await tp::engine::nextFrame();
  }
}

// The checks run in order of priority: answer the inactivity panel, wait for a still screen,
// declare, draw, then finish or discard. A check that fails just ends this decision, and Play asks
// again on the next frame. `table` and `me` are used only before the first wait of a branch; after
// it the code goes through `room`.
tp::engine::Routine TableScreenPlayer::Move(RoomRef room) {
  if (!room || !room->table || !room->manager) co_return;
  MultiplayeScenetable& table = *room->table;
  MultiplayerScenePlayer* me = table.localSeat();
  if (me == nullptr) co_return;
  // "You missed your turn. Are you there?": a tap on it says yes; the table's answer closes it.
  if (shown(room->manager->InactiveDialog)) {
    moves_.emplace_back("here");
    tap(centreOf(*room->manager->InactiveDialog));
    // Gives the panel time to close; otherwise the next decision, a frame later, would tap it
    // again.
    co_await tp::engine::realtime(1.0);
    co_return;
  }
  // A person acts on what is on screen: nothing while the hand is dealt out, sorted or rebuilt,
  // or while a dialog covers the table (one shrinking away still takes the taps).
  if (table.isRebuilding() || table.isSorting || OnDragObjectHandler::isDragging || !shown(table.LocalPlayerCards) ||
      room->openDialog() != nullptr)
    co_return;
  // A failure in an earlier decision must not stop this one.
  stepDone_ = true;
  // Tested ahead of CanPlay, so the hand can be declared when CanPlay is false.
  if (table.CanDeclare && shown(table.DeclareBtn) && !me->isPlayerDeclared) {
    tp::engine::Routine arrange = Arrange(room, optimizer_.optimize(me->hand.playerCards, table.jokers).groups);
    co_await arrange;
    if (!stepDone_ || !room || !shown(room->table->DeclareBtn)) co_return;
    moves_.emplace_back("declare");
    tap(centreOf(*room->table->DeclareBtn));
    co_return;
  }
  if (!table.CanPlay) co_return;
  if (table.CanDraw && shown(table.Table_Deck)) {
    moves_.emplace_back("draw");
    tap(centreOf(*table.Table_Deck));
    co_return;
  }
  // The seat's data and the live widgets must both show 14 cards. If either still shows 13,
  // nothing is done yet and the next frame tries again.
  if (!table.CanDiscard || me->hand.playerCards.size() != 14 || cardCount(shownGroups(table)) != 14) co_return;
  const OptimizedHand best = optimizer_.optimize(me->hand.playerCards, table.jokers);
  // Zero points left after the discard means the hand can finish. The melds are laid out without
  // the discard, which therefore stays behind in the first group.
  if (best.pointsAfterDiscard == 0) {
    tp::engine::Routine arrange = Arrange(room, best.groupsAfterDiscard);
    co_await arrange;
    if (!stepDone_ || !room || !room->table->Table_FinishBox) co_return;
    // The card to finish with is all that is left in the first group.
    Ref<CardManager> card(firstGroupCard(*room->table, best.discard, {}));
    if (!card) {
      failed("finish failed: " + best.discard + " is not in the first group");
      co_return;
    }
    moves_.push_back("finish " + best.discard);
    tp::engine::Routine drag = DragCard(room, card, room->table->Table_FinishBox);
    co_await drag;
    tp::engine::Routine confirm = ConfirmDialog(room);
    co_await confirm;
    tp::engine::Routine settle = Settle(room);
    co_await settle;
    co_return;
  }
  // An ordinary discard needs no arranging; the card is dragged from whichever group holds it.
  Ref<CardManager> card(anyCard(table, best.discard));
  if (!card || !table.Table_PlayedCard) co_return;
  moves_.push_back("discard " + best.discard);
  tp::engine::Routine drag = DragCard(room, card, &table.Table_PlayedCard->gameObject());
  co_await drag;
  tp::engine::Routine settle = Settle(room);
  co_await settle;
}

// Gathers the hand, then selects and groups one meld at a time. With 14 cards and melds of 4, 3, 3
// and 3, the first group shrinks from 14 to 10, 7, 4 and finally 1, the card to finish with.
// `groups` is taken by value so that it lives as long as the routine does.
tp::engine::Routine TableScreenPlayer::Arrange(RoomRef room, CardGroups groups) {
  tp::engine::Routine gather = Gather(room);
  co_await gather;
  for (const CardGroup& meld : groups) {
    if (!stepDone_ || !room) co_return;
    if (meld.size() < 3) continue;
    // The cards not laid out yet are all in the first group.
    std::vector<CardManager*> picked;
    for (const std::string& code : meld) {
      if (!room) co_return;
      CardManager* found = firstGroupCard(*room->table, code, picked);
      if (found == nullptr) {
        failed("arrange failed: no " + code + " in the first group");
        co_return;
      }
      tp::engine::Routine select = Select(room, Ref<CardManager>(found));
      co_await select;
      if (!stepDone_) co_return;
      picked.push_back(found);
    }
    if (!room || !shown(room->table->GroupBtn)) {
      failed("arrange failed: no group button");
      co_return;
    }
    tap(centreOf(*room->table->GroupBtn));
    // The next meld is searched for among the widgets, so the rebuild after the tap has to end
    // first.
    tp::engine::Routine settle = Settle(room);
    co_await settle;
  }
}

// With groups of 5, 4 and 4 cards and nothing selected, this makes eight selecting taps and then
// one on the first group's add button, giving a single group of 13. One group or none needs no
// work.
tp::engine::Routine TableScreenPlayer::Gather(RoomRef room) {
  const std::vector<CardgroupManager*> groups = room->table->cardGroups();
  if (groups.size() < 2) co_return;
  // Collected as Refs before the first tap, because each Select waits and a card may be gone when
  // its turn comes.
  std::vector<Ref<CardManager>> others;
  for (std::size_t g = 1; g < groups.size(); ++g) {
    for (std::size_t i = 0; i < groups[g]->cardCount(); ++i) {
      CardManager* card = groups[g]->cardAt(i);
      if (live(card) && !card->isSelected()) others.emplace_back(card);
    }
  }
  const Ref<CardgroupManager> first(groups.front());
  for (const Ref<CardManager>& card : others) {
    tp::engine::Routine select = Select(room, card);
    co_await select;
    if (!stepDone_) co_return;
  }
  tp::engine::Routine follow = Frames(2);  // the add buttons follow the selection at the end of a frame
  co_await follow;
  if (!room || !first || !shown(first->AddBtn)) {
    failed("gather failed: no add button");
    // Drops the selection so that it does not carry over into the next attempt.
    if (room) room->table->removeAllSelectedCards(false);
    co_return;
  }
  tap(centreOf(*first->AddBtn));
  tp::engine::Routine settle = Settle(room);
  co_await settle;
  if (room && room->table->cardGroups().size() != 1) failed("gather failed: the hand is still in several groups");
}

// Settles first, since a rebuild could move the card away from the point about to be tapped. The
// frame after the tap lets the click be handled before the selection is read back.
tp::engine::Routine TableScreenPlayer::Select(RoomRef room, Ref<CardManager> card) {
  tp::engine::Routine settle = Settle(room);
  co_await settle;
  if (!room || !card) {
    failed("select failed: the card is gone");
    co_return;
  }
  tap(card->transform().position());
  co_await tp::engine::nextFrame();
  if (!room || !card || !card->isSelected()) {
    failed("select failed: " + (card ? card->cardCode() : std::string("a card")) + " did not lift");
    if (room) room->table->removeAllSelectedCards(false);
  }
}

tp::engine::Routine TableScreenPlayer::DragCard(RoomRef room, Ref<CardManager> card, Ref<GameObject> target) {
  tp::engine::Routine settle = Settle(room);
  co_await settle;
  if (!card || !target) co_return;
  const Vec2 start = card->transform().position();
  // Press, small nudge, aim and release are spread over several frames, so the table sees a drag
  // rather than a click.
  pointer_.down(start);
  pointer_.move({start.x + 20.0f, start.y + 20.0f});
  tp::engine::Routine lift = Frames(3);
  co_await lift;
  // Aimed once the card is lifted, a little below the target's centre (the finger is below the
  // card it carries).
  const Vec2 to = target ? centreOf(*target) : start;
  const Vec2 drop{to.x, to.y - GameScene::kCardHeight * 0.25f};
  pointer_.move(drop);
  co_await tp::engine::nextFrame();
  pointer_.up(drop);
  tp::engine::Routine land = Frames(3);
  co_await land;
}

tp::engine::Routine TableScreenPlayer::ConfirmDialog(RoomRef room) {
  // Counted in unscaled time, so a slowed or paused game clock does not stretch the limit.
  const double giveUp = world().time().unscaledTime + kDialogSeconds;
  // Grown in: a button still growing is not where it will be.
  auto waiting = [this, &room, giveUp] {
    if (!room || world().time().unscaledTime >= giveUp) return false;
    bool closing = false;
    const DialogBoxController* dialog = room->openDialog(&closing);
    return dialog == nullptr || closing || !dialog->YesBtn || !dialog->Box ||
           dialog->Box->transform().localScale.x < 1.0f;
  };
  co_await tp::engine::waitWhile(waiting);
  bool closing = false;
  DialogBoxController* dialog = room ? room->openDialog(&closing) : nullptr;
  if (dialog == nullptr || closing || !dialog->YesBtn) {
    failed("confirm failed: no question to answer");
    co_return;
  }
  tap(centreOf(dialog->YesBtn->gameObject()));
  co_await tp::engine::nextFrame();
}

// Running out of time is not a failure: the caller carries on and finds out from its own checks.
// The two extra frames leave room for a group's layout pass, which runs a frame after it is asked
// for.
tp::engine::Routine TableScreenPlayer::Settle(RoomRef room) {
  const double giveUp = world().time().unscaledTime + kSettleSeconds;
  auto rebuilding = [this, &room, giveUp] {
    return room && room->table && room->table->isRebuilding() && world().time().unscaledTime < giveUp;
  };
  co_await tp::engine::waitWhile(rebuilding);
  tp::engine::Routine redraw = Frames(2);
  co_await redraw;
}

tp::engine::Routine TableScreenPlayer::Frames(int count) {
  for (int i = 0; i < count; ++i) co_await tp::engine::nextFrame();
}

void TableScreenPlayer::tap(Vec2 at) { pointer_.click(at); }

void TableScreenPlayer::failed(std::string what) {
  // Logged before the move on the next line, which gives the text away.
  spdlog::warn("Table player :: {}", what);
  moves_.push_back(std::move(what));
  stepDone_ = false;
}

}  // namespace Velmora::Rummy
