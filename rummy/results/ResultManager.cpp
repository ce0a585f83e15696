/*
 * Fills one player's row of the result panel and lays out the card groups handed to it. `SetData`
 * writes the texts and marks, moves the groups under `Cards`, then places them left to right. A
 * visible row does this in a coroutine that waits for each group's update; a hidden one does it in
 * a single pass.
 */
#include "rummy/results/ResultManager.hpp"

#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

namespace {

void setText(const Ref<tp::engine::Text>& text, const std::string& value) {
  if (text) text->text = value;
}

}  // namespace

std::string ResultManager::signedAmount(const std::string& amount) {
  double value = 0.0;
  try {
    value = ValueExtensions::ToDouble(amount);
  } catch (const std::exception&) {
    spdlog::warn("Result :: amount \"{}\" is not a number", amount);
    return amount;
  }
  // The sign is written separately with a space, so the number itself is formatted without one.
  if (value < 0.0) return "- " + ValueExtensions::ToKMBTFormat(std::fabs(value));
  if (value > 0.0) return "+ " + ValueExtensions::ToKMBTFormat(value);
  return ValueExtensions::ToKMBTFormat(0.0);
}

void ResultManager::SetData(const std::string& name, const std::string& result, const std::string& points,
                            const std::string& chips, std::optional<Groups> cards, bool isPlayerDropped, bool isWon,
                            bool isLocalPlayer) {
  tp::engine::setActiveIfAlive(WinBG, isWon);
  tp::engine::setActiveIfAlive(LocalPlayerIcon, isLocalPlayer);
  // Starts shown and is switched off once a group arrives, so a row without groups yet reads as
  // pending.
  tp::engine::setActiveIfAlive(PendingText, true);
  const bool pool = RummyLocalVariable::isPoolRummy;
  const bool noResult = result == "-";
  setText(Name, name);
  setText(Result, result);
  setText(Points, noResult ? "-" : points);
  // Pool totals are printed as they come, since a sign would make a running total look like a win
  // or a loss.
  setText(Amount, noResult ? "-" : (pool ? chips : signedAmount(chips)));

  // No list and an empty list differ: no list clears and hides the row, while an empty one leaves
  // it visible and pending.
  if (!cards) {
    if (Cards) {
      for (std::size_t i = 0; i < Cards->childCount(); ++i) world().destroy(Cards->child(i));
    }
    gameObject().setActive(false);
    return;
  }
  for (const Ref<CardgroupManager>& group : *cards) {
    if (!group || !Cards) continue;
    group->gameObject().setParent(Cards.get(), false);
    group->gameObject().setActive(true);
    tp::engine::setActiveIfAlive(PendingText, false);
  }
  // A dropped pool player with -1 points shows "-" and isn't pending, even when no groups came.
  if (pool && isPlayerDropped && points == "-1") {
    setText(Points, "-");
    tp::engine::setActiveIfAlive(PendingText, false);
  }
  gameObject().setActive(true);
  if (gameObject().activeInHierarchy()) {
    StartCoroutine(layoutGroups());
  } else if (Cards) {
    layoutHidden();  // the panel is shut: no frame to wait for
  }
}

tp::engine::Routine ResultManager::layoutGroups() {
  co_await tp::engine::nextFrame();
  if (!Cards) co_return;
  float x = 0.0f;
  for (std::size_t i = 0; i < Cards->childCount(); ++i) {
    GameObject& child = Cards->child(i);
    // Groups cleared earlier in the same frame may still be children here and must not take up
    // space.
    if (child.destroyPending()) continue;
    Ref<CardgroupManager> group(child.getComponent<CardgroupManager>());
    if (!group) continue;
    auto pass = group->UpdateCardgroup();
    co_await pass;
    // The row can be cleared while the group's update is awaited, so both references are checked
    // again before use.
    if (!group || !Cards) co_return;
    x = placeAfter(*group, x);
  }
  sizeCards(x);
}

void ResultManager::layoutHidden() {
  float x = 0.0f;
  for (std::size_t i = 0; i < Cards->childCount(); ++i) {
    GameObject& child = Cards->child(i);
    auto* group = child.destroyPending() ? nullptr : child.getComponent<CardgroupManager>();
    if (group == nullptr) continue;
    (void)group->UpdateCardgroup();  // at once while hidden
    x = placeAfter(*group, x);
  }
  sizeCards(x);
}

float ResultManager::placeAfter(CardgroupManager& group, float x) const {
  const float scale = group.transform().localScale.x;
  group.transform().anchoredPosition = {x, group.transform().anchoredPosition.y};
  // The gap shrinks with the group: a width of 100, an offset of 30 and a scale of 0.5 put the
  // next group 65 further on. The last group adds its gap too, so the final width includes it.
  return x + (group.transform().sizeDelta.x + groupOffset) * scale;
}

void ResultManager::sizeCards(float width) {
  if (Cards) Cards->transform().sizeDelta = {std::max(0.0f, width), Cards->transform().sizeDelta.y};
}

}  // namespace Velmora::Rummy
