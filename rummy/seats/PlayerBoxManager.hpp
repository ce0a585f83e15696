#pragma once
// The on-screen box of one seat: picture, name, points, the dropped/left marker, where the
// start card and the amount labels go, and the win animation (a border turning until
// stopped).
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <vector>

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

class PlayerBoxManager final : public tp::engine::Behaviour {
 public:
  tp::engine::Ref<tp::engine::Image> profileImage;
  tp::engine::Ref<tp::engine::Image> profileBG;
  tp::engine::Ref<tp::engine::Text> playerName;
  tp::engine::Ref<tp::engine::Text> totalPoints;
  tp::engine::Ref<tp::engine::GameObject> totalPointsBG;
  tp::engine::Ref<tp::engine::GameObject> startCard;
  tp::engine::Ref<tp::engine::GameObject> droppedObj;
  tp::engine::Ref<tp::engine::GameObject> amountPos;
  std::vector<tp::engine::Ref<tp::engine::GameObject>> WinAnimationObj;
  tp::engine::Ref<tp::engine::GameObject> Border;
  tp::engine::Ref<SoundsManager> sounds;
  bool isAnimating = false;

  // Ignored while animating.
  void PlayWinAnimation();
  void StopWinAnimation();

 private:
  tp::engine::Routine turnBorder();
  tp::engine::RoutineHandle turning_;
};

}  // namespace Velmora::Rummy
