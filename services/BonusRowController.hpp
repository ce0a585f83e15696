#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Velmora {

// A bonus step of a bonus room: games to play and the reward for them.
// Thread safety: main thread only.
class BonusRowController final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::Text> GamesPlayed;
  tp::engine::Ref<tp::engine::Text> Bonus;

  // Games as a whole number, the reward as an amount.
  void SetData(int gamesPlayed, double bonus);
  static BonusRowController& Make(tp::engine::GameObject& parent, int index);
};

}  // namespace Velmora
