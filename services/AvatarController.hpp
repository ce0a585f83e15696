#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"

#include <functional>
#include <string>

namespace Velmora {

// One avatar the player may pick on the profile form.
// Thread safety: main thread only.
class AvatarController final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::Image> Avatar;
  std::function<void()> clickAction;

  void SetData(const std::string& sprite, std::function<void()> action);
  // Button sound, then the click action.
  void OnClickAvatar();

  // The choice for avatar `index` (1..count) of `count` offered, placed in the parent's rows.
  static AvatarController& Make(tp::engine::GameObject& parent, int index, int count);
};

}  // namespace Velmora
