#pragma once
// One rank row of the open-deck panel: a slot per copy of the card in the shoe, each showing
// the rank text once that copy lies on the open pile. Slot 0 is `Card`; the others are made
// from `slotTemplate` under `Parent`.
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Rummy {

class OpenDeck_Card final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Text> Card;
  tp::engine::Ref<tp::engine::GameObject> Parent;
  tp::engine::Template slotTemplate;  // one empty slot with a Text
  std::string cardName;

  // Leaves exactly DeckCount empty slots (removed slots go at the end of the frame).
  void ResetCards();
  // Marks one more copy of `code`; beyond the slot count it changes nothing.
  void SetCard(const std::string& code);
  [[nodiscard]] static std::string GetCardRank(std::string_view code);
  // The slots' texts in order (removed slots left out).
  [[nodiscard]] std::vector<std::string> slotTexts() const;
};

}  // namespace Velmora::Rummy
