/*
 * Turns queued discard records into the widgets of both panels, one record at a time.
 * UpdateCardHistory queues a copy and starts the drain if none runs; the drain hands each record
 * to refresh, which updates the suit lists, then the pile, then the player rows. These steps wait
 * for frames in between, so widgets can disappear during a wait and are checked again afterwards.
 * ResetHistory stops the drain and empties queue and panels together, which keeps cards of an
 * ended deal out of the next one.
 */
#include "rummy/results/CardHistory.hpp"

#include "app/SoundsManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/results/OpenDeck_Card.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

namespace {

// Destroyed objects stay in the child list until the end of the frame, so they are skipped here.
// Returning a separate list lets callers destroy or add children while they loop. A null parent
// gives an empty list.
std::vector<GameObject*> liveChildren(const Ref<GameObject>& parent) {
  std::vector<GameObject*> children;
  if (!parent) return children;
  for (std::size_t i = 0; i < parent->childCount(); ++i) {
    if (!parent->child(i).destroyPending()) children.push_back(&parent->child(i));
  }
  return children;
}

void relayout(const Ref<GameObject>& object) {
  if (object) tp::engine::LayoutRebuilder::rebuild(*object);
}

}  // namespace

void CardHistory::Start() { ResetObj(); }

void CardHistory::UpdateCardHistory(const ServerResponses::CardHistory& record) {
  pending_.push_back(record);
  if (refreshing_) return;
  refreshing_ = true;
  drain_ = StartCoroutine(drainRefreshes());
  // Taken from the handle, so if no routine was started the flag is clear again and the next
  // record retries, with this one still queued ahead of it.
  refreshing_ = !drain_.empty();
}

tp::engine::Routine CardHistory::drainRefreshes() {
  while (!pending_.empty()) {
    // Moved out before the wait, because UpdateCardHistory may append to the queue while this
    // record is being shown.
    ServerResponses::CardHistory record = std::move(pending_.front());
    pending_.pop_front();
    auto step = refresh(std::move(record));
    co_await step;
  }
  // Nothing waits between the empty check and this line, so a record cannot arrive in between and
  // be left without a drain.
  refreshing_ = false;
}

tp::engine::Routine CardHistory::refresh(ServerResponses::CardHistory record) {
  co_await tp::engine::endOfFrame();
  // The open-deck panel, suit by suit; codes of no suit (the printed joker) are in no list.
  std::array<std::vector<std::string>, 4> bySuit;
  for (const std::string& code : record.openDeck) {
    const std::string suit = ValueExtensions::CardSuit(code);
    const char* at = suit.size() == 1 ? std::strchr(kSuits, suit[0]) : nullptr;
    // strchr also matches the terminator of kSuits, which would give index 4, one past the lists;
    // the second test rejects that. A suit of "C" gives index 2.
    if (at != nullptr && *at != '\0') bySuit[static_cast<std::size_t>(at - kSuits)].push_back(code);
  }
  // Suits without codes are refreshed too, otherwise the rows of their last cards would stay.
  for (std::size_t suit = 0; suit < bySuit.size(); ++suit) {
    auto step = refreshSuit(suit, std::move(bySuit[suit]));
    co_await step;
  }
  auto pile = UpdateHistory(HistoryParent, record.openDeck, 0.0f);
  co_await pile;
  // Rows are matched by player id and listed afresh for each entry, so a row made for an earlier
  // entry is found again. Rows of players absent from the record stay until ResetHistory.
  for (const PlayerDroppedCards& player : record.playersDroppedCards) {
    PlayerCard_History* row = nullptr;
    for (GameObject* child : liveChildren(PlayerHistory_Parent)) {
      auto* candidate = child->getComponent<PlayerCard_History>();
      if (candidate != nullptr && candidate->playerServerId == player.playerId) row = candidate;
    }
    if (row == nullptr && PlayerHistory_Template && PlayerHistory_Parent) {
      GameObject& object = world().instantiate(PlayerHistory_Template, PlayerHistory_Parent.get());
      row = object.getComponent<PlayerCard_History>();
      if (row != nullptr) {
        row->playerServerId = player.playerId;
        if (row->PlayerName) row->PlayerName->text = player.playerName;
      }
    }
    // Without a template, a parent or the row component there is nowhere to put the cards, so this
    // player is skipped.
    if (row == nullptr) continue;
    auto cards = UpdateHistory(row->CardsParent, player.droppedCards, kPlayerCardScale);
    co_await cards;
  }
  co_await tp::engine::nextFrame();
  for (const auto& parent : OpenDeck_Parents) relayout(parent);
  relayout(PlayerHistory_Parent);
}

// Reduces the codes to one row per distinct card plus a count. With a row for B present and codes
// A, B, A, the first loop keeps B with count 1 and the second adds A with count 2.
tp::engine::Routine CardHistory::refreshSuit(std::size_t suit, std::vector<std::string> codes) {
  const Ref<GameObject>& parent = OpenDeck_Parents[suit];
  if (!parent) co_return;
  // Each row keeps its place when its card is still listed; rows of cards that left the
  // pile go; new cards get rows at the end in order of first discard.
  std::vector<std::pair<Ref<OpenDeck_Card>, int>> marks;
  for (GameObject* child : liveChildren(parent)) {
    auto* row = child->getComponent<OpenDeck_Card>();
    if (row == nullptr) continue;
    const auto count = std::count(codes.begin(), codes.end(), row->cardName);
    if (count == 0) {
      world().destroy(*child);
      continue;
    }
    row->ResetCards();
    marks.emplace_back(row, static_cast<int>(count));
    // What remains after this loop needs new rows. A second row with the same name now counts 0
    // and is destroyed.
    codes.erase(std::remove(codes.begin(), codes.end(), row->cardName), codes.end());
  }
  while (!codes.empty() && OpenDeck_CardTemplate) {
    const std::string code = codes.front();
    GameObject& object = world().instantiate(OpenDeck_CardTemplate, parent.get());
    object.setName(code);
    auto* row = object.getComponent<OpenDeck_Card>();
    const auto count = std::count(codes.begin(), codes.end(), code);
    // Erased before the component check, so a template without OpenDeck_Card still shortens the
    // list and the loop ends.
    codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
    if (row == nullptr) continue;
    row->cardName = code;
    row->ResetCards();
    marks.emplace_back(row, static_cast<int>(count));
  }
  if (marks.empty()) co_return;
  // Slots removed by the resets are gone at the end of the frame.
  co_await tp::engine::endOfFrame();
  for (auto& [row, count] : marks) {
    // The row may have been destroyed during the wait, which is why marks holds Refs and not plain
    // pointers.
    if (!row) continue;
    for (int i = 0; i < count; ++i) row->SetCard(row->cardName);
    spdlog::debug("Update Open Deck :: {} - {}", row->cardName, count);
  }
}

// Matches the number of card widgets to the codes, then rewrites them by position, so existing
// widgets are reused. A scale of 0 leaves the size of new cards alone.
tp::engine::Routine CardHistory::UpdateHistory(Ref<GameObject> container, std::vector<std::string> codes, float scale) {
  if (!container || !table) co_return;
  std::vector<GameObject*> cards = liveChildren(container);
  for (std::size_t i = cards.size(); i < codes.size(); ++i) {
    CardManager& card = table->makeCard(codes[i], *container);
    card.SetDrag(false);
    card.SetRaycastTarget(false);
    if (scale != 0.0f) card.SetScale(scale);
  }
  // Removes the surplus from the end: with 5 widgets and 3 codes, indexes 4 and 3 go.
  for (std::size_t i = cards.size(); i-- > codes.size();) world().destroy(*cards[i]);
  co_await tp::engine::endOfFrame();
  if (!container || !table) co_return;
  // Listed again because the pointers from before the wait may be stale and the new cards are not
  // among them.
  cards = liveChildren(container);
  for (std::size_t i = 0; i < cards.size() && i < codes.size(); ++i) {
    if (auto* card = cards[i]->getComponent<CardManager>()) {
      // Reused widgets are rewritten as well, since the code at their position may have changed.
      card->SetCard(codes[i], table.get());
      card->SetJoker(table->isJoker(codes[i]));
      card->DisplayCard(false);
    }
  }
}

void CardHistory::ResetHistory() {
  // A refresh still running belongs to the deal that ended.
  StopCoroutine(drain_);
  // A stopped drain does not reach its own reset of this flag; left true, it would make later
  // records queue without being shown.
  refreshing_ = false;
  pending_.clear();
  for (const auto& parent : OpenDeck_Parents) {
    for (GameObject* child : liveChildren(parent)) world().destroy(*child);
  }
  for (GameObject* child : liveChildren(HistoryParent)) world().destroy(*child);
  for (GameObject* child : liveChildren(PlayerHistory_Parent)) world().destroy(*child);
  // Height grows by 35 per deck with a floor of 54 for the list: 1 deck gives a list of 54 and a
  // section of 89, 2 decks give 70 and 124.
  const float slots = static_cast<float>(RummyLocalVariable::DeckCount) * 35.0f;
  for (std::size_t suit = 0; suit < SuitObjs.size(); ++suit) {
    if (OpenDeck_Parents[suit]) OpenDeck_Parents[suit]->transform().sizeDelta.y = std::max(54.0f, slots);
    if (SuitObjs[suit]) SuitObjs[suit]->transform().sizeDelta.y = 54.0f + slots;
  }
}

void CardHistory::ResetObj() { _HideHistory(); }

void CardHistory::ShowHistory() {
  // Covers both panels, so a press is ignored while either one still slides.
  if (isAnimating()) return;
  if (sounds) sounds->PlayButtonSound();
  StartCoroutine(openDeckBox.slideIn([this] {
    if (hideBtn_openDeck) hideBtn_openDeck->setActive(true);
  }));
  StartCoroutine(playerHistoryBox.slideIn([this] {
    if (hideBtn_playerHistory) hideBtn_playerHistory->setActive(true);
  }));
}

void CardHistory::HideHistory() {
  if (isAnimating()) return;
  if (sounds) sounds->PlayButtonSound();
  _HideHistory();
}

// Slides out without the click sound or the animation check, so ResetObj can use it at start.
void CardHistory::_HideHistory() {
  StartCoroutine(openDeckBox.slideOut([this] {
    if (hideBtn_openDeck) hideBtn_openDeck->setActive(false);
  }));
  StartCoroutine(playerHistoryBox.slideOut([this] {
    if (hideBtn_playerHistory) hideBtn_playerHistory->setActive(false);
  }));
}

}  // namespace Velmora::Rummy
