/*
 * Keeps one rank row of the open-deck panel, using the slots' own texts as the count of copies
 * seen. `ResetCards` sizes the row to the number of decks and empties it, then each `SetCard`
 * fills the next slot.
 */
#include "rummy/results/OpenDeck_Card.hpp"

#include "engine/scene/World.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"

#include <spdlog/spdlog.h>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Text;

namespace {

// The live slots of a row, in order.
std::vector<Text*> slotsOf(const tp::engine::Ref<GameObject>& parent) {
  std::vector<Text*> slots;
  if (!parent) return slots;
  for (std::size_t i = 0; i < parent->childCount(); ++i) {
    GameObject& child = parent->child(i);
    // Skipping slots on their way out keeps the count right when a row is reset and read in the
    // same frame.
    if (child.destroyPending()) continue;
    if (auto* text = child.getComponent<Text>()) slots.push_back(text);
  }
  return slots;
}

}  // namespace

std::string OpenDeck_Card::GetCardRank(std::string_view code) {
  if (code.empty()) return {};
  return code.front() == 'T' ? std::string("10") : std::string(1, code.front());
}

void OpenDeck_Card::ResetCards() {
  if (!Parent || !Card) return;
  for (Text* slot : slotsOf(Parent)) {
    if (slot != Card.get()) world().destroy(slot->gameObject());
  }
  Card->text.clear();
  // Starts at 1 because `Card` is slot 0: with a `DeckCount` of 2, one copy is made.
  for (int i = 1; i < RummyLocalVariable::DeckCount && slotTemplate; ++i) {
    GameObject& copy = world().instantiate(slotTemplate, Parent.get());
    if (auto* text = copy.getComponent<Text>()) text->text.clear();
  }
}

void OpenDeck_Card::SetCard(const std::string& code) {
  cardName = code;
  const std::string rank = GetCardRank(code);
  const std::vector<Text*> slots = slotsOf(Parent);
  // Finds the first slot not yet showing this rank. With "7", "", "" another 7 goes into slot 1; a
  // different rank would overwrite slot 0 and clear the rest.
  std::size_t i = 0;
  while (i < slots.size() && slots[i]->text == rank) ++i;
  if (i == slots.size()) return;
  slots[i]->text = rank;
  spdlog::debug("Update Open Deck :: Set Card : {}", i);
  for (std::size_t j = i + 1; j < slots.size(); ++j) {
    slots[j]->text.clear();
    spdlog::debug("Update Open Deck :: Remove Card : {}", j);
  }
}

std::vector<std::string> OpenDeck_Card::slotTexts() const {
  std::vector<std::string> texts;
  for (Text* slot : slotsOf(Parent)) texts.push_back(slot->text);
  return texts;
}

}  // namespace Velmora::Rummy
