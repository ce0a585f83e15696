#pragma once
// A player without a person at the table screen: it plays the table in front of the screen's
// several-tables holder as a person would, with taps and drags on the engine's pointer input
// (the deck, the cards, the group and add buttons, the open pile, the finish slot, the dialog's
// Yes, the declare button and the "Are you there?" panel), choosing each move with the hand
// optimizer from the cards its seat holds. It runs as a routine inside the host's own frame
// loop while its object is active (tp-client --autoplay, end-to-end and screen tests); making
// the object inactive stops it, making it active again starts it afresh.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/HandOptimizer.hpp"

#include <string>
#include <vector>

namespace tp::engine {
class PointerInput;
}

namespace Velmora::Rummy {

class CardManager;
class MultiplayeScenetable;
struct RoomManager;

class TableScreenPlayer final : public tp::engine::Behaviour {
 public:
  // `pointer` must outlive the player.
  explicit TableScreenPlayer(tp::engine::PointerInput& pointer) : pointer_(pointer) {}

  // The groups a hand shows, in display order (placeholders and cards on their way out left out).
  [[nodiscard]] static CardGroups shownGroups(const MultiplayeScenetable& table);
  // Every move made so far ("draw", "discard 7H", "finish 3C", "declare", "here", or what
  // failed: "arrange failed: ..."), for a log or a failure message.
  [[nodiscard]] const std::vector<std::string>& moves() const { return moves_; }

 protected:
  void OnEnable() override;

 private:
  using RoomRef = tp::engine::Ref<RoomManager>;

  // One decision at a time, a frame between them, for as long as the object is active.
  tp::engine::Routine Play();
  // One decision at `room` from what its screen shows: declare (after laying the melds out),
  // draw from the deck, finish with a winning hand or discard the card the optimizer gives up.
  // Nothing while the hand is dealt out, sorted or rebuilt, while a dialog covers the table or
  // while it is not the player's move.
  tp::engine::Routine Move(RoomRef room);
  // Lays out every meld of `groups` (three cards or more) as a group of its own; the other cards
  // stay together in the first group. Clears `stepDone_` when a tap did not do what it should.
  tp::engine::Routine Arrange(RoomRef room, CardGroups groups);
  // The whole hand into its first group (select every other card, its add button), so that the
  // melds fit under the limit of groups.
  tp::engine::Routine Gather(RoomRef room);
  // Taps a card of the hand to select it; clears `stepDone_` when it is not selected then.
  tp::engine::Routine Select(RoomRef room, tp::engine::Ref<CardManager> card);
  tp::engine::Routine DragCard(RoomRef room, tp::engine::Ref<CardManager> card,
                               tp::engine::Ref<tp::engine::GameObject> target);
  // Taps Yes on the table's question once it has grown in (gives up after a few seconds).
  tp::engine::Routine ConfirmDialog(RoomRef room);
  // Until the hand has no rebuild running (at most two seconds), then two frames.
  tp::engine::Routine Settle(RoomRef room);
  tp::engine::Routine Frames(int count);

  void tap(tp::engine::Vec2 at);
  void failed(std::string what);

  tp::engine::PointerInput& pointer_;
  HandOptimizer optimizer_;
  std::vector<std::string> moves_;
  bool stepDone_ = true;  // the last step did what it should (routines return nothing)
};

}  // namespace Velmora::Rummy
