#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <string>

namespace Velmora {

// One filter button of the transaction history, in its normal or selected look.
// Thread safety: main thread only.
class Txn_FilterBoxController final : public tp::engine::Component {
 public:
  tp::engine::Ref<tp::engine::GameObject> DefaultObj;
  tp::engine::Ref<tp::engine::GameObject> SelectedObj;
  tp::engine::Ref<tp::engine::Text> DefaultTitle;
  tp::engine::Ref<tp::engine::Text> SelectedTitle;
  std::function<void()> selectAction;

  void SetData(const std::string& name, std::function<void()> action);
  // Button sound, then the select action.
  void OnSelectFilter();
  void SetFilterActive(bool mode);
  [[nodiscard]] bool isSelected() const { return SelectedObj && SelectedObj->activeSelf(); }

  // A filter button named `name` under `parent`.
  static Txn_FilterBoxController& Make(tp::engine::GameObject& parent, const std::string& name, int index);
};

}  // namespace Velmora
