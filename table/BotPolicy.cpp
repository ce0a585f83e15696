/*
 * Answers each question about a bot's move by running the hand optimizer on the seat's view and
 * comparing points. Nothing is remembered between calls except the optimizer's own memory.
 */
#include "table/BotPolicy.hpp"

namespace tp::table {

bool BotPolicy::dropsAtFirstTurn(const BotView& view) {
  // Zero or less turns early drops off; without this check a threshold of 0 would drop any hand of
  // 0 points or more.
  if (firstDropPoints_ <= 0) return false;
  return optimizer_.optimize(view.hand, view.jokers).points >= firstDropPoints_;
}

bool BotPolicy::drawsOpenTop(const BotView& view) {
  if (view.openTop.empty() || view.jokers.isJoker(view.openTop) || view.hand.size() != 13) return false;
  const int now = optimizer_.optimize(view.hand, view.jokers).points;
  std::vector<std::string> with = view.hand;
  with.push_back(view.openTop);
  const auto after = optimizer_.optimize(with, view.jokers);
  // The gain must be strict: 45 points now and 38 after the best discard takes the card, 45 and 45
  // does not. Nor is it taken if the best discard is that same card code.
  return after.pointsAfterDiscard < now && after.discard != view.openTop;
}

BotDiscard BotPolicy::discard(const BotView& view) {
  const auto best = optimizer_.optimize(view.hand, view.jokers);
  return BotDiscard{best.discard, best.pointsAfterDiscard == 0, best.groupsAfterDiscard};
}

Velmora::Rummy::CardGroups BotPolicy::declaration(const BotView& view) {
  return optimizer_.optimize(view.hand, view.jokers).groups;
}

}  // namespace tp::table
