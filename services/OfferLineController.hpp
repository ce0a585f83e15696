#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Velmora {

// A line with a title and a description: a prize of a prize room, or a past winner.
// Thread safety: main thread only.
class OfferLineController final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::Text> Title;
  tp::engine::Ref<tp::engine::Text> Description;

  void SetData(const std::string& title, const std::string& description);
  static OfferLineController& Make(tp::engine::GameObject& parent, int index);
};

using PrizeRowController = OfferLineController;
using WinnerRowController = OfferLineController;

}  // namespace Velmora
