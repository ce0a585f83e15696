#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Velmora {

// One game's statistics on the profile: icon, name, win percentage and total winnings.
// Thread safety: main thread only.
class StatsRowController final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::Image> GameIcon;
  tp::engine::Ref<tp::engine::Text> GameName;
  tp::engine::Ref<tp::engine::Text> WinPercent;
  tp::engine::Ref<tp::engine::Text> TotalWinnings;

  void SetData(const std::string& icon, const std::string& name, const std::string& winPercent,
               const std::string& winnings);

  static StatsRowController& Make(tp::engine::GameObject& parent, int index);
};

}  // namespace Velmora
