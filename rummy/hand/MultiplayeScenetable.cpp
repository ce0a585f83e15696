// The hand half of the table view: groups, selection, rebuild and the automatic sort.

#include "rummy/hand/MultiplayeScenetable.hpp"

#include "app/GameFX.hpp"
#include "app/SoundsManager.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/PointerTrigger.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/TagHandler.hpp"
#include "rummy/net/MakeOutgoing.hpp"
#include "rummy/net/UpdateCardGroup.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/SortCards.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

void MultiplayeScenetable::Awake() {
  selectedCards.clear();
  droppedCards.clear();
  jokers = {};
  cardgroupOffset = 30.0f;
}

void MultiplayeScenetable::Start() {
  CardSpriteDict.clear();
  // Each face name maps to itself, so the dictionary serves as the set of known faces:
  // createNewCardgroup refuses a code it does not contain.
  for (const std::string& face : CardsSprites) CardSpriteDict[face] = face;
  SetFoldValue();
}

MultiplayerSceneManager* MultiplayeScenetable::manager() const {
  return room != nullptr ? room->manager.get() : nullptr;
}

MultiplayerScenePlayer* MultiplayeScenetable::localSeat() const {
  MultiplayerSceneManager* session = manager();
  return session != nullptr ? session->Players[0].get() : nullptr;
}

bool MultiplayeScenetable::isInactiveShown() const {
  MultiplayerSceneManager* session = manager();
  return session != nullptr && session->InactiveDialog && session->InactiveDialog->activeSelf();
}

void MultiplayeScenetable::playButtonSound() const {
  if (room != nullptr && room->soundsManager) room->soundsManager->PlayButtonSound();
}

void MultiplayeScenetable::toast(const std::string& message) const {
  if (room != nullptr && room->gameFX) room->gameFX->ShowToast(message, room->FxParent.get(), 2.0);
}

std::string MultiplayeScenetable::groupsText() const {
  MultiplayerScenePlayer* seat = localSeat();
  return seat != nullptr ? convertLLtoString(seat->hand.playerCardGroup) : std::string();
}

// Groups come back in child order, which updateCardgroupStatus needs to pair them with the seat's
// labels. Children marked for destruction are still in the list, so they are skipped and do not
// count towards the group limit.
std::vector<CardgroupManager*> MultiplayeScenetable::cardGroups() const {
  std::vector<CardgroupManager*> groups;
  if (!LocalPlayerCards) return groups;
  for (std::size_t i = 0; i < LocalPlayerCards->childCount(); ++i) {
    GameObject& child = LocalPlayerCards->child(i);
    if (child.destroyPending()) continue;
    if (auto* group = child.getComponent<CardgroupManager>()) groups.push_back(group);
  }
  return groups;
}

CardManager& MultiplayeScenetable::makeCard(const std::string& code, GameObject& parent) {
  GameObject& object = world().instantiate(Card_Template, &parent);
  auto* card = object.getComponent<CardManager>();
  const auto face = CardSpriteDict.find(code);
  card->SetCard(face != CardSpriteDict.end() ? face->second : code, this);
  card->SetJoker(isJoker(code));
  card->DisplayCard(false);
  return *card;
}

// ---- groups -------------------------------------------------------------------------------

tp::engine::Routine MultiplayeScenetable::createNewCardgroup(std::vector<std::string> cardList, bool isUpdateEnabled,
                                                             bool isNewCard, int sortIndex) {
  // cardList is taken by value because this wait comes before its first use, when a caller's list
  // could already be gone. Counting after the wait lets calls started together see the groups made
  // by those that resumed earlier.
  co_await tp::engine::endOfFrame();
  if (!LocalPlayerCards) co_return;
  const std::vector<CardgroupManager*> groups = cardGroups();
  Ref<CardgroupManager> group;
  bool isNew = false;
  // With a limit of 6 and five groups standing, a sixth is made; with six standing, the cards join
  // the last one, so a seventh list ends up in the sixth group.
  if (static_cast<int>(groups.size()) < cardGroupLimit) {
    GameObject& object = world().instantiate(CardGroup_Template, LocalPlayerCards.get());
    group = object.getComponent<CardgroupManager>();
    isNew = true;
  } else if (!groups.empty()) {
    group = groups.back();
  }
  if (!group || !group->CardParent) co_return;
  group->table = this;
  group->OnClickAddAction = [self = Ref<MultiplayeScenetable>(this), group] {
    if (self && group) self->AddCardsToCardgroup(*group);
  };
  for (const std::string& code : cardList) {
    if (!CardSpriteDict.contains(code)) {
      spdlog::error("Table :: no card face for '{}'", code);
      // The unknown card is left out and the rest of the list is still built; the table state is
      // requested because the hand on screen now lacks a card.
      if (MultiplayerSceneManager* session = manager()) session->RequestTableState("a card without a face");
      continue;
    }
    CardManager& card = makeCard(code, *group->CardParent);
    card.SetRaycastTarget(true);
    card.SetDrag(true);
    card.OnClickCardAction = [self = Ref<MultiplayeScenetable>(this), ref = Ref<CardManager>(&card)] {
      if (self && ref) self->toggleSelect(*ref);
    };
    if (isNewCard) latestCard = &card;
  }
  if (isUpdateEnabled) {
    if (isNew && group->Placeholder) world().destroy(group->Placeholder->gameObject());
    // When several groups are created together, each call replaces the rebuild started by the one
    // before, so the last rebuild reads them all.
    updateCardGroup();
  }
  {
    const tp::engine::RoutineHandle awaited = group->UpdateCardgroup();
    co_await awaited;
  }
  // The group may have been destroyed during the wait, hence the second test. A new group goes one
  // gap beyond the hand's width: with a hand 200 wide, a gap of 30 and a group 120 wide, it stands
  // at 230 and the hand becomes 350 wide.
  if (group && isNew && LocalPlayerCards) {
    auto& hand = LocalPlayerCards->transform();
    const float right = hand.sizeDelta.x;
    group->transform().anchoredPosition.x = right + cardgroupOffset;
    hand.sizeDelta.x = right + cardgroupOffset + group->transform().sizeDelta.x;
  }
  // An emptied slot tells OnClickSortBtn that this group is done. The bounds let a negative index
  // stand for a call outside a sort and cover a list that has since become shorter.
  if (sortIndex >= 0 && static_cast<std::size_t>(sortIndex) < SortRoutines.size()) SortRoutines[sortIndex] = {};
}

void MultiplayeScenetable::dropDeadSelection() {
  std::erase_if(selectedCards, [](const Ref<CardManager>& card) { return !card || card->destroyPending(); });
}

bool MultiplayeScenetable::isRebuilding() const { return rebuilding_; }

// Stopping the running rebuild first keeps two of them from writing the seat's groups at once. One
// stopped halfway leaves those groups partly filled, and its successor clears and refills them.
void MultiplayeScenetable::updateCardGroup() {
  dropDeadSelection();
  if (!updateCardgroupRoutine.empty()) StopCoroutine(updateCardgroupRoutine);
  updateCardgroupRoutine = StartCoroutine(rebuildRoutine());
}

tp::engine::Routine MultiplayeScenetable::rebuildRoutine() {
  // Clears the running flag when this rebuild ends or is replaced (its frame goes with it).
  struct Running {
    MultiplayeScenetable* table;
    std::uint64_t generation;
    ~Running() {
      // If rebuild 4 is replaced by rebuild 5, the end of 4 finds the generation at 5 and leaves
      // the flag alone, so isRebuilding stays true until 5 is through.
      if (table->rebuildGeneration_ == generation) table->rebuilding_ = false;
    }
  } running{this, ++rebuildGeneration_};
  rebuilding_ = true;

  co_await tp::engine::endOfFrame();
  std::vector<Ref<CardgroupManager>> groups;
  std::vector<tp::engine::RoutineHandle> layouts;
  for (CardgroupManager* group : cardGroups()) {
    if (group->Placeholder && !group->Placeholder->destroyPending()) world().destroy(group->Placeholder->gameObject());
    groups.emplace_back(group);
    // The layouts are started here and awaited later, one by one. layouts[i] belongs to groups[i],
    // so both lists must grow together.
    layouts.push_back(group->UpdateCardgroup());
  }
  MultiplayerScenePlayer* seat = localSeat();
  // The seat's groups are read back from the card widgets. Because the clear comes after the
  // end-of-frame wait, discardRoutine and finishRoutine can ask for another rebuild and still read
  // the previous result at once.
  if (seat != nullptr) seat->hand.playerCardGroup.clear();
  std::vector<Ref<CardgroupManager>> toRemove;
  float x = 0.0f;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    Ref<CardgroupManager> group = groups[i];
    if (!group || !group->CardParent) continue;
    GameObject& row = *group->CardParent;
    std::vector<GameObject*> live;
    for (std::size_t c = 0; c < row.childCount(); ++c) {
      if (!row.child(c).destroyPending()) live.push_back(&row.child(c));
    }
    bool remove = live.empty();
    CardGroup codes;
    for (GameObject* child : live) {
      if (child->compareTag(Tags::placeholder)) {
        // A placeholder beside other children is removed and the group stays; a placeholder on its
        // own means there are no cards, so the whole group goes.
        if (live.size() > 1) {
          world().destroy(*child);
        } else {
          remove = true;
        }
        continue;
      }
      if (auto* card = child->getComponent<CardManager>()) codes.push_back(card->cardCode());
    }
    if (!codes.empty() && seat != nullptr) seat->hand.playerCardGroup.push_back(codes);
    if (remove) {
      toRemove.push_back(group);
      continue;
    }
    {
      // The width read below counts on the group's layout having run. The group can vanish during
      // the wait, so it is tested again afterwards.
      const tp::engine::RoutineHandle awaited = layouts[i];
      co_await awaited;
    }
    if (!group) continue;
    group->transform().anchoredPosition.x = x;
    // Groups 100 and 80 wide with a gap of 30 stand at 0 and 130 and leave x at 240; taking off
    // the trailing gap gives a hand 210 wide. With no groups the result would be -30, which is
    // raised to 0.
    x += group->transform().sizeDelta.x + cardgroupOffset;
    group->ShowParents();
  }
  for (auto& group : toRemove) {
    if (group) world().destroy(group->gameObject());
  }
  x = std::max(0.0f, x - cardgroupOffset);
  if (LocalPlayerCards) LocalPlayerCards->transform().sizeDelta.x = x;
  co_await tp::engine::endOfFrame();
  if (MultiplayerSceneManager* session = manager()) session->updatePlayerPoints(0);
  updateCardgroupStatus();
  updateCardgroupServer();
}

void MultiplayeScenetable::updateCardgroupStatus() {
  MultiplayerScenePlayer* seat = localSeat();
  if (seat == nullptr) return;
  // An exception from the status check is logged and goes no further, so the rebuild still reaches
  // updateCardgroupServer.
  try {
    const std::vector<std::string> labels = seat->GetCardgroupStatus();
    const std::vector<CardgroupManager*> groups = cardGroups();
    for (std::size_t i = 0; i < labels.size() && i < groups.size(); ++i) {
      const std::string& label = labels[i];
      // "Invalid" anywhere in the label wins; "Valid" has to match exactly, so a label such as
      // "Valid run" would count as semi-valid.
      const int state = label.find("Invalid") != std::string::npos ? CardgroupManager::kInvalid
                        : label == "Valid"                         ? CardgroupManager::kValid
                                                                   : CardgroupManager::kSemiValid;
      groups[i]->SetHolder(state, label);
    }
  } catch (const std::exception& e) {
    spdlog::error("Error: {}", e.what());
  }
}

void MultiplayeScenetable::updateCardgroupServer() {
  MultiplayerScenePlayer* seat = localSeat();
  // While dragDropCard is set, that card can be outside the rows, and the groups read back would
  // lack it, so nothing is sent.
  if (seat == nullptr || room == nullptr || isInactiveShown() || dragDropCard) return;
  const std::size_t held = seat->hand.playerCards.size();
  if (held < 13 || held > 14) return;
  auto message = makeOutgoing<UpdateCardGroup>("update_card_group", MultiplayerSceneManager::ownId());
  message.playerId = MultiplayerSceneManager::ownId();
  message.cardGroups = convertLLtoString(seat->hand.playerCardGroup);
  message.is14 = held != 13;
  message.cardpos = latestCard ? getCardIndex(*latestCard) : std::string();
  // A rebuild that changed nothing (a card dropped back where it was) tells the server nothing.
  std::string text = Corvane::ServerExtensions::ToJson(message);
  if (text == lastGroupUpdate_) return;
  lastGroupUpdate_ = text;
  if (room->send) room->send(text);
}

std::string MultiplayeScenetable::getCardIndex(const CardManager& card) {
  const GameObject* parent = card.gameObject().parent();
  if (parent == nullptr || parent->parent() == nullptr) return {};
  // The row's parent is taken as the group, so the third card of the second group gives "2_1".
  return std::to_string(card.gameObject().siblingIndex()) + "_" + std::to_string(parent->parent()->siblingIndex());
}

// ---- selection ----------------------------------------------------------------------------

void MultiplayeScenetable::toggleSelect(CardManager& card) {
  playButtonSound();
  dropDeadSelection();
  // Comparison is by widget, not by code, so of two cards with the same code the tapped one is
  // toggled.
  const bool selected = std::any_of(selectedCards.begin(), selectedCards.end(),
                                    [&](const Ref<CardManager>& s) { return s.get() == &card; });
  if (selected) {
    OnCardDeselect(card);
    spdlog::debug("Card Deselected: {}", card.cardCode());
  } else {
    OnCardSelect(card);
    spdlog::debug("Card Selected: {}", card.cardCode());
  }
}

void MultiplayeScenetable::OnCardSelect(CardManager& card) {
  selectedCards.emplace_back(&card);
  card.DisplayCard(true);
  ToggleAddBtnOnCardgroup();
  UpdateButtonUI();
}

void MultiplayeScenetable::OnCardDeselect(CardManager& card) {
  std::erase_if(selectedCards, [&](const Ref<CardManager>& s) { return !s || s.get() == &card; });
  card.DisplayCard(false);
  ToggleAddBtnOnCardgroup();
  UpdateButtonUI();
}

void MultiplayeScenetable::removeAllSelectedCards(bool isManual) {
  dropDeadSelection();
  // In manual mode the selection is logged and left as it is.
  if (isManual) {
    std::string line = "Selected Cards: " + std::to_string(selectedCards.size());
    for (const auto& card : selectedCards) line += " - " + card->cardCode();
    spdlog::debug("{}", line);
    return;
  }
  for (const auto& card : selectedCards) card->DisplayCard(false);
  selectedCards.clear();
  ToggleAddBtnOnCardgroup();
  UpdateButtonUI();
}

void MultiplayeScenetable::ToggleAddBtnOnCardgroup() {
  for (CardgroupManager* group : cardGroups()) group->ToggleAddBtn();
}

void MultiplayeScenetable::OnClickGroupCards() {
  playButtonSound();
  dropDeadSelection();
  if (selectedCards.empty()) {
    toast("No cards selected");
    return;
  }
  if (static_cast<int>(cardGroups().size()) < cardGroupLimit && LocalPlayerCards) {
    GameObject& object = world().instantiate(CardGroup_Template, LocalPlayerCards.get());
    Ref<CardgroupManager> group = object.getComponent<CardgroupManager>();
    group->table = this;
    // Hidden until the rebuild has set its position; rebuildRoutine calls ShowParents afterwards.
    group->HideParents();
    group->OnClickAddAction = [self = Ref<MultiplayeScenetable>(this), group] {
      if (self && group) self->AddCardsToCardgroup(*group);
    };
    for (const auto& card : selectedCards) {
      card->gameObject().setParent(group->CardParent.get(), false);
      // Sending each card to the end keeps the order in which they were selected.
      card->gameObject().setAsLastSibling();
    }
    if (group->Placeholder) world().destroy(group->Placeholder->gameObject());
  } else {
    toast("Cannot create more than 6 groups");
  }
  // Comes after the move because it empties the list the loop walks; at the group limit the
  // selection is dropped as well.
  removeAllSelectedCards(false);
  updateCardGroup();
}

void MultiplayeScenetable::AddCardsToCardgroup(CardgroupManager& group) {
  dropDeadSelection();
  for (const auto& card : selectedCards) {
    card->gameObject().setParent(group.CardParent.get(), false);
    card->gameObject().setAsLastSibling();
  }
  removeAllSelectedCards(false);
  updateCardGroup();
}

void MultiplayeScenetable::deleteAllCardGroups() {
  spdlog::debug("Delete All Cardgroups Called");
  // A card lifted out of the hand by a drag belongs to the hand that goes.
  if (GameObject* canvas = world().find("Canvas")) {
    for (std::size_t i = 0; i < canvas->childCount(); ++i) {
      auto* card = canvas->child(i).getComponent<CardManager>();
      if (card != nullptr && card->table() == this) world().destroy(canvas->child(i));
    }
  }
  if (!LocalPlayerCards) return;
  for (std::size_t i = 0; i < LocalPlayerCards->childCount(); ++i) world().destroy(LocalPlayerCards->child(i));
  // createNewCardgroup adds to this width, so new groups would otherwise start beyond the old
  // hand's edge.
  LocalPlayerCards->transform().sizeDelta.x = 0.0f;
  selectedCards.clear();
  // Forgetting the last message lets the next hand be sent even if its text is identical.
  lastGroupUpdate_.clear();
}

tp::engine::Routine MultiplayeScenetable::OnClickSortBtn() {
  isSorting = true;
  MultiplayerScenePlayer* seat = localSeat();
  if (seat != nullptr) seat->hand.playerCardGroup = SortCards(seat->hand.playerCards);
  deleteAllCardGroups();
  SortRoutines.clear();
  // A copy, because the rebuilds started by the new groups clear the seat's list.
  const CardGroups groups = seat != nullptr ? seat->hand.playerCardGroup : CardGroups{};
  // The slots must exist before the routines start, since createNewCardgroup empties its own slot
  // by index.
  SortRoutines.resize(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    std::string line;
    for (const auto& code : groups[i]) line += code + " ";
    spdlog::debug("Sort :: {} :: {}", i, line);
    SortRoutines[i] = StartCoroutine(createNewCardgroup(groups[i], true, false, static_cast<int>(i)));
  }
  if (SortBtn) SortBtn->setActive(false);
  co_await tp::engine::seconds(1.0);
  int extra = 0;
  const auto busy = [this] {
    return std::any_of(SortRoutines.begin(), SortRoutines.end(), [](const auto& slot) { return !slot.empty(); });
  };
  // One second has passed already and up to four more follow, so after about five seconds sorting
  // ends even if a slot is still taken.
  while (busy() && extra < 4) {
    co_await tp::engine::seconds(1.0);
    ++extra;
  }
  spdlog::debug("Sort :: j : {}", extra);
  co_await tp::engine::endOfFrame();
  isSorting = false;
}

}  // namespace Velmora::Rummy
