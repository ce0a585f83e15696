#pragma once
// A person at one open table, played through that table's screen: every move is a tap or a
// drag on the engine's pointer input (the deck, the cards, the group and add buttons, the
// open pile, the finish slot, the dialog's Yes, the declare button), chosen with the hand
// optimizer from the cards the local seat holds. End-to-end tests and hosts that drive the
// client without a person reuse it; it reads the screen through the table's `RoomManager`,
// so it plays any of several open tables (the one in front: the others are covered).
// Thread safety: the frame loop's thread only.

#include "engine/input/PointerInput.hpp"
#include "engine/scene/Vec2.hpp"
#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/HandOptimizer.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

class CardManager;
class CardgroupManager;
class MultiplayeScenetable;
struct RoomManager;

class TableScreenPlayer {
 public:
  // `frame` runs one frame of the host's loop (and whatever it pumps beside it).
  TableScreenPlayer(tp::engine::PointerInput& pointer, std::function<void()> frame);

  // Makes at most one decision at `room` from what its screen shows: declare (after laying
  // the melds out), draw from the deck, finish with a winning hand or discard the card the
  // optimizer gives up. Does nothing while the hand is dealt out, sorted or rebuilt, or while
  // it is not the player's move. True when it acted.
  bool move(RoomManager& room);

  // The groups the hand shows, in display order (placeholders and cards on their way out left out).
  [[nodiscard]] static CardGroups shownGroups(const MultiplayeScenetable& table);
  // Every move made so far ("draw", "discard 7H", "finish 3C", "declare", "arrange failed ..."),
  // for a failure message.
  [[nodiscard]] const std::vector<std::string>& moves() const { return moves_; }

 private:
  // Lays out every meld of `groups` (three cards or more) as a group of its own; the other
  // cards stay together in the first group. False when a tap did not do what it should.
  bool arrange(MultiplayeScenetable& table, const CardGroups& groups);
  // Gathers the whole hand into its first group (select every other card, its add button),
  // so that the melds fit under the limit of groups.
  bool gather(MultiplayeScenetable& table);
  bool select(MultiplayeScenetable& table, CardManager& card);
  void dragCard(MultiplayeScenetable& table, CardManager& card, const tp::engine::GameObject& target);
  void answerYes(RoomManager& room);
  void tap(tp::engine::Vec2 at);
  void frames(int count);
  // Frames until the hand has no rebuild running (at most about two seconds of frames).
  void settle(const MultiplayeScenetable& table);

  tp::engine::PointerInput& pointer_;
  std::function<void()> frame_;
  HandOptimizer optimizer_;
  std::vector<std::string> moves_;
};

}  // namespace Velmora::Rummy
