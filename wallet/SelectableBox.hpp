#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <string>

namespace Velmora {

// A box of a row of choices (a history filter, an offers tab, an offer room) in its normal or
// selected look; a tap plays the button sound and runs its select action.
// Thread safety: main thread only.
class SelectableBox final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::GameObject> DefaultObj;
  tp::engine::Ref<tp::engine::GameObject> SelectedObj;
  tp::engine::Ref<tp::engine::Text> DefaultTitle;
  tp::engine::Ref<tp::engine::Text> SelectedTitle;
  std::function<void()> selectAction;

  void SetData(const std::string& name, std::function<void()> action);
  // Button sound, then the select action.
  void OnSelect();
  // The selected look when true, the normal one otherwise.
  void SetSelected(bool mode);
  [[nodiscard]] bool isSelected() const { return SelectedObj && SelectedObj->activeSelf(); }

  // A box named `name` under `parent`, in its normal look.
  static SelectableBox& Make(tp::engine::GameObject& parent, const std::string& name, tp::engine::Vec2 size,
                             tp::engine::Vec2 at);
};

// The transaction history's filter buttons.
using Txn_FilterBoxController = SelectableBox;

}  // namespace Velmora
